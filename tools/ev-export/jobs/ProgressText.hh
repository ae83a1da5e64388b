#pragma once

#include <optional>
#include <string>

namespace EvExport {

// What the progress line tells of a whole run so far.
struct ProgressFigures {
  long spillsRead = 0;     // spill lines taken up
  long spillsDone = 0;     // of those, the ones reported: exported, skipped or failed
  long eventsWritten = 0;  // events in the output folder
  double seconds = 0;      // since the run began
  // The part of the input read, from 0 to 1, when its size is known (files, not a pipe).
  std::optional<double> inputRead;
};

// "ev-export: 1200 of about 24000 spills, 6000 events, 9.6 spills/s, 38 min left":
// the total once part of a sized input is read (exact once all of it is), the
// rate and the time left once a spill is done.
std::string ProgressText(const ProgressFigures& figures);

}  // namespace EvExport
