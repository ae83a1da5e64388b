#pragma once

#include <vector>

#include "DataStructure/SciFiTrackPoint.hh"

namespace VANT {

using SciFiTrackPointPArray = std::vector<SciFiTrackPoint*>;

// A fitted tracker track. Owns its track points; copies are deep.
class SciFiTrack {
 public:
  SciFiTrack() = default;
  SciFiTrack(const SciFiTrack& other);
  SciFiTrack& operator=(const SciFiTrack& other);
  virtual ~SciFiTrack();

  int GetTracker() const { return _tracker; }
  void SetTracker(int tracker) { _tracker = tracker; }

  const SciFiTrackPointPArray& GetTrackPoints() const { return _track_points; }
  // Takes ownership of the point; a null point is ignored.
  void AddTrackPoint(SciFiTrackPoint* point);

 private:
  int _tracker = 0;
  SciFiTrackPointPArray _track_points;  // owned
};

}  // namespace VANT
