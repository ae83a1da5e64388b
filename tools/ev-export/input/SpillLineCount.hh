#pragma once

#include <optional>
#include <vector>

#include "ev-export/command/Shard.hh"
#include "ev-export/command/SpillInput.hh"

namespace EvExport {

// The spill lines a run exports (non-blank lines of all inputs, read as
// SpillLines reads them; with a shard, only the lines it takes), counted up to
// limit: reading stops there, so a small limit reads little of a large input. None when an input is standard
// input or no regular file, whose lines cannot be read twice. An input that
// cannot be opened counts no line (the run itself tells of it).
std::optional<long> CountSpillLines(const std::vector<SpillInput>& inputs, const std::optional<Shard>& shard,
                                    long limit);

}  // namespace EvExport
