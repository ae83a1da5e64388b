#pragma once

#include <utility>

#include "DataStructure/TOFEventSpacePoint.hh"

namespace VANT {

// The time-of-flight data of one reconstructed event.
class TOFEvent {
 public:
  virtual ~TOFEvent() = default;

  const TOFEventSpacePoint& GetTOFEventSpacePoint() const { return _space_points; }
  void SetTOFEventSpacePoint(TOFEventSpacePoint points) { _space_points = std::move(points); }

 private:
  TOFEventSpacePoint _space_points;
};

}  // namespace VANT
