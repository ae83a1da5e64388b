/*
 * Builds 3x3 matrices from an angle and an axis or from nine given values, and multiplies them
 * with each other or with a column vector. Bad input ends the process inside the constructor, so
 * no half-filled matrix reaches a caller. Transpose changes the matrix in place, while the
 * products return new values and leave their operands alone.
 */
#include "event-viewer/RotationMatrix.hh"

#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <utility>

namespace {

// The value of pi the detector frames were built with; kept for identical results.
constexpr double kPi = 3.14159265;

}  // namespace

// All nine elements are zero, which is not the identity: multiplying a vector by it gives zeros.
RotationMatrix::RotationMatrix() : elements{} {}

RotationMatrix::RotationMatrix(double angle, eAxis axis) : elements{} {
  // cos and sin take radians: 90 degrees becomes about 1.5708.
  const double radians = kPi * angle / 180.0;
  const double c = std::cos(radians);
  const double s = std::sin(radians);
  switch (axis) {
    case xAxis:
      elements[0][0] = 1.0;
      elements[1][1] = c;
      elements[1][2] = -s;
      elements[2][1] = s;
      elements[2][2] = c;
      break;
    // At 90 degrees (0, 0, 1) goes to about (-1, 0, 0), the opposite sense to the rotations about
    // the other two axes.
    case yAxis:
      // The detector's convention: the negative sine stands in row 0.
      elements[0][0] = c;
      elements[0][2] = -s;
      elements[1][1] = 1.0;
      elements[2][0] = s;
      elements[2][2] = c;
      break;
    case zAxis:
      elements[0][0] = c;
      elements[0][1] = -s;
      elements[1][0] = s;
      elements[1][1] = c;
      elements[2][2] = 1.0;
      break;
    default:
      std::cerr << "[ERROR]RotationMatrix: Unknown axis! Exiting!" << std::endl;
      std::exit(42);
  }
}

RotationMatrix::RotationMatrix(std::vector<double> values) : elements{} {
  if (values.size() != 9) {
    std::cerr << "[ERROR]RotationMatrix: Wrong elements vectors size! Cannot initialize!"
              << " Exiting!" << std::endl;
    std::exit(42);
  }
  // Index 3 * row + column: values[5] lands in row 1, column 2.
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) elements[row][column] = values[3 * row + column];
}

// For a rotation matrix the transpose is the inverse. The diagonal stays put, so three swaps are
// enough.
void RotationMatrix::Transpose() {
  std::swap(elements[0][1], elements[1][0]);
  std::swap(elements[0][2], elements[2][0]);
  std::swap(elements[1][2], elements[2][1]);
}

// In (a * b) * v, b acts on v first.
RotationMatrix RotationMatrix::operator*(const RotationMatrix& other) const {
  RotationMatrix product;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      product.elements[i][j] = elements[i][0] * other.elements[0][j] + elements[i][1] * other.elements[1][j] +
                               elements[i][2] * other.elements[2][j];
  return product;
}

std::vector<double> RotationMatrix::operator*(const std::vector<double>& v) const {
  if (v.size() != 3) {
    std::cerr << "[ERROR]RotationMatrix: Wrong vector size: " << v.size() << "! Exiting!" << std::endl;
    std::exit(42);
  }
  std::vector<double> result(3);
  for (int i = 0; i < 3; ++i) result[i] = elements[i][0] * v[0] + elements[i][1] * v[1] + elements[i][2] * v[2];
  return result;
}

void RotationMatrix::PrintMatrix() {
  std::cout << std::endl;
  for (const auto& row : elements) {
    for (double value : row) std::cout << std::setw(7) << std::setprecision(3) << value << " ";
    std::cout << std::endl;
  }
  std::cout << std::endl;
}
