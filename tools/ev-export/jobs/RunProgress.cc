#include "ev-export/jobs/RunProgress.hh"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "ev-export/jobs/ProgressText.hh"

namespace EvExport {
namespace {

// Often enough to look alive, seldom enough to cost nothing.
constexpr std::chrono::milliseconds kRedrawEvery(200);

// Whether the file begins as gzip does: its lines are longer than the bytes it holds.
bool Compressed(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  char magic[2] = {};
  return file.read(magic, sizeof magic) && magic[0] == '\x1f' && magic[1] == '\x8b';
}

// The bytes of all inputs; none when one is standard input, no file or compressed, whose
// lines cannot be measured against its size.
std::optional<std::uintmax_t> InputBytes(const std::vector<SpillInput>& inputs) {
  std::uintmax_t total = 0;
  for (const SpillInput& input : inputs) {
    struct stat info;
    if (input.path == "-") return std::nullopt;
    if (stat(input.path.c_str(), &info) != 0) continue;  // told when it is read
    if (!S_ISREG(info.st_mode) || Compressed(input.path)) return std::nullopt;
    total += static_cast<std::uintmax_t>(info.st_size);
  }
  return total;
}

}  // namespace

RunProgress::RunProgress(StatusLine& line, const std::vector<SpillInput>& inputs, int shardCount)
    : _line(line),
      _drawn(_start - kRedrawEvery),
      _inputBytes(line.shown() ? InputBytes(inputs) : std::nullopt),
      _shardCount(shardCount) {}

// A shard is handed one line in count: the others, passed over, are taken to be as long.
void RunProgress::LineRead(std::uintmax_t bytes) { _bytesRead += (bytes + 1) * _shardCount; }

void RunProgress::Update(const RunSummary& summary) {
  if (!_line.shown()) return;
  const Clock::time_point now = Clock::now();
  if (now - _drawn < kRedrawEvery) return;
  _drawn = now;
  ProgressFigures figures;
  figures.spillsRead = summary.spillsRead;
  figures.spillsDone = summary.spillsExported + summary.spillsSkipped + summary.spillsFailed;
  figures.eventsWritten = summary.eventsWritten;
  figures.seconds = std::chrono::duration<double>(now - _start).count();
  if (_inputEnded) {
    figures.inputRead = 1.0;
  } else if (_inputBytes && *_inputBytes > 0) {
    // Blank lines are not counted: all of it is known to be read only once it has ended.
    figures.inputRead = std::min(0.999, static_cast<double>(_bytesRead) / static_cast<double>(*_inputBytes));
  }
  _line.Show(ProgressText(figures));
}

}  // namespace EvExport
