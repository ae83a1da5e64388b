#pragma once

#include <string>

#include "ev-export/exporting/SpillOutcome.hh"

namespace EvExport {

// Where the spills of a run are exported: in this process, or by worker
// processes. Spills are handed over one at a time; every spill handed over
// comes back as exactly one outcome, in the order the exports end.
class SpillRunner {
 public:
  virtual ~SpillRunner() = default;

  // Whether a spill can be handed over without waiting.
  virtual bool CanTake() const = 0;
  // Hands a spill over; only when CanTake().
  virtual void Take(long sequence, const std::string& text) = 0;
  // The next outcome, waiting for an export to end when none is ready. False
  // when no spill is in hand, when input arrives first on the descriptor
  // input (-1: none watched) or, if interruptible, when the run is
  // interrupted while it waits.
  virtual bool Next(SpillOutcome& outcome, bool interruptible, int input) = 0;
  // The most spills it holds at once.
  virtual long Holds() const = 0;
};

}  // namespace EvExport
