#pragma once

#include "ExportOptions.hh"
#include "LineTap.hh"
#include "RunEnvironment.hh"
#include "RunSummary.hh"

namespace EvExport {

// The one-event job: finds the spill numbered --spill in the inputs and has the
// spill reader export its event --event (and start the viewer with --view).
class SingleEventExport {
 public:
  // progress taps the reader's per-event lines; not owned.
  SingleEventExport(const ExportOptions& options, const RunEnvironment& environment, LineTap& progress);

  // Returns the exit status: 0 when the event was read (and exported, when the
  // mode lets it through) and every line before it was a spill, else 1.
  int Run(RunSummary& summary);

 private:
  const ExportOptions& _options;
  const RunEnvironment& _environment;
  LineTap& _progress;
};

}  // namespace EvExport
