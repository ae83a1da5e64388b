/*
 * Owns one TOF event and one SciFi event, either of which may be null, and copies both deeply.
 * Assignment builds a full copy and then takes over its pointers.
 */
#include "DataStructure/ReconEvent.hh"

#include "OwnedPointer.hh"

#include <memory>

namespace VANT {

ReconEvent::ReconEvent(const ReconEvent& other) {
  // Built through unique_ptr so that a failed second copy does not leak the first.
  std::unique_ptr<TOFEvent> tof(OwnedPointer::CloneOrNull(other._tof_event));
  std::unique_ptr<SciFiEvent> scifi(OwnedPointer::CloneOrNull(other._scifi_event));
  _tof_event = tof.release();
  _scifi_event = scifi.release();
}

ReconEvent& ReconEvent::operator=(const ReconEvent& other) {
  if (this == &other) return *this;
  ReconEvent copy(other);
  SetTOFEvent(copy._tof_event);
  SetSciFiEvent(copy._scifi_event);
  // Both objects now belong to this event; if copy kept its pointers, its destructor would delete
  // them too.
  copy._tof_event = nullptr;
  copy._scifi_event = nullptr;
  return *this;
}

ReconEvent::~ReconEvent() {
  delete _tof_event;
  delete _scifi_event;
}

void ReconEvent::SetTOFEvent(TOFEvent* event) { OwnedPointer::Replace(_tof_event, event); }

void ReconEvent::SetSciFiEvent(SciFiEvent* event) { OwnedPointer::Replace(_scifi_event, event); }

}  // namespace VANT
