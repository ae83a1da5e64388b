#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "event-viewer/DisplayStyle.hh"

namespace EventViewer {

// One cluster value that a space point carries, with its definition.
struct ClusterValue {
  const AttributeDefinition* attribute;  // not owned: one of the display's definitions
  double value;
};

// The cluster values of space point i of a tracker, in the order they are
// shown: for each plane that has an i-th cluster, its alpha and then its z.
// Space points and clusters are paired by position alone.
class ClusterValues {
 public:
  // clusters: a tracker's cluster info, [plane][0: alphas, 1: z values].
  ClusterValues(const std::vector<std::vector<std::vector<double>>>& clusters, std::size_t i);

  const ClusterValue* begin() const { return values.data(); }
  const ClusterValue* end() const { return values.data() + count; }

 private:
  std::array<ClusterValue, 6> values{};  // two per plane at most
  std::size_t count = 0;
};

}  // namespace EventViewer
