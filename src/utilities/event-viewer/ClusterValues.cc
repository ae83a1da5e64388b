/*
 * Flattens a tracker's nested cluster lists into the labelled values of one space point.
 */
#include "event-viewer/ClusterValues.hh"

#include <algorithm>

namespace EventViewer {

ClusterValues::ClusterValues(const std::vector<std::vector<std::vector<double>>>& clusters, std::size_t i) {
  // Further planes would have no definition and no room in values.
  const std::size_t planes = std::min<std::size_t>(clusters.size(), 3);
  for (std::size_t p = 0; p < planes; ++p) {
    const std::vector<std::vector<double>>& plane = clusters[p];
    // A plane skipped here leaves no gap: the next value takes its slot.
    if (plane.empty() || i >= plane[0].size()) continue;
    values[count++] = {&display::kClusterAlpha[p], plane[0][i]};
    if (plane.size() > 1 && i < plane[1].size()) values[count++] = {&display::kClusterZ[p], plane[1][i]};
  }
}

}  // namespace EventViewer
