#include "EventFileName.hh"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <tuple>
#include <utility>

namespace EvExport {
namespace {

// Reads "<int><end>" at text; false unless the whole number and the end are there.
bool ReadNumber(const char*& text, const char* limit, char end, int& value) {
  const auto [ptr, ec] = std::from_chars(text, limit, value);
  if (ec != std::errc() || ptr == text || ptr == limit || *ptr != end) return false;
  text = ptr + 1;
  return true;
}

}  // namespace

std::optional<EventFileName> EventFileName::Parse(const std::string& name) {
  static const std::string kPrefix = "DROVEvent_";
  static const std::string kSuffix = ".heprep";
  if (name.size() <= kPrefix.size() + kSuffix.size() || name.compare(0, kPrefix.size(), kPrefix) != 0 ||
      name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
    return std::nullopt;
  EventFileName parsed;
  const char* text = name.data() + kPrefix.size();
  const char* limit = name.data() + name.size() - kSuffix.size() + 1;  // includes the suffix's '.'
  if (!ReadNumber(text, limit, '_', parsed.run) || !ReadNumber(text, limit, '_', parsed.spill) ||
      !ReadNumber(text, limit, '.', parsed.event) || text != limit || parsed.event < 0)
    return std::nullopt;
  // Plain decimal only, so that no two names share numbers.
  if (std::to_string(parsed.run) + "_" + std::to_string(parsed.spill) + "_" + std::to_string(parsed.event) !=
      name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size()))
    return std::nullopt;
  return parsed;
}

std::vector<std::string> ListInExportOrder(const std::string& folder, std::error_code& ec) {
  namespace fs = std::filesystem;
  // Other names after the event files: the key's first field.
  using Key = std::tuple<bool, int, int, int>;
  std::vector<std::pair<Key, std::string>> keyed;  // each name parsed once, not at every comparison
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    const std::optional<EventFileName> event = EventFileName::Parse(name);
    keyed.emplace_back(event ? Key(false, event->run, event->spill, event->event) : Key(true, 0, 0, 0),
                       std::move(name));
  }
  std::sort(keyed.begin(), keyed.end());  // by the key, then by name
  std::vector<std::string> names;
  names.reserve(keyed.size());
  for (auto& entry : keyed) names.push_back(std::move(entry.second));
  return names;
}

std::string RunFileName(int run, const char* suffix) { return "DROVEvents_" + std::to_string(run) + suffix; }

}  // namespace EvExport
