#pragma once

#include <string>
#include <vector>

#include "event-viewer/RotationMatrix.hh"

// One point (mm) moved between frames: translations and rotations, each
// regular ("reg") or inverse ("inv"). Misuse prints a message on standard
// error and ends the process (status 42, or 1 for a point without 3 values).
class VectorTransform {
 public:
  explicit VectorTransform(std::vector<double> point);

  void Translate(double dx, double dy, double dz, std::string option);
  void Rotate(double angle, RotationMatrix::eAxis axis, std::string option);
  // Nine values, row by row.
  void Rotate(std::vector<double> elements, std::string option);
  void Print();

  // The point's x, y and z.
  const std::vector<double>& GetCoordinates() const { return coordinates; }

 private:
  std::vector<double> coordinates;
};
