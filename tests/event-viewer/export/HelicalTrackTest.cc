// Sampling of the helical tracks: counts, end points, the placement's faults
// and corrupt tracks that must neither hang nor flood the disk.
#include <algorithm>
#include <cmath>
#include <limits>

#include "event-viewer/EVHepRepExporter.hh"
#include "tests/event-viewer/export/ExportFixture.hh"

namespace EventViewer {
namespace testing {
namespace {

// Trackers unturned at the origin, so that written points are the local samples.
std::string Tree(double upstreamLength, double downstreamLength) {
  return "Module Tracker0.dat { Dimensions 350 " + std::to_string(upstreamLength) +
         " 350 mm Module Station1 { Position 0 0 0 mm } }\n"
         "Module Tracker1.dat { Dimensions 350 " +
         std::to_string(downstreamLength) + " 350 mm Module Station1 { Position 0 0 0 mm } }\n";
}

const std::vector<double> kAbsent(8, kNoData);

std::vector<double> Helix(double referenceZ, double radius = 80) {
  return {10, -5, radius, 0.2, 0.5, 0, 0, referenceZ};
}

std::string EmptyHelix(const std::string& type) {
  return "      <heprep:type version=\"null\" name=\"" + type +
         "\">\n"
         "        <heprep:instance>\n"
         "          <heprep:primitive>\n"
         "          </heprep:primitive>\n"
         "        </heprep:instance>\n"
         "      </heprep:type>\n";
}

class HelicalTrackTest : public ExportFixture {
 protected:
  struct Exported {
    Captured printed;
    std::string file;
  };

