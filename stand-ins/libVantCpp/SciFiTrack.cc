/*
 * Owns a track's points and copies them deeply along with its tracker value.
 */
#include "DataStructure/SciFiTrack.hh"

#include "OwnedList.hh"

namespace VANT {

SciFiTrack::SciFiTrack(const SciFiTrack& other)
    : _tracker(other._tracker), _track_points(OwnedList::CloneAll(other._track_points)) {}

SciFiTrack& SciFiTrack::operator=(const SciFiTrack& other) {
  if (this == &other) return *this;
  SciFiTrackPointPArray points = OwnedList::CloneAll(other._track_points);
  // The new points already exist, so a copy that throws leaves the old ones in place.
  OwnedList::DeleteAll(_track_points);
  _track_points = std::move(points);
  _tracker = other._tracker;
  return *this;
}

SciFiTrack::~SciFiTrack() { OwnedList::DeleteAll(_track_points); }

// Takes ownership of the point; null is ignored.
void SciFiTrack::AddTrackPoint(SciFiTrackPoint* point) {
  if (point != nullptr) _track_points.push_back(point);
}

}  // namespace VANT
