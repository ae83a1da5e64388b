#pragma once

#include <string>

#include "ev-export/command/ExportOptions.hh"
#include "ev-export/output/LineTap.hh"
#include "ev-export/command/RunEnvironment.hh"
#include "ev-export/command/RunSummary.hh"
#include "ev-export/command/StatusLine.hh"

namespace EvExport {

// The whole-run job: hands every spill line (of its shard) to the exporters,
// in this process or in --jobs worker processes, and takes their outcomes in
// input order: passes on what each export wrote, publishes its files into the
// output folder and counts it.
class SpillExport {
 public:
  // progress taps the reader's per-event lines, announcements the reducer's
  // "Exporting spill no:" lines, for exports in this process; status shows how
  // far the run is. None is owned.
  SpillExport(const ExportOptions& options, const RunEnvironment& environment, std::string datacards,
              LineTap& progress, LineTap& announcements, StatusLine& status);

  // Returns the exit status: 0 when every spill went through, else 1.
  int Run(RunSummary& summary);

 private:
  const ExportOptions& _options;
  const RunEnvironment& _environment;
  const std::string _datacards;
  LineTap& _progress;
  LineTap& _announcements;
  StatusLine& _status;
};

}  // namespace EvExport
