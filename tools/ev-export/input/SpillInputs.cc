/*
 * Runs one loop over the inputs, opening each as SpillLines and passing its lines to the handler,
 * with one shard position and one stop flag kept across all of them.
 */
#include "ev-export/input/SpillInputs.hh"

#include <iostream>

#include "ev-export/command/Interruption.hh"

namespace EvExport {

void PrintInputFault(const std::string& message) { std::cerr << message << std::endl; }

void ReadSpillInputs(const std::vector<SpillInput>& inputs, const std::optional<Shard>& shard, RunSummary& summary,
                     const SpillLineHandler& handle, const InputFaultHandler& fault) {
  bool reading = true;
  long position = 0;  // among the spill lines of all inputs, for the shard
  for (const auto& input : inputs) {
    SpillLines lines(input);
    if (!lines.isOpen()) {
      fault("ev-export: cannot open " + lines.name() + ": " + lines.openError());
      summary.inputFailed = true;
      continue;
    }
    std::string text;
    long number = 0;
    while (reading && !Interruption::Requested() && lines.Next(text, number)) {
      // Lines the shard refuses advance the position too, but are not counted in spillsRead.
      if (shard && !shard->Takes(position++)) continue;
      ++summary.spillsRead;
      reading = handle(lines, text, number);
    }
    // Next returns false both at the end and on a read fault; readFailed tells them apart.
    if (lines.readFailed()) {
      fault("ev-export: reading " + lines.name() + " failed after line " + std::to_string(lines.linesRead()) + ": " +
            lines.readError());
      summary.inputFailed = true;
    }
    if (!reading || Interruption::Requested()) break;
  }
}

}  // namespace EvExport
