#include "ev-export/input/SpillLineCount.hh"

#include <sys/stat.h>

#include <string>

#include "ev-export/input/SpillLines.hh"

namespace EvExport {

std::optional<long> CountSpillLines(const std::vector<SpillInput>& inputs, const std::optional<Shard>& shard,
                                    long limit) {
  for (const auto& input : inputs) {
    struct stat info;
    if (input.path == "-" || stat(input.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  }
  long position = 0;  // among the spill lines of all inputs, for the shard
  long counted = 0;
  std::string line;
  long number = 0;
  // Read as the run reads them, so that blank lines, a byte-order mark, gzip
  // data and a last line without its line end count as they do there.
  for (const auto& input : inputs) {
    SpillLines lines(input);
    while (counted < limit && lines.Next(line, number)) {
      if (!shard || shard->Takes(position++)) ++counted;
    }
    if (counted >= limit) break;
  }
  return counted;
}

}  // namespace EvExport
