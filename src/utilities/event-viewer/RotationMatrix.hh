#pragma once

#include <vector>

// A 3x3 rotation matrix, elements[row][column]. Misuse prints a message on
// standard error and ends the process with status 42.
class RotationMatrix {
 public:
  // Fixed underlying type: any int converts to it safely and is then rejected.
  enum eAxis : int { xAxis = 1, yAxis = 2, zAxis = 3 };

  RotationMatrix();
  // Elementary rotation by angle (degrees) about axis.
  RotationMatrix(double angle, eAxis axis);
  // Exactly nine values, row by row.
  explicit RotationMatrix(std::vector<double> values);

  void Transpose();
  RotationMatrix operator*(const RotationMatrix& other) const;
  // Exactly three values, taken as a column vector.
  std::vector<double> operator*(const std::vector<double>& v) const;
  // Writes the rows on standard output; leaves its precision at 3.
  void PrintMatrix();

  double element(int row, int column) const { return elements[row][column]; }

 private:
  double elements[3][3];
};
