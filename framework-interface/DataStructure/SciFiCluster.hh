/*
 * Carries one cluster's place in the tracker, its channel value and its position from whoever
 * fills it to whoever reads it. Setters store values unchecked, and the numbers start at zero, so
 * an unset field looks like a real 0.
 */
#pragma once

#include "DataStructure/ThreeVector.hh"

namespace VANT {

// A cluster of fibre hits in one tracker plane.
class SciFiCluster {
 public:
  virtual ~SciFiCluster() = default;

  int GetTracker() const { return _tracker; }
  int GetStation() const { return _station; }
  int GetPlane() const { return _plane; }
  double GetAlpha() const { return _alpha; }                    // channel units
  const ThreeVector& GetPosition() const { return _position; }  // mm

  void SetTracker(int tracker) { _tracker = tracker; }
  void SetStation(int station) { _station = station; }
  void SetPlane(int plane) { _plane = plane; }
  void SetAlpha(double alpha) { _alpha = alpha; }
  void SetPosition(const ThreeVector& position) { _position = position; }

 private:
  int _tracker = 0;
  int _station = 0;
  int _plane = 0;
  double _alpha = 0.0;
  ThreeVector _position;
};

}  // namespace VANT
