#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "event-forms/DeflatedPrefix.hh"
#include "event-viewer/DrawnEvent.hh"

namespace EvExport {

class SpillMaking;

// The events of a spill as its export drew them, for the forms that draw them
// again: one extraction of each event, and one sampling of its helices, serves
// every form. events[i] is the event of the spill's i-th event file, as the
// exports' observer tells both at once.
struct SpillDrawing {
  std::vector<EventViewer::DrawnEvent> events;
  // The detector geometry the files begin with, deflated once for every gzip copy; none when it could not be.
  std::shared_ptr<const EventForms::DeflatedPrefix> geometry;
};

// Hands the event of every event file of the spill to use, in order, with the
// file's name. A file of which the export drew no event is told as "NAME is
// no event of the spill's record, so it is not in WHERE".
void ForEachEvent(SpillMaking& spill, const std::string& where,
                  const std::function<void(const std::string& name, const EventViewer::DrawnEvent& event)>& use);

}  // namespace EvExport
