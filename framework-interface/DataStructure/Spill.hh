#pragma once

#include <string>
#include <vector>

#include "DataStructure/ReconEvent.hh"

namespace VANT {

// One spill of the accelerator: its numbers and its reconstructed events.
// Owns the event list and its events; copies are deep.
class Spill {
 public:
  Spill() = default;
  Spill(const Spill& other);
  Spill& operator=(const Spill& other);
  virtual ~Spill();

  std::string GetDaqEventType() const { return _daq_event_type; }
  int GetRunNumber() const { return _run_number; }
  int GetSpillNumber() const { return _spill_number; }
  // Null when the spill carries no event list; entries may be null.
  ReconEventPArray* GetReconEvents() const { return _recon_events; }

  void SetDaqEventType(const std::string& type) { _daq_event_type = type; }
  void SetRunNumber(int run) { _run_number = run; }
  void SetSpillNumber(int spill) { _spill_number = spill; }
  // Takes ownership of the list and its events (null allowed).
  void SetReconEvents(ReconEventPArray* events);

 private:
  std::string _daq_event_type;
  int _run_number = 0;
  int _spill_number = 0;
  ReconEventPArray* _recon_events = nullptr;  // owned, with its events
};

}  // namespace VANT
