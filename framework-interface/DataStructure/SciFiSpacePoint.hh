#pragma once

#include "DataStructure/ThreeVector.hh"

namespace VANT {

// A tracker space point, built from the clusters of one station.
class SciFiSpacePoint {
 public:
  virtual ~SciFiSpacePoint() = default;

  int GetTracker() const { return _tracker; }
  int GetStation() const { return _station; }
  const ThreeVector& GetPosition() const { return _position; }  // mm

  void SetTracker(int tracker) { _tracker = tracker; }
  void SetStation(int station) { _station = station; }
  void SetPosition(const ThreeVector& position) { _position = position; }

 private:
  int _tracker = 0;
  int _station = 0;
  ThreeVector _position;
};

}  // namespace VANT
