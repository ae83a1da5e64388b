#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ev-export/command/SpillInput.hh"
#include "ev-export/input/InputBytes.hh"

namespace EvExport {

// One input of spill documents, one JSON document a line, read a line at a
// time; gzip data (told by its magic bytes) is read decompressed. Blank lines
// (IsBlankLine) are passed over, and a byte-order mark that begins a line is
// read as blanks, so that the columns of a fault stay those of the file; line
// numbers count every line from 1, the last one also without its line end.
class SpillLines {
 public:
  explicit SpillLines(const SpillInput& input);

  bool isOpen() const { return _bytes.openError().empty(); }
  const std::string& openError() const { return _bytes.openError(); }
  // The name for messages: the path as given, or "<stdin>".
  const std::string& name() const { return _name; }

  // Bytes of room a line is given past its end (simdjson's padding).
  static constexpr size_t kReadPastEnd = 64;

  // The next non-blank line and its number; false at the end of the input,
  // or when it cannot be read on (readFailed).
  bool Next(std::string& line, long& number);
  // Whether the input stopped on a read error rather than at its end, and why.
  bool readFailed() const { return !_readError.empty(); }
  const std::string& readError() const { return _readError; }
  // Lines read to their end so far, blank ones too.
  long linesRead() const { return _number; }

  // How far through the input the reading is: bytes of the file as stored
  // (compressed, for gzip) taken in so far, and the file's size when it is a
  // regular file (none for a pipe or a terminal). Read ahead by at most
  // 256 KiB of the file, so a progress line is right to that.
  std::uint64_t bytesConsumed() const { return _bytes.consumed(); }
  std::optional<std::uint64_t> bytesTotal() const { return _bytes.size(); }

  // Whether reading on will not wait for a writer: a file, or standard input
  // with input already there. When false, fd() can be polled for it.
  bool ready() const;
  int fd() const { return _bytes.waitableFd(); }

 private:
  // Takes the line that ends at end (exclusive) of the buffer, or at its
  // edge; false when it is blank.
  bool TakeLine(std::string& line);

  std::string _name;
  InputBytes _bytes;
  std::vector<char> _buffer;  // decompressed bytes not yet handed out: [_start, _end)
  std::size_t _start = 0, _end = 0;
  std::string _readError;
  long _number = 0;
};

// The bytes of all inputs as stored, when every one is a regular file (for a
// progress line's "of how many"); none when one is standard input or no
// regular file. Inputs that cannot be looked at count nothing.
std::optional<std::uint64_t> InputBytesTotal(const std::vector<SpillInput>& inputs);

// Writes "NAME:NUMBER: message" on standard error, as one line.
void ReportLine(const std::string& name, long number, const std::string& message);

}  // namespace EvExport
