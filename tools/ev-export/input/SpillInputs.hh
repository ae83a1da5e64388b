#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ev-export/command/RunSummary.hh"
#include "ev-export/command/Shard.hh"
#include "ev-export/input/SpillLines.hh"

namespace EvExport {

// Called with the input, one spill line and its line number; returns false to stop reading.
using SpillLineHandler = std::function<bool(const SpillLines& input, const std::string& line, long number)>;

// Called with a line that tells of an input that cannot be opened or read to its end.
using InputFaultHandler = std::function<void(const std::string& message)>;

// Writes the message on standard error.
void PrintInputFault(const std::string& message);

// Hands every spill line of every input to handle, in order, counting each in
// summary.spillsRead; with a shard, only the lines the shard takes. An input
// that cannot be opened or read to its end is told to fault and marked in
// summary; reading stops early when handle returns false or the run is
// interrupted.
void ReadSpillInputs(const std::vector<SpillInput>& inputs, const std::optional<Shard>& shard, RunSummary& summary,
                     const SpillLineHandler& handle, const InputFaultHandler& fault = PrintInputFault);

}  // namespace EvExport
