#pragma once

#include "ExportOptions.hh"
#include "LineTap.hh"
#include "RunEnvironment.hh"
#include "RunSummary.hh"

namespace EvExport {

// The whole-run job: drives the reducer as the framework does (birth with the
// datacards, process for every spill, death) and counts what each spill wrote.
class SpillExport {
 public:
  // progress taps the reader's per-event lines, announcements the reducer's
  // "Exporting spill no:" lines; neither is owned.
  SpillExport(const ExportOptions& options, const RunEnvironment& environment, LineTap& progress,
              LineTap& announcements);

  // Returns the exit status: 0 when every spill went through, else 1.
  int Run(RunSummary& summary);

 private:
  const ExportOptions& _options;
  const RunEnvironment& _environment;
  LineTap& _progress;
  LineTap& _announcements;
};

}  // namespace EvExport
