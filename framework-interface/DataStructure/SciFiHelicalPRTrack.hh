#pragma once

#include "DataStructure/ThreeVector.hh"

namespace VANT {

// A helical pattern-recognition track: a circle in the transverse plane
// (centre and radius in mm) and the arc length s against z (s = dsdz * z + line_sz_c).
class SciFiHelicalPRTrack {
 public:
  virtual ~SciFiHelicalPRTrack() = default;

  int GetTracker() const { return _tracker; }
  double GetCircleX0() const { return _circle_x0; }
  double GetCircleY0() const { return _circle_y0; }
  double GetRadius() const { return _radius; }
  double GetDsDz() const { return _dsdz; }
  double GetLineSzC() const { return _line_sz_c; }
  const ThreeVector& GetReferencePosition() const { return _reference_position; }

  void SetTracker(int tracker) { _tracker = tracker; }
  void SetCircleX0(double x0) { _circle_x0 = x0; }
  void SetCircleY0(double y0) { _circle_y0 = y0; }
  void SetRadius(double radius) { _radius = radius; }
  void SetDsDz(double dsdz) { _dsdz = dsdz; }
  void SetLineSzC(double c) { _line_sz_c = c; }
  void SetReferencePosition(const ThreeVector& position) { _reference_position = position; }

 private:
  int _tracker = 0;
  double _circle_x0 = 0.0;
  double _circle_y0 = 0.0;
  double _radius = 0.0;
  double _dsdz = 0.0;
  double _line_sz_c = 0.0;
  ThreeVector _reference_position;
};

}  // namespace VANT
