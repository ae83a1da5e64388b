#include "ev-export/output/WrittenFiles.hh"

#include <optional>

#include "ev-export/output/EventFileName.hh"

namespace EvExport {
namespace {

// Event indices are positions in one spill; a larger one is kept by name.
constexpr int kMaxBitIndex = 1 << 20;

}  // namespace

bool WrittenFiles::Add(const std::string& name) {
  const std::optional<EventFileName> event = EventFileName::Parse(name);
  if (!event || event->event > kMaxBitIndex) return _others.insert(name).second;
  std::vector<bool>& events = _events[{event->run, event->spill}];
  const auto index = static_cast<std::size_t>(event->event);
  if (index >= events.size()) events.resize(index + 1, false);
  if (events[index]) return false;
  events[index] = true;
  return true;
}

}  // namespace EvExport
