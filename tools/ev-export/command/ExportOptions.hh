#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ev-export/command/NumberList.hh"
#include "ev-export/command/Shard.hh"
#include "ev-export/forms/FormTable.hh"

namespace EvExport {

// What the command line asks for: the run's settings, one value that reaches
// every part of the run and every worker whole. Options left out stay empty,
// so that the environment and the bundled defaults can fill them in later.
// Each option is one row of the option table (OptionTable.cc).
struct ExportOptions {
  // The words these were read from, which a worker process reads again for the same value.
  std::vector<std::string> commandLine;

  std::vector<std::string> inputs;  // spill files; "-" is standard input

  int step = 1;  // the "EVOnlineSpillStep" datacard; 0 exports nothing
  bool stepGiven = false;
  std::optional<std::string> datacardsFile;

  std::optional<std::string> dest;      // EV_DEST_DIR
  std::optional<std::string> geometry;  // EV_DETGEOM_FILE
  std::optional<std::string> modules;   // EV_GEOM_HOME
  std::optional<std::string> java;      // EV_JAVA_DIR
  std::optional<std::string> heprapp;   // EV_HEPRAPP_DIR

  FormChoice forms{DefaultForm()};  // --format

  int jobs = 1;  // processes exporting spills at once; 0: one per core
  bool jobsGiven = false;
  std::optional<Shard> shard;  // the part of the spill lines this run takes; none: all

  // Of the spills the step selects, only those whose numbers (and run numbers) these hold; none: all.
  std::optional<NumberList> spills;
  std::optional<NumberList> runs;  // with --spill too
  // Of each spill exported, only the event at this index (counted from 0).
  std::optional<int> event;
  int mode = 0;  // export rule of the reader: 0 every event, 1 no detector, else the exact mask
  bool modeGiven = false;

  // One event: read event `event` of the spill numbered `spill`.
  std::optional<int> spill;
  bool view = false;

  bool quiet = false;    // no progress line
  bool verbose = false;  // the library's own lines for every spill and event
  bool help = false;
  bool version = false;

  // Whether --spills and --runs take the spill numbered spill of the run numbered run.
  bool Chooses(int run, int spill) const {
    return (!spills || spills->Contains(spill)) && (!runs || runs->Contains(run));
  }
};

}  // namespace EvExport
