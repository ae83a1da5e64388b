#include "ev-export/jobs/RunProgress.hh"

#include <algorithm>
#include <cmath>

#include "ev-export/jobs/ProgressText.hh"

namespace EvExport {
namespace {

// Often enough to look alive, seldom enough to cost nothing.
constexpr std::chrono::milliseconds kRedrawEvery(200);
constexpr long kSteps = 20;

}  // namespace

RunProgress::RunProgress(StatusLine& line, const std::vector<SpillInput>& inputs, int shardCount)
    : _line(line),
      _drawn(_start - kRedrawEvery),
      _inputBytes(line.shown() ? InputBytesTotal(inputs) : std::nullopt),
      _shardCount(shardCount) {}

void RunProgress::LineRead(const SpillLines& lines, std::uint64_t lineBytes) {
  // Line numbers only grow within an input: a new one has begun, and the one before is read.
  if (lines.name() != _inputName || lines.linesRead() <= _inputLine) {
    _before += _inputSize;
    _inputName = lines.name();
    _inputSize = lines.bytesTotal().value_or(0);
    _lineBytes = 0;
  }
  _inputLine = lines.linesRead();
  _lineBytes += (lineBytes + 1) * static_cast<std::uint64_t>(_shardCount);
  // The reader's count runs ahead of the lines taken by what it reads in advance; the lines' own
  // count runs ahead of a compressed file's bytes. The smaller is the nearer.
  _bytesRead = _before + std::min(_lineBytes, lines.bytesConsumed());
}

void RunProgress::Update(const RunSummary& summary) {
  if (!_line.shown()) return;
  const long read = summary.spillsRead;
  if (_inputEnded) {
    _total = read;
  } else if (_inputBytes && _bytesRead > 0 && _bytesRead < *_inputBytes) {
    _total = std::max(read, std::lround(static_cast<double>(read) * static_cast<double>(*_inputBytes) /
                                        static_cast<double>(_bytesRead)));
  } else if (_total) {
    // The last bytes are taken in, and their lines not yet counted: the last estimate holds.
    _total = std::max(*_total, read);
  }
  const Clock::time_point now = Clock::now();
  const long done = summary.spillsExported + summary.spillsSkipped + summary.spillsFailed;
  // A fast run moves the line too: at every twentieth of its spills.
  const bool stepped = _total && done - _drawnAtDone >= std::max(1L, *_total / kSteps);
  if (now - _drawn < kRedrawEvery && !stepped) return;
  _drawn = now;
  _drawnAtDone = done;
  ProgressFigures figures;
  figures.spillsDone = done;
  figures.eventsWritten = summary.eventsWritten;
  figures.seconds = std::chrono::duration<double>(now - _start).count();
  figures.spillsTotal = _total;
  figures.totalExact = _inputEnded;
  _line.Show(ProgressText(figures));
}

}  // namespace EvExport
