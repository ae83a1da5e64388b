/*
 * Pairs the spill's file names with its drawn events by index and passes each pair to a callback.
 * A name without an event becomes a failure and the loop goes on: with three names and two events,
 * use gets 0 and 1, and name 2 is failed.
 */
#include "ev-export/forms/SpillEvents.hh"

#include <cstddef>

#include "ev-export/forms/SpillMaking.hh"

namespace EvExport {

void ForEachEvent(SpillMaking& spill, const std::string& where,
                  const std::function<void(const std::string& name, const EventViewer::DrawnEvent& event)>& use) {
  const std::vector<EventViewer::DrawnEvent>& events = spill.drawing.events;
  for (std::size_t i = 0; i < spill.names.size(); ++i) {
    if (i < events.size()) {
      use(spill.names[i], events[i]);
    } else {
      spill.Fail(
          EventForms::FormError(spill.names[i] + " is no event of the spill's record, so it is not in " + where));
    }
  }
}

}  // namespace EvExport
