#pragma once

#include <optional>
#include <string>

namespace EventViewer {

// Where the exports of a run write and what they read, handed over by the
// caller: what an export without a run finds in the environment at every event.
// ev-export hands them to its workers field by field (a row each in its
// exporting/WorkerMessages.cc): a new field needs its row there.
struct EVExportSettings {
  std::optional<std::string> destination;    // folder of the output files; none: the working folder
  std::optional<std::string> geometryFile;   // detector geometry put in front of every event; none: no file is written
  std::string moduleTree;                    // the module-tree file, ParentGeometryFile.dat
  std::string fallbackModuleTree;            // read, with a message, when moduleTree cannot be
  std::optional<std::string> javaHome;       // the Java runtime that runs the viewer
  std::optional<std::string> heprappFolder;  // the folder of HepRApp.jar
  bool progressLines = true;                 // the line per selected spill and per exported event

  // What an export without a run reads: EV_DEST_DIR, EV_DETGEOM_FILE,
  // EV_GEOM_HOME (else the default under VANT_ROOT_DIR), EV_JAVA_DIR and
  // EV_HEPRAPP_DIR, each as it is now.
  static EVExportSettings FromEnvironment();
};

}  // namespace EventViewer