  // An event of the two helices alone, placed by the module tree given.
  Exported ExportHelices(const std::string& tree, const std::vector<double>& upstream,
                         const std::vector<double>& downstream) {
    SetEnv("EV_GEOM_HOME", folder);
    SetEnv("EV_DETGEOM_FILE", TestDataFolder() + "/geometry.heprep");
    SetEnv("EV_DEST_DIR", folder);
    WriteFile("ParentGeometryFile.dat", tree);
    EVEvent event = EmptyEvent(5, 10, 0);
    event.tkuHelicalTrack = upstream;
    event.tkdHelicalTrack = downstream;
    EVHepRepExporter exporter(event);
    const Captured printed = Capture([&] { exporter.Export(0); });
    return {printed, ReadFile(Path("DROVEvent_5_10_0.heprep"))};
  }
};

TEST_F(HelicalTrackTest, SampleCountsAndEnds) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::string tree;
    std::vector<double> upstream, downstream;
    size_t upstreamSamples, downstreamSamples;
    double firstZ, lastZ;  // of the upstream samples
    const char* warning;   // a text of the one warning line, or null for none
  } const cases[] = {
      {"L 900", Tree(900, 900), Helix(0), kAbsent, 300, 0, 3, 900, nullptr},
      {"L 950: last sample beyond L", Tree(950, 950), Helix(0), kAbsent, 317, 0, 3, 951, nullptr},
      {"reference z at L", Tree(900, 900), Helix(900), Helix(900), 0, 0, 0, 0, nullptr},
      {"reference z above L", Tree(900, 900), Helix(1000), kAbsent, 0, 0, 0, 0, nullptr},
      {"reset record", Tree(900, 900), kAbsent, kAbsent, 0, 0, 0, 0, nullptr},
      {"downstream takes the upstream L", Tree(900, 3000), kAbsent, Helix(0), 0, 300, 0, 0, nullptr},
      {"non-integral step", Tree(1201, 1201), Helix(0), Helix(0), 301, 301, 4, 1204, nullptr},
      {"L below 300: step 0", Tree(299, 900), Helix(0), Helix(0), 0, 0, 0, 0, "sampling step"},
      {"no downstream module",
       "Module Tracker0.dat { Dimensions 350 900 350 mm Module Station1 { Position 0 0 0 mm } }\n", Helix(0), Helix(0),
       300, 0, 3, 900, "ParentGeometryFile.dat/Tracker1.dat"},
      {"upstream module without daughters",
       "Module Tracker0.dat { Dimensions 350 900 350 mm }\n"
       "Module Tracker1.dat { Module Station1 { Position 0 0 0 mm } }\n",
       Helix(0), Helix(0), 0, 300, 0, 0, "ParentGeometryFile.dat/Tracker0.dat"},
      // At most ten times L over the step: 10 * 900 / 3.
      {"reference z far below", Tree(900, 900), Helix(-1e9), kAbsent, 3000, 0, -1e9 + 3, -1e9 + 9000, "3000 samples"},
      {"reference z where the step is lost", Tree(900, 900), Helix(-1e20), kAbsent, 3000, 0, -1e20, -1e20,
       "3000 samples"},
      // Ten times an L this large is no number: the bound must not be lost with it.
      {"reference z -INF below a huge L", Tree(1e308, 900), Helix(-inf, inf), Helix(1e308), 3000, 0, 0, 0,
       "3000 samples"},
      {"radius 0", Tree(900, 900), Helix(0, 0), kAbsent, 300, 0, 3, 900, nullptr},
      {"radius NaN", Tree(900, 900), Helix(0, std::nan("")), kAbsent, 300, 0, 3, 900, nullptr},
      {"radius infinite", Tree(900, 900), Helix(0, inf), kAbsent, 300, 0, 3, 900, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [captured, output] = ExportHelices(c.tree, c.upstream, c.downstream);
    if (c.warning) {
      EXPECT_EQ(captured.err.rfind("WARNING: ", 0), 0u) << captured.err;
      EXPECT_NE(captured.err.find(c.warning), std::string::npos) << captured.err;
      EXPECT_EQ(Lines(captured.err).size(), 1u) << captured.err;
    } else {
      EXPECT_EQ(captured.err, "");
    }

    const std::vector<Point> upstream = PointsOfType(output, "TKUHelicalTrackTest");
    EXPECT_EQ(upstream.size(), c.upstreamSamples);
    EXPECT_EQ(PointsOfType(output, "TKDHelicalTrackTest").size(), c.downstreamSamples);
    if (c.upstreamSamples == 0) {
      EXPECT_NE(output.find(EmptyHelix("TKUHelicalTrackTest")), std::string::npos);
    }
    if (c.downstreamSamples == 0) {
      EXPECT_NE(output.find(EmptyHelix("TKDHelicalTrackTest")), std::string::npos);
    }
    const double radius = c.upstream[2];
    if (!upstream.empty() && std::isfinite(radius) && radius != 0) {
      // Six significant digits are written.
      EXPECT_NEAR(upstream.front().z, c.firstZ, 1e-5 * std::fabs(c.firstZ));
      EXPECT_NEAR(upstream.back().z, c.lastZ, 1e-5 * std::fabs(c.lastZ));
      const double phi = (0.2 * c.firstZ + 0.5) * (1 / radius);
      EXPECT_NEAR(upstream.front().x, 10 + radius * std::cos(phi), 1e-4);
      EXPECT_NEAR(upstream.front().y, -5 + radius * std::sin(phi), 1e-4);
    } else if (!upstream.empty()) {
      // Whatever the formula gives: no finite x once the radius is 0 or not finite.
      EXPECT_FALSE(std::isfinite(upstream.front().x));
    }
    ExpectValidHepRep(Path("DROVEvent_5_10_0.heprep"));
  }
}

// Where a tracker's helix lands: its samples turned by rotation (row by row),
// then shifted by translation (mm).
struct Placement {
  double rotation[3][3];
  double translation[3];
};

Point Placed(const Placement& placement, const std::vector<double>& p, double z) {
  const double phi = (p[3] * z + p[4]) / p[2];
  const double local[3] = {p[0] + p[2] * std::cos(phi), p[1] + p[2] * std::sin(phi), z};
  double global[3];
  for (int i = 0; i < 3; ++i) {
    const double* row = placement.rotation[i];
    global[i] = row[0] * local[0] + row[1] * local[1] + row[2] * local[2] + placement.translation[i];
  }
  return {global[0], global[1], global[2]};
}

void ExpectNear(const Point& written, const Point& worked) {
  // Six significant digits are written; near zero the rounding of the turn counts.
  const auto bound = [](double v) { return 1e-5 * std::max(1.0, std::fabs(v)); };
  EXPECT_NEAR(written.x, worked.x, bound(worked.x));
  EXPECT_NEAR(written.y, worked.y, bound(worked.y));
  EXPECT_NEAR(written.z, worked.z, bound(worked.z));
}

// The helix is placed by the first module of the tracker's name: turned by that
// module's own rotation, shifted to its first daughter, over its y dimension.
TEST_F(HelicalTrackTest, PlacementComesFromTheFirstModuleOfTheName) {
  const Placement unturned{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}};
  const std::string plainDownstream =
      "Module Tracker1.dat { Dimensions 350 900 350 mm Module Station1 { Position 0 0 0 mm } }\n";
  struct Case {
    const char* name;
    std::string tree;
    Placement upstream, downstream;
    size_t samples;  // of each helix, from z = 3 in steps of 3
  } const cases[] = {
      // The daughter's own turn (about x) must not turn the helix.
      {"daughter turned on its own",
       "Module Tracker0.dat { Rotation 0 0 90 degree Dimensions 350 900 350 mm\n"
       "  Module Station1 { Position 0 0 10 mm Rotation 90 0 0 degree } }\n" +
           plainDownstream,
       {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 0, 10}},
       unturned,
       300},
      // The later namesakes are turned, elsewhere, and of another length.
      {"two modules of each name",
       "Module Tracker0.dat { Dimensions 350 900 350 mm Module Station1 { Position 1 2 3 mm } }\n"
       "Module Tracker0.dat { Position 500 0 0 mm Rotation 0 0 90 degree Dimensions 350 600 350 mm\n"
       "  Module Station1 { Position 0 0 0 mm } }\n"
       "Module Tracker1.dat { Position 0 0 2000 mm Dimensions 350 900 350 mm\n"
       "  Module Station1 { Position 0 0 5 mm } }\n"
       "Module Tracker1.dat { Position -700 0 0 mm Rotation 0 180 0 degree Dimensions 350 900 350 mm\n"
       "  Module Station1 { Position 0 0 0 mm } }\n",
       {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 2, 3}},
       {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 2005}},
       300},
  };
  const std::vector<double> upstreamHelix = Helix(0);
  const std::vector<double> downstreamHelix = {20, 15, 50, -0.1, 1.0, 0, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [captured, output] = ExportHelices(c.tree, upstreamHelix, downstreamHelix);
    EXPECT_EQ(captured.err, "");

    const struct {
      const char* type;
      const std::vector<double>& helix;
      const Placement& placement;
    } helices[] = {{"TKUHelicalTrackTest", upstreamHelix, c.upstream},
                   {"TKDHelicalTrackTest", downstreamHelix, c.downstream}};
    for (const auto& h : helices) {
      SCOPED_TRACE(h.type);
      const std::vector<Point> points = PointsOfType(output, h.type);
      ASSERT_EQ(points.size(), c.samples);
      ExpectNear(points.front(), Placed(h.placement, h.helix, 3));
      ExpectNear(points.back(), Placed(h.placement, h.helix, 3.0 * c.samples));
    }
  }
}

}  // namespace
}  // namespace testing
}  // namespace EventViewer
