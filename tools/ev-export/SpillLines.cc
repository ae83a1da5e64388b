/*
 * Hands out the non-blank lines of one input with their line numbers, and prints faults as
 * NAME:LINE: message. An input that cannot be opened raises no exception: the constructor notes
 * the reason and returns before setting _in, and Next yields nothing while _in is null.
 */
#include "SpillLines.hh"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "ErrorText.hh"

namespace EvExport {

SpillLines::SpillLines(const SpillInput& input) : _name(input.path == "-" ? "<stdin>" : input.name) {
  if (input.path == "-") {
    _in = &std::cin;
    return;
  }
  std::error_code ec;
  if (std::filesystem::is_directory(input.path, ec)) {
    _openError = "is a folder";
    return;
  }
  errno = 0;
  _file.open(input.path);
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

void ReportLine(const std::string& name, long number, const std::string& message) {
  // One line per fault, so that the reports can be searched and counted.
  std::cerr << name << ':' << number << ": " << OneLine(message) << std::endl;
}

}  // namespace EvExport
