#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ev-export/command/ExportOptions.hh"
#include "ev-export/command/SpillInput.hh"
#include "event-viewer/EVExportSettings.hh"

namespace EvExport {

// What the run writes and reads: an option wins over the variable of the
// user's environment that the module reads (EV_DEST_DIR, EV_DETGEOM_FILE,
// EV_GEOM_HOME, VANT_ROOT_DIR, EV_JAVA_DIR, EV_HEPRAPP_DIR), and a variable
// over the bundled default. An empty variable counts as unset (an empty
// EV_DEST_DIR would send the files to the root folder). Every path is made
// absolute, so that the exports may run in folders of their own; messages
// still show the output folder and inputs as given. Nothing is set in the
// environment: the exports are handed these settings (ExportSettings).
class RunEnvironment {
 public:
  static RunEnvironment Apply(const ExportOptions& options);

  // Checks that the run can write anything before any file is written: the
  // geometry is a HepRep document, the module tree is readable and an input
  // can be opened; then creates the output folder and checks that it can be
  // written. Throws std::runtime_error saying what is wrong and what was expected.
  void Check() const;

  const std::string& dest() const { return _dest; }          // as given, for messages
  const std::string& destPath() const { return _destPath; }  // absolute
  const std::string& geometry() const { return _geometry; }
  const std::string& modules() const { return _modules; }
  const std::vector<SpillInput>& inputs() const { return _inputs; }
  const std::optional<std::string>& datacards() const { return _datacards; }  // absolute

  // What the exports of the run write and read, into the output folder.
  EventViewer::EVExportSettings ExportSettings(const ExportOptions& options) const;

 private:
  std::string _dest;                    // folder of the output files, as given
  std::string _destPath;                // the same, absolute
  std::string _geometry;                // detector-geometry HepRep file
  std::string _modules;                 // folder of ParentGeometryFile.dat
  std::string _root;                    // the data root, below which the bundled module tree lies
  std::optional<std::string> _java;     // Java runtime home for the viewer
  std::optional<std::string> _heprapp;  // folder of HepRApp.jar
  std::vector<SpillInput> _inputs;
  std::optional<std::string> _datacards;
};

}  // namespace EvExport
