#pragma once

#include <string>
#include <vector>

namespace EventForms {

// The parts of a detector-geometry HepRep file, as a picture outlines them:
// every type whose instances hold primitives is one part, with all the points
// of its primitives (mm, global frame) and the line colour it is drawn in.
struct DetectorPart {
  std::string name;                        // the HepRep type's name
  int red = 128, green = 128, blue = 128;  // its LineColor, 0 to 255; grey when none is given
  struct Point {
    double x, y, z;
  };
  std::vector<Point> points;
};

// Reads the parts of the geometry file at path, in file order. Throws
// FormError when it cannot be read or is no XML; nothing is fetched from the
// network and no entity is expanded.
std::vector<DetectorPart> ReadDetectorOutline(const std::string& path);

}  // namespace EventForms
