#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "ev-export/command/RunSummary.hh"
#include "ev-export/command/SpillInput.hh"
#include "ev-export/command/StatusLine.hh"

namespace EvExport {

// Keeps the progress line of a whole run up to date from its counts and the
// part of its input read (known when every input is a file).
class RunProgress {
 public:
  // line is not owned; inputs size the run, of whose spill lines a shard takes every count-th.
  RunProgress(StatusLine& line, const std::vector<SpillInput>& inputs, int shardCount);

  // A spill line of bytes bytes (its line end left out) was taken from the input.
  void LineRead(std::uintmax_t bytes);
  // The whole input is read: the number of spills is known.
  void InputEnded() { _inputEnded = true; }
  // Redraws the line from summary, at most a few times a second.
  void Update(const RunSummary& summary);

 private:
  using Clock = std::chrono::steady_clock;

  StatusLine& _line;  // not owned
  const Clock::time_point _start = Clock::now();
  Clock::time_point _drawn;  // when the line was last drawn
  std::optional<std::uintmax_t> _inputBytes;  // the inputs' sizes, when every input is a file
  const int _shardCount;
  std::uintmax_t _bytesRead = 0;  // of the whole input, as far as the lines taken tell
  bool _inputEnded = false;
};

}  // namespace EvExport
