#pragma once

#include "ev-export/command/ExportOptions.hh"
#include "ev-export/command/RunEnvironment.hh"
#include "ev-export/command/RunSummary.hh"
#include "ev-export/output/LineTap.hh"

namespace EvExport {

// The one-event job: finds the spill numbered --spill in the inputs and has the
// spill reader export its event --event (and start the viewer with --view).
class SingleEventExport {
 public:
  // The tap of standard output, which the viewer's start may leave on another buffer; not owned.
  SingleEventExport(const ExportOptions& options, const RunEnvironment& environment, LineTap& standardOutput);

  // Returns the exit status: 0 when the event was read (and exported, when the
  // mode lets it through) and every line before it was a spill, else 1.
  int Run(RunSummary& summary);

 private:
  const ExportOptions& _options;
  const RunEnvironment& _environment;
  LineTap& _standardOutput;
};

}  // namespace EvExport
