#pragma once

#include <functional>
#include <string>

#include "event-viewer/EVEvent.hh"
#include "ev-export/forms/OutputForm.hh"

namespace EvExport {

// Reads again, from the spill's record, the event of every event file of the
// spill, in order, and hands it to use with the file's name. A file that is no
// event of the record is told as "NAME is no event of the spill's record, so
// it is not in WHERE".
void ForEachEvent(SpillMaking& spill, const std::string& where,
                  const std::function<void(const std::string& name, const EventViewer::EVEvent& event)>& use);

}  // namespace EvExport
