#include "ev-export/input/SpillLines.hh"

#include <sys/stat.h>

#include <cstring>
#include <iostream>

#include "ev-export/command/ErrorText.hh"
#include "ev-export/input/BlankLine.hh"

namespace EvExport {
namespace {

constexpr std::size_t kChunk = 256 * 1024;

}  // namespace

SpillLines::SpillLines(const SpillInput& input)
    : _name(input.path == "-" ? "<stdin>" : input.name), _bytes(input.path), _buffer(kChunk) {}

bool SpillLines::ready() const { return fd() < 0 || _start < _end || _bytes.holdsBytes(); }

bool SpillLines::Next(std::string& line, long& number) {
  if (!isOpen() || readFailed()) return false;
  line.clear();
  while (true) {
    const char* begin = _buffer.data() + _start;
    const char* end = static_cast<const char*>(std::memchr(begin, '\n', _end - _start));
    if (end != nullptr) {
      line.append(begin, static_cast<std::size_t>(end - begin));
      _start += static_cast<std::size_t>(end - begin) + 1;
      if (TakeLine(line)) break;
      continue;
    }
    line.append(begin, _end - _start);
    _start = _end = 0;
    try {
      _end = _bytes.Read(_buffer.data(), _buffer.size());
    } catch (const InputReadError& e) {
      // A line cut off by the fault is not handed out: the lines before it are all there was.
      _readError = e.what();
      return false;
    }
    if (_end == 0) {
      if (line.empty()) return false;
      if (TakeLine(line)) break;  // the last line, without its line end
      return false;
    }
  }
  // The spill reader reads a little past the end: room for it, so that the line is not copied.
  if (line.capacity() < line.size() + kReadPastEnd) line.reserve(line.size() + kReadPastEnd);
  number = _number;
  return true;
}

bool SpillLines::TakeLine(std::string& line) {
  ++_number;
  // Files joined with cat keep the byte-order marks of all but the first at the start of a line.
  line.replace(0, LeadingByteOrderMark(line), LeadingByteOrderMark(line), ' ');
  if (!IsBlankLine(line)) return true;
  line.clear();
  return false;
}

std::optional<std::uint64_t> InputBytesTotal(const std::vector<SpillInput>& inputs) {
  std::uint64_t total = 0;
  for (const auto& input : inputs) {
    struct stat info;
    if (input.path == "-") return std::nullopt;
    if (stat(input.path.c_str(), &info) != 0) continue;
    if (!S_ISREG(info.st_mode)) return std::nullopt;
    total += static_cast<std::uint64_t>(info.st_size);
  }
  return total;
}

void ReportLine(const std::string& name, long number, const std::string& message) {
  // One line per fault, so that the reports can be searched and counted.
  std::cerr << ErrorText{OneLine(message)}.At(name, number) << std::endl;
}

}  // namespace EvExport
