#pragma once

#include "TVector3.h"

namespace VANT {

// Positions in millimetres, momenta in the framework's momentum unit.
class ThreeVector : public TVector3 {
 public:
  using TVector3::TVector3;
  ThreeVector() = default;
  ThreeVector(const TVector3& v) : TVector3(v) {}  // NOLINT: implicit on purpose, as ROOT's
};

}  // namespace VANT
