/*
 * Turns a user's list of numbers into inclusive ranges and tests numbers against them. Parse cuts
 * the text at its commas and ReadRange reads each part through ReadNumber; the first part that
 * does not fit ends the parse with a UsageError. Ranges stay as written, neither sorted nor
 * merged, so overlaps and repeats only cost Contains a little time.
 */
#include "ev-export/command/NumberList.hh"

#include <charconv>
#include <limits>

#include "ev-export/command/UsageError.hh"

namespace EvExport {
namespace {

// A number 0 or more in plain decimal, nothing around it.
bool ReadNumber(const std::string& text, long long& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The ptr test refuses trailing text such as "5x"; from_chars reads a minus sign, so "-0" has to
  // be refused by its first character.
  return !text.empty() && text[0] != '-' && ec == std::errc() && ptr == end;
}

// "N", "N-M" or "N-".
bool ReadRange(const std::string& part, long long& first, long long& last) {
  const size_t dash = part.find('-');
  if (dash == std::string::npos) {
    if (!ReadNumber(part, first)) return false;
    last = first;
    return true;
  }
  // "-5" fails here, as nothing stands before its dash.
  if (!ReadNumber(part.substr(0, dash), first)) return false;
  if (dash + 1 == part.size()) {
    last = std::numeric_limits<long long>::max();
    return true;
  }
  return ReadNumber(part.substr(dash + 1), last);
}

}  // namespace

NumberList NumberList::Parse(const std::string& option, const std::string& text) {
  NumberList list;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    // A trailing comma leaves start at the end of text, so the part is empty and is refused.
    const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    Range range;
    if (!ReadRange(part, range.first, range.last)) {
      throw UsageError(option + " needs numbers and ranges, comma-separated, such as 1-5,9,12-, not '" + part + "'" +
                       (part == text ? "" : " in '" + text + "'"));
    }
    if (range.last < range.first) {
      throw UsageError(option + ": the range " + part + " holds no number (write the smaller number first)");
    }
    list._ranges.push_back(range);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return list;
}

bool NumberList::Contains(long long number) const {
  for (const Range& range : _ranges) {
    if (number >= range.first && number <= range.last) return true;
  }
  return false;
}

}  // namespace EvExport
