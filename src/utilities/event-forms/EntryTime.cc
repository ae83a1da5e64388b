#include "event-forms/EntryTime.hh"

#include <cerrno>
#include <cstdlib>

namespace EventForms {
namespace {

// 1980-01-01 00:00:00 UTC.
constexpr std::time_t kEarliestZipTime = 315532800;

std::time_t Moment() {
  const char* text = std::getenv("SOURCE_DATE_EPOCH");
  if (text == nullptr || *text == '\0') return kEarliestZipTime;
  char* end = nullptr;
  errno = 0;
  const long long seconds = std::strtoll(text, &end, 10);
  // Not a plain count of seconds: the fixed date, as when it is unset.
  if (errno != 0 || *end != '\0' || seconds < 0) return kEarliestZipTime;
  return seconds < kEarliestZipTime ? kEarliestZipTime : static_cast<std::time_t>(seconds);
}

}  // namespace

std::time_t ArchiveEntryTime() { return Moment(); }

}  // namespace EventForms
