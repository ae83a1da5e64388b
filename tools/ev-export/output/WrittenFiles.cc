#include "WrittenFiles.hh"

#include <charconv>

namespace EvExport {
namespace {

// Event indices are positions in one spill; a larger one is kept by name.
constexpr int kMaxBitIndex = 1 << 20;

// Reads "<int><end>" at text; false unless the whole number and the end are there.
bool ReadNumber(const char*& text, const char* limit, char end, int& value) {
  const auto [ptr, ec] = std::from_chars(text, limit, value);
  if (ec != std::errc() || ptr == text || ptr == limit || *ptr != end) return false;
  text = ptr + 1;
  return true;
}

// Run, spill and event of an event file name written as the exporter writes it
// (plain decimal, so no two spellings share numbers); false for any other name.
bool ParseEventName(const std::string& name, int& run, int& spill, int& event) {
  static const std::string kPrefix = "DROVEvent_";
  static const std::string kSuffix = ".heprep";
  if (name.size() <= kPrefix.size() + kSuffix.size() || name.compare(0, kPrefix.size(), kPrefix) != 0 ||
      name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
    return false;
  const char* text = name.data() + kPrefix.size();
  const char* limit = name.data() + name.size() - kSuffix.size() + 1;  // includes the suffix's '.'
  if (!ReadNumber(text, limit, '_', run) || !ReadNumber(text, limit, '_', spill) ||
      !ReadNumber(text, limit, '.', event) || text != limit || event < 0 || event > kMaxBitIndex)
    return false;
  return std::to_string(run) + "_" + std::to_string(spill) + "_" + std::to_string(event) ==
         name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
}

}  // namespace

bool WrittenFiles::Add(const std::string& name) {
  int run = 0, spill = 0, event = 0;
  if (!ParseEventName(name, run, spill, event)) return _others.insert(name).second;
  std::vector<bool>& events = _events[{run, spill}];
  const auto index = static_cast<std::size_t>(event);
  if (index >= events.size()) events.resize(index + 1, false);
  if (events[index]) return false;
  events[index] = true;
  return true;
}

}  // namespace EvExport
