/*
 * Keeps three doubles, zero by default, that callers read through upper- or lower-case accessors
 * and replace together with SetXYZ.
 */
#pragma once

// A point or direction in space: three doubles, as ROOT's TVector3 offers them.
class TVector3 {
 public:
  TVector3() = default;
  TVector3(double x, double y, double z) : fX(x), fY(y), fZ(z) {}
  virtual ~TVector3() = default;
  TVector3(const TVector3&) = default;
  TVector3& operator=(const TVector3&) = default;

  double X() const { return fX; }
  double Y() const { return fY; }
  double Z() const { return fZ; }
  double x() const { return fX; }
  double y() const { return fY; }
  double z() const { return fZ; }

  void SetXYZ(double x, double y, double z) {
    fX = x;
    fY = y;
    fZ = z;
  }

  // Compares exactly, without a tolerance, so a vector holding 0.1 + 0.2 differs from one holding
  // 0.3, and a NaN component makes a vector unequal even to itself.
  bool operator==(const TVector3& other) const { return fX == other.fX && fY == other.fY && fZ == other.fZ; }
  bool operator!=(const TVector3& other) const { return !(*this == other); }

 private:
  double fX = 0.0;
  double fY = 0.0;
  double fZ = 0.0;
};
