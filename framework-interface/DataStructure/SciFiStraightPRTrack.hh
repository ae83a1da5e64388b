#pragma once

namespace VANT {

// A straight pattern-recognition track: x = x0 + mx * z, y = y0 + my * z (mm).
class SciFiStraightPRTrack {
 public:
  virtual ~SciFiStraightPRTrack() = default;

  int GetTracker() const { return _tracker; }
  double GetX0() const { return _x0; }
  double GetMx() const { return _mx; }
  double GetY0() const { return _y0; }
  double GetMy() const { return _my; }

  void SetTracker(int tracker) { _tracker = tracker; }
  void SetX0(double x0) { _x0 = x0; }
  void SetMx(double mx) { _mx = mx; }
  void SetY0(double y0) { _y0 = y0; }
  void SetMy(double my) { _my = my; }

 private:
  int _tracker = 0;
  double _x0 = 0.0;
  double _mx = 0.0;
  double _y0 = 0.0;
  double _my = 0.0;
};

}  // namespace VANT
