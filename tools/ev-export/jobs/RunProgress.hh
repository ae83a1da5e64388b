#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ev-export/command/RunSummary.hh"
#include "ev-export/command/SpillInput.hh"
#include "ev-export/command/StatusLine.hh"
#include "ev-export/input/SpillLines.hh"

namespace EvExport {

// Keeps the progress line of a whole run up to date from its counts and the
// part of its input read (known when every input is a file).
class RunProgress {
 public:
  // line is not owned; inputs size the run, of whose spill lines a shard takes every count-th.
  RunProgress(StatusLine& line, const std::vector<SpillInput>& inputs, int shardCount);

  // The spill line of lineBytes bytes (its line end left out) was taken from lines.
  void LineRead(const SpillLines& lines, std::uint64_t lineBytes);
  // The whole input is read: the number of spills is known.
  void InputEnded() { _inputEnded = true; }
  // Redraws the line from summary, at most a few times a second, and at every twentieth of the run.
  void Update(const RunSummary& summary);

 private:
  using Clock = std::chrono::steady_clock;

  StatusLine& _line;  // not owned
  const Clock::time_point _start = Clock::now();
  Clock::time_point _drawn;                  // when the line was last drawn
  long _drawnAtDone = 0;                     // and the spills done then
  std::optional<std::uint64_t> _inputBytes;  // the inputs' sizes as stored, when every input is a file
  const int _shardCount;
  bool _inputEnded = false;
  // Where the reading is: in the inputs before the one being read, and in that one.
  std::uint64_t _before = 0;
  std::string _inputName;
  long _inputLine = 0;           // the line last taken from it
  std::uint64_t _inputSize = 0;  // its size as stored
  std::uint64_t _lineBytes = 0;  // the bytes of its lines so far, those a shard passes over taken to be as long
  std::uint64_t _bytesRead = 0;  // of all inputs, as stored
  std::optional<long> _total;    // the spills of the run, counted or estimated from the bytes read
};

}  // namespace EvExport
