#include "SpillInputs.hh"

#include <iostream>

#include "Interruption.hh"

namespace EvExport {

void ReadSpillInputs(const std::vector<SpillInput>& inputs, const std::optional<Shard>& shard, RunSummary& summary,
                     const SpillLineHandler& handle) {
  bool reading = true;
  long position = 0;  // among the spill lines of all inputs, for the shard
  for (const auto& input : inputs) {
    SpillLines lines(input);
    if (!lines.isOpen()) {
      std::cerr << "ev-export: cannot open " << lines.name() << ": " << lines.openError() << std::endl;
      summary.inputFailed = true;
      continue;
    }
    std::string text;
    long number = 0;
    while (reading && !Interruption::Requested() && lines.Next(text, number)) {
      if (shard && !shard->Takes(position++)) continue;
      ++summary.spillsRead;
      reading = handle(lines, text, number);
    }
    if (lines.readFailed()) {
      std::cerr << "ev-export: reading " << lines.name() << " failed after line " << number << std::endl;
      summary.inputFailed = true;
    }
    if (!reading || Interruption::Requested()) break;
  }
}

}  // namespace EvExport
