/*
 * Settles how many workers to start as the least of the number wanted, twice the cores and the
 * spill lines, and words a warning when that cuts a number given by the user.
 */
#include "ev-export/jobs/WorkerCount.hh"

#include <algorithm>

#include "ev-export/input/SpillLineCount.hh"

namespace EvExport {

int WorkerCount(int requested, int cores, const std::vector<SpillInput>& inputs, const std::optional<Shard>& shard,
                std::string& warning) {
  warning.clear();
  const int wanted = requested == 0 ? cores : requested;
  // Returns before the inputs are counted, since one worker cannot be cut further.
  if (wanted <= 1) return 1;
  const int coreCap = 2 * cores;
  const std::optional<long> lines = CountSpillLines(inputs, shard, wanted);
  // At least 1, so that an input without spills still gets a worker; an unknown count cuts
  // nothing.
  const int lineCap = lines ? static_cast<int>(std::max(1L, *lines)) : wanted;
  const int workers = std::min({wanted, coreCap, lineCap});
  if (workers == wanted || requested == 0) return workers;
  const std::string given = "--jobs " + std::to_string(requested);
  // lines has a value here: without a count lineCap equals wanted, and workers is below that.
  if (workers == lineCap) {
    warning = given + " is more than the " + std::to_string(*lines) + " spill line" + (*lines == 1 ? "" : "s") +
              " to export, so " + std::to_string(workers) + (workers == 1 ? " worker is" : " workers are") + " started";
  } else {
    warning = given + " is far more than the " + std::to_string(cores) + " core" + (cores == 1 ? "" : "s") +
              " this process may run on, so " + std::to_string(workers) + " workers are started, twice the cores";
  }
  return workers;
}

}  // namespace EvExport
