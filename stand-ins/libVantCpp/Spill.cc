/*
 * Holds a spill's header values and owns both its list of recon events and the events in it.
 * Copying is deep, and assignment replaces the list through SetReconEvents().
 */
#include "DataStructure/Spill.hh"

#include <memory>

#include "OwnedList.hh"

namespace VANT {

namespace {

// A null list stays null, while an empty one becomes a new empty list, so a copy keeps the two
// cases distinct.
ReconEventPArray* CloneEvents(const ReconEventPArray* events) {
  if (events == nullptr) return nullptr;
  return new ReconEventPArray(OwnedList::CloneAll(*events));
}

void DeleteEvents(ReconEventPArray* events) {
  if (events == nullptr) return;
  OwnedList::DeleteAll(*events);
  delete events;
}

}  // namespace

Spill::Spill(const Spill& other)
    : _daq_event_type(other._daq_event_type),
      _run_number(other._run_number),
      _spill_number(other._spill_number),
      _recon_events(CloneEvents(other._recon_events)) {}

Spill& Spill::operator=(const Spill& other) {
  if (this == &other) return *this;
  // Copy first, so that a failed copy leaves this spill as it was.
  ReconEventPArray* events = CloneEvents(other._recon_events);
  _daq_event_type = other._daq_event_type;
  _run_number = other._run_number;
  _spill_number = other._spill_number;
  SetReconEvents(events);
  return *this;
}

Spill::~Spill() { DeleteEvents(_recon_events); }

void Spill::SetReconEvents(ReconEventPArray* events) {
  // Setting the list already held must not delete it.
  if (events == _recon_events) return;
  DeleteEvents(_recon_events);
  _recon_events = events;
}

}  // namespace VANT
