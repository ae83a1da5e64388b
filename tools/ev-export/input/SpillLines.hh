#pragma once

#include <fstream>
#include <istream>
#include <string>

#include "ev-export/command/SpillInput.hh"

namespace EvExport {

// One input of spill documents, one JSON document a line, read a line at a time.
// Blank lines are passed over; line numbers count every line from 1.
class SpillLines {
 public:
  explicit SpillLines(const SpillInput& input);

  bool isOpen() const { return _in != nullptr; }
  const std::string& openError() const { return _openError; }
  // The name for messages: the path as given, or "<stdin>".
  const std::string& name() const { return _name; }

  // Bytes of room a line is given past its end (simdjson's padding).
  static constexpr size_t kReadPastEnd = 64;

  // The next non-blank line and its number; false at the end of the input.
  bool Next(std::string& line, long& number);
  // Whether the input stopped on a read error rather than at its end.
  bool readFailed() const { return _in != nullptr && _in->bad(); }
  // Whether reading on will not wait for a writer: a file, or standard input
  // with input already there. When false, fd() can be polled for it.
  bool ready() const;
  int fd() const { return _fd; }

 private:
  std::string _name;
  std::string _openError;
  std::ifstream _file;
  std::istream* _in = nullptr;  // not owned: _file or std::cin
  int _fd = -1;                 // standard input when it can keep a reader waiting (a pipe, a terminal), else -1
  long _number = 0;
};

// Writes "NAME:NUMBER: message" on standard error, as one line.
void ReportLine(const std::string& name, long number, const std::string& message);

}  // namespace EvExport
