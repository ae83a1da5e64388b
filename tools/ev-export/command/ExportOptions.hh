#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OutputForms.hh"
#include "Shard.hh"

namespace EvExport {

// What the command line asks for. Options left out stay empty, so that the
// environment and the bundled defaults can fill them in later.
struct ExportOptions {
  std::vector<std::string> inputs;  // spill files; "-" is standard input

  int step = 1;                        // the "EVOnlineSpillStep" datacard
  bool stepGiven = false;
  std::optional<std::string> datacardsFile;

  std::optional<std::string> dest;      // EV_DEST_DIR
  std::optional<std::string> geometry;  // EV_DETGEOM_FILE
  std::optional<std::string> modules;   // EV_GEOM_HOME
  std::optional<std::string> java;      // EV_JAVA_DIR
  std::optional<std::string> heprapp;   // EV_HEPRAPP_DIR

  OutputForms forms;           // --format

  int jobs = 1;                // processes exporting spills at once; 0: one per core
  std::optional<Shard> shard;  // the part of the spill lines this run takes; none: all

  // One event: read event `event` of the spill numbered `spill`.
  std::optional<int> spill;
  std::optional<int> event;
  int mode = 0;  // export rule of the reader: 0 every event, 1 no detector, else the exact mask
  bool view = false;

  bool quiet = false;
  bool help = false;
  bool version = false;

  // Throws UsageError for an unknown option, a missing value, a bad number,
  // options that do not go together, or no input file.
  static ExportOptions Parse(const std::vector<std::string>& args);
};

}  // namespace EvExport
