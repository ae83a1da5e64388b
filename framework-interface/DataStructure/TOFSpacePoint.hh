/*
 * Holds one point as three independent coordinates, starting at the origin. It is a plain value,
 * so the array type below stores the points themselves and copying an array copies its points.
 */
#pragma once

#include <vector>

namespace VANT {

// One reconstructed time-of-flight space point; global position in mm.
class TOFSpacePoint {
 public:
  double GetGlobalPosX() const { return _global_pos_x; }
  double GetGlobalPosY() const { return _global_pos_y; }
  double GetGlobalPosZ() const { return _global_pos_z; }
  void SetGlobalPosX(double x) { _global_pos_x = x; }
  void SetGlobalPosY(double y) { _global_pos_y = y; }
  void SetGlobalPosZ(double z) { _global_pos_z = z; }

 private:
  double _global_pos_x = 0.0;
  double _global_pos_y = 0.0;
  double _global_pos_z = 0.0;
};

using TOFSpacePointArray = std::vector<TOFSpacePoint>;

}  // namespace VANT
