/*
 * Holds one point and replaces it with the moved point at each call, so the calls add up and their
 * order matters. To undo a regular translation followed by a regular rotation, apply the inverse
 * rotation first, then the inverse translation, with the same arguments. A rotation builds a
 * matrix for the one call and transposes it for the inverse.
 */
#include "event-viewer/VectorTransform.hh"

#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <utility>

VectorTransform::VectorTransform(std::vector<double> point) {
  if (point.size() != 3) {
    std::cerr << "[ERROR]VectorTransform: Trying to initialize VectorTransform"
              << " with wrong size vector! Exiting!" << std::endl;
    std::exit(1);
  }
  // Keeps the rule that there are exactly three coordinates, which Translate relies on when it
  // indexes them.
  coordinates = std::move(point);
}

void VectorTransform::Translate(double dx, double dy, double dz, std::string option) {
  if (option == "reg") {
    coordinates = {coordinates[0] + dx, coordinates[1] + dy, coordinates[2] + dz};
  } else if (option == "inv") {
    coordinates = {coordinates[0] - dx, coordinates[1] - dy, coordinates[2] - dz};
  } else {
    std::cerr << "[ERROR]VectorTransform: Unknown option in translate!"
              << " Options are 'reg' for regular or 'inv' for inverse translation."
              << " Exiting!" << std::endl;
    std::exit(42);
  }
}

void VectorTransform::Rotate(double angle, RotationMatrix::eAxis axis, std::string option) {
  // The matrix comes first, so a bad axis is reported before a bad option.
  RotationMatrix matrix(angle, axis);
  if (option == "inv") {
    matrix.Transpose();
  } else if (option != "reg") {
    std::cerr << "[ERROR]VectorTransform: Unknown option in rotate!"
              << " Options are 'reg' for regular or 'inv' for inverse rotation."
              << " Exiting!" << std::endl;
    std::exit(42);
  }
  // The product is a new vector, so no coordinate is overwritten while still being read.
  coordinates = matrix * coordinates;
}

// The transpose is the inverse only when the rows are orthonormal, so "inv" needs the nine values
// to form a true rotation.
void VectorTransform::Rotate(std::vector<double> elements, std::string option) {
  RotationMatrix matrix(std::move(elements));
  if (option == "inv") {
    matrix.Transpose();
  } else if (option != "reg") {
    std::cerr << "Error! Unknown option in rotate!"
              << " Options are 'reg' for regular or 'inv' for inverse rotation."
              << " Exiting!" << std::endl;
    std::exit(42);
  }
  coordinates = matrix * coordinates;
}

void VectorTransform::Print() {
  std::cout << std::endl;
  std::cout << "Vector coordinates:" << std::endl;
  for (double value : coordinates) std::cout << std::setw(3) << std::setprecision(3) << value << "   ";
  std::cout << std::endl;
}
