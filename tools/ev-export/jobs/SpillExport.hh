#pragma once

#include <string>

#include "ev-export/command/ExportOptions.hh"
#include "ev-export/command/RunEnvironment.hh"
#include "ev-export/command/RunSummary.hh"
#include "ev-export/command/StatusLine.hh"
#include "ev-export/output/LineTap.hh"

namespace EvExport {

// The whole-run job: hands every spill line (of its shard) to the exporters,
// in this process or in --jobs worker processes, and takes their outcomes in
// input order: passes on what each export wrote, publishes its files into the
// output folder and counts it.
class SpillExport {
 public:
  // The taps of the standard streams, for exports in this process, and the
  // line that shows how far the run is; none is owned.
  SpillExport(const ExportOptions& options, const RunEnvironment& environment, std::string datacards,
              LineTap& standardOutput, LineTap& standardError, StatusLine& status);

  // Returns the exit status: 0 when every spill went through, else 1.
  int Run(RunSummary& summary);

 private:
  const ExportOptions& _options;
  const RunEnvironment& _environment;
  const std::string _datacards;
  LineTap& _standardOutput;
  LineTap& _standardError;
  StatusLine& _status;
};

}  // namespace EvExport
