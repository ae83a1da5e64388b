#pragma once

#include "DataStructure/SciFiEvent.hh"
#include "DataStructure/TOFEvent.hh"

namespace VANT {

// One reconstructed event. Owns its detector events; copies are deep.
class ReconEvent {
 public:
  ReconEvent() = default;
  ReconEvent(const ReconEvent& other);
  ReconEvent& operator=(const ReconEvent& other);
  virtual ~ReconEvent();

  // Null when the event has no such data.
  TOFEvent* GetTOFEvent() const { return _tof_event; }
  SciFiEvent* GetSciFiEvent() const { return _scifi_event; }

  // Each takes ownership of its argument (null allowed) and deletes the previous one.
  void SetTOFEvent(TOFEvent* event);
  void SetSciFiEvent(SciFiEvent* event);

 private:
  TOFEvent* _tof_event = nullptr;      // owned
  SciFiEvent* _scifi_event = nullptr;  // owned
};

using ReconEventPArray = std::vector<ReconEvent*>;

}  // namespace VANT
