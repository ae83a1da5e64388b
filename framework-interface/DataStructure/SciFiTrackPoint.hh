#pragma once

#include "DataStructure/ThreeVector.hh"

namespace VANT {

// A fitted point of a tracker track, with the momentum there.
class SciFiTrackPoint {
 public:
  virtual ~SciFiTrackPoint() = default;

  int GetTracker() const { return _tracker; }
  int GetStation() const { return _station; }
  int GetPlane() const { return _plane; }
  const ThreeVector& GetPosition() const { return _position; }  // mm
  const ThreeVector& GetMomentum() const { return _momentum; }  // framework momentum unit

  void SetTracker(int tracker) { _tracker = tracker; }
  void SetStation(int station) { _station = station; }
  void SetPlane(int plane) { _plane = plane; }
  void SetPosition(const ThreeVector& position) { _position = position; }
  void SetMomentum(const ThreeVector& momentum) { _momentum = momentum; }

 private:
  int _tracker = 0;
  int _station = 0;
  int _plane = 0;
  ThreeVector _position;
  ThreeVector _momentum;
};

}  // namespace VANT
