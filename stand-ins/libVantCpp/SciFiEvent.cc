/*
 * Owns five lists of SciFi records through raw pointers. The Add methods take ownership, copying
 * duplicates the records, and Clear() frees them for both assignment and the destructor.
 */
#include "DataStructure/SciFiEvent.hh"

#include <utility>

#include "OwnedList.hh"

namespace VANT {

namespace {

// Appends record to list, which takes ownership; on failure the record is freed, not leaked.
template <typename T>
void Adopt(std::vector<T*>& list, T* record) {
  // A null record is ignored, not stored.
  if (record == nullptr) return;
  try {
    list.push_back(record);
  } catch (...) {
    delete record;
    throw;
  }
}

}  // namespace

SciFiEvent::SciFiEvent(const SciFiEvent& other) { CopyFrom(other); }

SciFiEvent& SciFiEvent::operator=(const SciFiEvent& other) {
  if (this == &other) return *this;
  SciFiEvent copy(other);
  // The copy is complete by now, so a failed one leaves this event as it was. Clearing first means
  // the swaps hand empty lists to copy, whose destructor then has nothing to free.
  Clear();
  std::swap(_clusters, copy._clusters);
  std::swap(_space_points, copy._space_points);
  std::swap(_straight_tracks, copy._straight_tracks);
  std::swap(_helical_tracks, copy._helical_tracks);
  std::swap(_tracks, copy._tracks);
  return *this;
}

SciFiEvent::~SciFiEvent() { Clear(); }

void SciFiEvent::AddCluster(SciFiCluster* cluster) { Adopt(_clusters, cluster); }
void SciFiEvent::AddSpacePoint(SciFiSpacePoint* point) { Adopt(_space_points, point); }
void SciFiEvent::AddStraightPRTrack(SciFiStraightPRTrack* track) { Adopt(_straight_tracks, track); }
void SciFiEvent::AddHelicalPRTrack(SciFiHelicalPRTrack* track) { Adopt(_helical_tracks, track); }
void SciFiEvent::AddTrack(SciFiTrack* track) { Adopt(_tracks, track); }

void SciFiEvent::Clear() {
  OwnedList::DeleteAll(_clusters);
  OwnedList::DeleteAll(_space_points);
  OwnedList::DeleteAll(_straight_tracks);
  OwnedList::DeleteAll(_helical_tracks);
  OwnedList::DeleteAll(_tracks);
}

// Expects this event's lists to be empty: assigning over filled ones would lose the records they
// point to.
void SciFiEvent::CopyFrom(const SciFiEvent& other) {
  // Called from the copy constructor, where no destructor runs on failure: free what was copied.
  try {
    _clusters = OwnedList::CloneAll(other._clusters);
    _space_points = OwnedList::CloneAll(other._space_points);
    _straight_tracks = OwnedList::CloneAll(other._straight_tracks);
    _helical_tracks = OwnedList::CloneAll(other._helical_tracks);
    _tracks = OwnedList::CloneAll(other._tracks);
  } catch (...) {
    // If, say, the third list fails, the first two are already filled and are freed here.
    Clear();
    throw;
  }
}

}  // namespace VANT
