#include "ev-export/forms/SpillEvents.hh"

#include <cstddef>

#include "ev-export/forms/SpillMaking.hh"

namespace EvExport {

void ForEachEvent(SpillMaking& spill, const std::string& where,
                  const std::function<void(const std::string& name, const EventViewer::DrawnEvent& event)>& use) {
  const SpillDrawing& drawing = spill.drawing;
  std::size_t next = 0;  // the files are listed in the order the events were drawn: found at once
  for (const std::string& name : spill.names) {
    std::size_t found = drawing.names.size();
    for (std::size_t i = 0; i < drawing.names.size(); ++i) {
      const std::size_t at = (next + i) % drawing.names.size();
      if (drawing.names[at] == name) {
        found = at;
        break;
      }
    }
    if (found == drawing.names.size()) {
      spill.Fail(EventForms::FormError(name + " is no event of the spill's record, so it is not in " + where));
      continue;
    }
    next = found + 1;
    use(name, drawing.events[found]);
  }
}

}  // namespace EvExport
