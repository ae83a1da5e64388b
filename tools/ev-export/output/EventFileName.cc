#include "ev-export/output/EventFileName.hh"

#include <charconv>
#include <tuple>

#include "event-viewer/EVHepRepExporter.hh"

namespace EvExport {
namespace {

// Reads the whole of name[begin, end) as an int; false unless it is one.
bool ReadNumber(const std::string& name, std::size_t begin, std::size_t end, int& value) {
  const char* first = name.data() + begin;
  const char* last = name.data() + end;
  const auto [ptr, ec] = std::from_chars(first, last, value);
  return ec == std::errc() && ptr != first && ptr == last;
}

// The position of the last '_' before end in name; npos when there is none.
std::size_t UnderscoreBefore(const std::string& name, std::size_t end) {
  return end == std::string::npos || end == 0 ? std::string::npos : name.rfind('_', end - 1);
}

// Other names after the event files: the key's first field.
using OrderKey = std::tuple<bool, int, int, int>;

OrderKey KeyOf(const std::string& name) {
  const std::optional<EventFileName> event = EventFileName::Parse(name);
  return event ? OrderKey(false, event->run, event->spill, event->event) : OrderKey(true, 0, 0, 0);
}

}  // namespace

std::optional<EventFileName> EventFileName::Parse(const std::string& name) {
  // The numbers are the last three fields, separated by '_', before the
  // extension; the exporter's own rule then says whether it writes this very
  // name (prefix, extension, plain decimal, so that no two names share numbers).
  const std::size_t dot = name.rfind('.');
  const std::size_t third = UnderscoreBefore(name, dot);
  const std::size_t second = UnderscoreBefore(name, third);
  const std::size_t first = UnderscoreBefore(name, second);
  if (first == std::string::npos) return std::nullopt;
  EventFileName parsed;
  if (!ReadNumber(name, first + 1, second, parsed.run) || !ReadNumber(name, second + 1, third, parsed.spill) ||
      !ReadNumber(name, third + 1, dot, parsed.event) || parsed.event < 0 ||
      EventViewer::EVHepRepExporter::OutputFileName(parsed.run, parsed.spill, parsed.event) != name)
    return std::nullopt;
  return parsed;
}

bool InExportOrder(const std::string& first, const std::string& second) {
  const OrderKey a = KeyOf(first);
  const OrderKey b = KeyOf(second);
  return a != b ? a < b : first < second;
}

std::string RunFileName(int run, const char* suffix) { return "DROVEvents_" + std::to_string(run) + suffix; }

}  // namespace EvExport
