/*
 * Holds an event's space points as three independent lists, empty until set, each replaced whole
 * by its setter.
 */
#pragma once

#include <utility>

#include "DataStructure/TOFSpacePoint.hh"

namespace VANT {

// The space points of the three TOF stations of one event.
class TOFEventSpacePoint {
 public:
  // The getters return references into this object, so they must not outlive it.
  const TOFSpacePointArray& GetTOF0SpacePointArray() const { return _tof0; }
  const TOFSpacePointArray& GetTOF1SpacePointArray() const { return _tof1; }
  const TOFSpacePointArray& GetTOF2SpacePointArray() const { return _tof2; }
  // Taken by value and moved in, so a temporary list is not copied.
  void SetTOF0SpacePointArray(TOFSpacePointArray points) { _tof0 = std::move(points); }
  void SetTOF1SpacePointArray(TOFSpacePointArray points) { _tof1 = std::move(points); }
  void SetTOF2SpacePointArray(TOFSpacePointArray points) { _tof2 = std::move(points); }

 private:
  TOFSpacePointArray _tof0;
  TOFSpacePointArray _tof1;
  TOFSpacePointArray _tof2;
};

}  // namespace VANT
