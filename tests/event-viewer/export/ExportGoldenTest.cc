// A hand-made event holding every kind of record, exported against the test
// module tree (tests/data/export/tree) and the test geometry file, compared
// byte for byte with tests/data/export/full_event.heprep.
#include <cmath>

#include "event-viewer/EVHepRepExporter.hh"
#include "tests/event-viewer/export/ExportFixture.hh"

namespace EventViewer {
namespace testing {
namespace {

class ExportGoldenTest : public ExportFixture {};

TEST_F(ExportGoldenTest, WholeEventEqualsExpectedFile) {
  UseTestGeometry();
  SetEnv("EV_DEST_DIR", folder);
  EVHepRepExporter exporter(GoldenEvent());
  const Captured captured = Capture([&] { exporter.Export(0); });
  EXPECT_EQ(captured.out, "");
  EXPECT_EQ(captured.err, "");

  const std::string output = Path("DROVEvent_512_40_7.heprep");
  ASSERT_TRUE(FileExists(output));
  EXPECT_EQ(ReadFile(output), ReadFile(TestDataFolder() + "/full_event.heprep"));
  EXPECT_FALSE(FileExists(Path("data.heprep")));
  ExpectValidHepRep(output);
}

// The helix lines of the expected file were written by the exporter. Their
// number and their end points are checked here against the helix formula and
// the test tree's placement, worked out by hand:
// upstream: L = 300 mm so a 1 mm step; T = (100, 200, 1000) + Rz(30)(0, 0, 10);
// downstream: the upstream L again (not its own 600); T = (-150, 250, 3000) +
// Ry(180)(5, 0, 0) = (-155, 250, 3000), and Ry(180) maps (x, y, z) to (-x, y, -z).
TEST_F(ExportGoldenTest, HelicesFollowTheTrackerPlacement) {
  const std::string expected = ReadFile(TestDataFolder() + "/full_event.heprep");
  const double c30 = std::sqrt(3.0) / 2, s30 = 0.5;
  auto upstream = [&](double z) {
    const double phi = (0.2 * z + 0.5) / 80;
    const double x = 10 + 80 * std::cos(phi), y = -5 + 80 * std::sin(phi);
    return Point{100 + c30 * x - s30 * y, 200 + s30 * x + c30 * y, 1010 + z};
  };
  auto downstream = [&](double z) {
    const double phi = (-0.1 * z + 1.0) / 50;
    return Point{-155 - (20 + 50 * std::cos(phi)), 250 + 15 + 50 * std::sin(phi), 3000 - z};
  };
  struct Case {
    const char* type;
    size_t samples;  // reference z 290 (285) up to L = 300 in steps of 1
    Point first, last;
  } const cases[] = {
      {"TKUHelicalTrackTest", 10, upstream(291), upstream(300)},
      {"TKDHelicalTrackTest", 15, downstream(286), downstream(300)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const std::vector<Point> points = PointsOfType(expected, c.type);
    ASSERT_EQ(points.size(), c.samples);
    for (const auto& [written, worked] : {std::pair(points.front(), c.first), std::pair(points.back(), c.last)}) {
      // Six significant digits are written.
      EXPECT_NEAR(written.x, worked.x, 1e-5 * std::fabs(worked.x));
      EXPECT_NEAR(written.y, worked.y, 1e-5 * std::fabs(worked.y));
      EXPECT_NEAR(written.z, worked.z, 1e-5 * std::fabs(worked.z));
    }
  }
}

}  // namespace
}  // namespace testing
}  // namespace EventViewer
