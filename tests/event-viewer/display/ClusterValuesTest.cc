// Pairing of space points with cluster values: by position, plane by plane.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "event-viewer/ClusterValues.hh"

namespace EventViewer {
namespace {

using ClusterInfo = std::vector<std::vector<std::vector<double>>>;

// "name=value" of every value space point i carries, in order.
std::vector<std::string> Shown(const ClusterInfo& clusters, std::size_t i) {
  std::vector<std::string> shown;
  for (const ClusterValue& cluster : ClusterValues(clusters, i)) {
    shown.push_back(std::string(cluster.attribute->name) + "=" + std::to_string(static_cast<int>(cluster.value)));
  }
  return shown;
}

TEST(ClusterValuesTest, PairsByPositionPlaneByPlane) {
  // Planes 0 and 2 hold four clusters, plane 1 two.
  const ClusterInfo clusters = {
      {{10, 11, 12, 13}, {-10, -11, -12, -13}}, {{20, 21}, {-20, -21}}, {{30, 31, 32, 33}, {-30, -31, -32, -33}}};
  struct Case {
    std::size_t i;
    std::vector<std::string> shown;
  } const cases[] = {
      {0, {"alpha P0=10", "z P0=-10", "alpha P1=20", "z P1=-20", "alpha P2=30", "z P2=-30"}},
      {1, {"alpha P0=11", "z P0=-11", "alpha P1=21", "z P1=-21", "alpha P2=31", "z P2=-31"}},
      {3, {"alpha P0=13", "z P0=-13", "alpha P2=33", "z P2=-33"}},
      {4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.i);
    EXPECT_EQ(Shown(clusters, c.i), c.shown);
  }
}

TEST(ClusterValuesTest, MissingListsShowWhatIsThere) {
  // A plane with alphas but fewer z values, a plane with no lists, and no third plane.
  const ClusterInfo clusters = {{{10, 11}, {-10}}, {}};
  EXPECT_EQ(Shown(clusters, 0), (std::vector<std::string>{"alpha P0=10", "z P0=-10"}));
  EXPECT_EQ(Shown(clusters, 1), (std::vector<std::string>{"alpha P0=11"}));
  EXPECT_TRUE(Shown(ClusterInfo{}, 0).empty());
}

}  // namespace
}  // namespace EventViewer
