#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ev-export/command/Shard.hh"
#include "ev-export/command/SpillInput.hh"

namespace EvExport {

// How many worker processes a run starts for --jobs requested (0: one for
// each core the process may run on): never more than the spill lines it
// exports, where they can be counted beforehand, nor than twice those cores,
// beyond which workers only wait for a core and hold memory. Where a given
// number is cut, warning says to what and why; else it is left empty.
int WorkerCount(int requested, int cores, const std::vector<SpillInput>& inputs, const std::optional<Shard>& shard,
                std::string& warning);

}  // namespace EvExport
