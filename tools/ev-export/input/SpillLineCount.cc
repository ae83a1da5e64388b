#include "ev-export/input/SpillLineCount.hh"

#include <sys/stat.h>

#include <fstream>
#include <memory>

namespace EvExport {

std::optional<long> CountSpillLines(const std::vector<SpillInput>& inputs, const std::optional<Shard>& shard,
                                    long limit) {
  for (const auto& input : inputs) {
    struct stat info;
    if (input.path == "-" || stat(input.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  }
  constexpr std::streamsize kChunk = 1 << 20;
  const std::unique_ptr<char[]> buffer(new char[kChunk]);
  long position = 0;  // among the spill lines of all inputs, for the shard
  long counted = 0;
  for (const auto& input : inputs) {
    std::ifstream file(input.path, std::ios::binary);
    bool blank = true;  // the line read so far holds only blanks
    const auto endLine = [&] {
      if (!blank && (!shard || shard->Takes(position++))) ++counted;
      blank = true;
    };
    while (counted < limit && file.read(buffer.get(), kChunk).gcount() > 0) {
      const std::streamsize got = file.gcount();
      for (std::streamsize i = 0; i < got && counted < limit; ++i) {
        const char c = buffer[i];
        if (c == '\n') {
          endLine();
        } else if (c != ' ' && c != '\t' && c != '\r') {
          blank = false;
        }
      }
    }
    endLine();  // a last line without its line end
    if (counted >= limit) break;
  }
  return counted < limit ? counted : limit;
}

}  // namespace EvExport
