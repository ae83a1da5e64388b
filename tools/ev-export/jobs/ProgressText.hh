#pragma once

#include <optional>
#include <string>

namespace EvExport {

// What the progress line tells of a whole run so far.
struct ProgressFigures {
  long spillsDone = 0;              // spills reported: exported, skipped or failed
  long eventsWritten = 0;           // events in the output folder
  double seconds = 0;               // since the run began
  std::optional<long> spillsTotal;  // of the run, when the input's size tells it
  bool totalExact = false;          // counted, the whole input read; else estimated
};

// "ev-export: 1200 of about 24000 spills, 6000 events, 9.6 spills/s, 38 min 53 s left":
// the total when known, the rate once a spill is done and the time left when both are.
std::string ProgressText(const ProgressFigures& figures);

}  // namespace EvExport
