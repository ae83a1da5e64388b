#include "SpillLines.hh"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

namespace EvExport {

SpillLines::SpillLines(const std::string& path) : _name(path == "-" ? "<stdin>" : path) {
  if (path == "-") {
    _in = &std::cin;
    return;
  }
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    _openError = "is a folder";
    return;
  }
  errno = 0;
  _file.open(path);
  if (!_file) {
    _openError = errno != 0 ? std::strerror(errno) : "cannot be opened";
    return;
  }
  _in = &_file;
}

bool SpillLines::Next(std::string& line, long& number) {
  if (_in == nullptr) return false;
  while (std::getline(*_in, line)) {
    ++_number;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    number = _number;
    return true;
  }
  return false;
}

void SpillLines::Report(long number, const std::string& message) const {
  // One line per fault, so that the reports can be searched and counted:
  // a message over several lines (the JSON parser's) is joined with blanks.
  std::string joined;
  bool blank = false;
  for (char c : message) {
    const bool space = c == '\n' || c == '\r' || c == ' ' || c == '\t';
    if (space) {
      blank = !joined.empty();
    } else {
      if (blank) joined.push_back(' ');
      joined.push_back(c);
      blank = false;
    }
  }
  std::cerr << _name << ':' << number << ": " << joined << std::endl;
}

}  // namespace EvExport
