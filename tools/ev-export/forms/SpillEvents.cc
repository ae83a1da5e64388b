#include "ev-export/forms/SpillEvents.hh"

#include <cstddef>
#include <optional>

#include "event-viewer/EVExporter.hh"
#include "ev-export/output/EventFileName.hh"

namespace EvExport {

void ForEachEvent(SpillMaking& spill, const std::string& where,
                  const std::function<void(const std::string& name, const EventViewer::EVEvent& event)>& use) {
  VANT::Spill* record = spill.record ? spill.record->GetSpill() : nullptr;
  const VANT::ReconEventPArray* events = record ? record->GetReconEvents() : nullptr;
  EventViewer::EVExporter reader(record);
  for (const std::string& name : spill.names) {
    const std::optional<EventFileName> file = EventFileName::Parse(name);
    // Read again only where the record has the event the file was written of, so the reader has nothing to say.
    if (!file || !events || static_cast<std::size_t>(file->event) >= events->size() ||
        (*events)[file->event] == nullptr || file->run != record->GetRunNumber() ||
        file->spill != record->GetSpillNumber()) {
      spill.Fail(name + " is no event of the spill's record, so it is not in " + where);
      continue;
    }
    reader.ReadOneEvent(file->event, "no_exp", 0, 0);
    use(name, reader.GetEvent());
  }
}

}  // namespace EvExport
