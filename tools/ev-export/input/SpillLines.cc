#include "ev-export/input/SpillLines.hh"

#include <sys/stat.h>

#include <iostream>

#include "ev-export/command/ErrorText.hh"
#include "ev-export/command/ReadableFile.hh"

namespace EvExport {
namespace {

// The descriptor, when reading it may wait for a writer (anything but a file).
int Waitable(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && !S_ISREG(info.st_mode) ? fd : -1;
}

}  // namespace

SpillLines::SpillLines(const SpillInput& input) : _name(input.path == "-" ? "<stdin>" : input.name) {
  if (input.path == "-") {
    _in = &std::cin;
    _fd = Waitable(0);
    return;
  }
  _openError = OpenToRead(_file, input.path);
  if (_openError.empty()) _in = &_file;
}

bool SpillLines::ready() const {
  // Standard input is read through a buffer of the stream's own (main turns
  // off the stdio sync), which counts what is there to be read.
  return _fd < 0 || _in->rdbuf()->in_avail() > 0;
}

bool SpillLines::Next(std::string& line, long& number) {
  if (_in == nullptr) return false;
  while (std::getline(*_in, line)) {
    ++_number;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    // The spill reader reads a little past the end: room for it, so that the line is not copied.
    if (line.capacity() < line.size() + kReadPastEnd) line.reserve(line.size() + kReadPastEnd);
    number = _number;
    return true;
  }
  return false;
}

void ReportLine(const std::string& name, long number, const std::string& message) {
  // One line per fault, so that the reports can be searched and counted.
  std::cerr << ErrorText{OneLine(message)}.At(name, number) << std::endl;
}

}  // namespace EvExport
