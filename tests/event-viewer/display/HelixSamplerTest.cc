// Helix sampling in the global frame: placement from the module tree, the
// sampling rule, and the ways a sampling ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "event-viewer/EVEvent.hh"
#include "event-viewer/HelixSampler.hh"

namespace EventViewer {
namespace {

using Point = std::array<double, 3>;

// A module tree read from text, in a folder of its own that is removed afterwards.
class TreeFile {
 public:
  explicit TreeFile(const std::string& text) {
    std::string pattern = (std::filesystem::temp_directory_path() / "helix-XXXXXX").string();
    if (mkdtemp(&pattern[0]) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    folder = pattern;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before DrovModule reads it.
    std::ofstream(folder + "/ParentGeometryFile.dat") << text;
    root = std::make_unique<DrovModule>(folder + "/ParentGeometryFile.dat");
  }
  ~TreeFile() { std::filesystem::remove_all(folder); }
  const DrovModule& Root() const { return *root; }

 private:
  std::string folder;
  // A pointer, because the tree can't be built until the constructor's body has written its file.
  std::unique_ptr<DrovModule> root;
};

// Turned and moved trackers, so that a wrong rotation, translation or order shows.
const char kPlacedTree[] =
    "Module Tracker0.dat { Position 0 0 15109 mm Rotation 0 180 0 degree Dimensions 350 900 350 mm\n"
    "  Module Station1 { Position 5 -3 1200 mm } }\n"
    "Module Tracker1.dat { Position 0 0 18804 mm Rotation 0 0 90 degree Dimensions 350 1200 350 mm\n"
    "  Module Station1 { Position 2 1 0 mm } }\n";

const std::vector<double> kHelix = {10, -5, 80, 0.2, 0.5, 0, 0, 0};

// Copies the points into arrays so that the tests can index a coordinate. They are returned
// whatever the outcome, which a caller sees if it passes a pointer.
std::vector<Point> Samples(const HelixSampler& helices, Tracker tracker, const std::vector<double>& p,
                           HelixSampler::Outcome* outcome = nullptr) {
  std::vector<Point> points;
  HelixSamples samples;
  const HelixSampler::Outcome result = helices.Sample(tracker, p, samples);
  for (const HelixPoint& s : samples) points.push_back({s.x, s.y, s.z});
  if (outcome) *outcome = result;
  return points;
}

// Recomputes three of the 300 samples for each tracker. The rotation is the tracker module's own,
// while the translation is the global position of its first daughter. Station1 sits off its
// tracker's origin by (5, -3, 1200) or (2, 1, 0), so taking the tracker's position instead would
// show.
TEST(HelixSamplerTest, SamplesAreRotatedThenMovedToTheFirstDaughter) {
  const TreeFile tree(kPlacedTree);
  const HelixSampler helices(tree.Root());
  EXPECT_EQ(helices.Step(), 3);
  for (Tracker tracker : {Tracker::upstream, Tracker::downstream}) {
    SCOPED_TRACE(HelixSampler::ModuleName(tracker));
    const DrovModule* module = tree.Root().findModulesByName(HelixSampler::ModuleName(tracker)).front();
    const std::vector<double> r = module->globalRotation();
    const VANT::ThreeVector t = module->daughter(0)->globalPosition();
    HelixSampler::Outcome outcome;
    const std::vector<Point> points = Samples(helices, tracker, kHelix, &outcome);
    EXPECT_EQ(outcome, HelixSampler::Outcome::complete);
    // The downstream helix too is sampled up to the upstream L of 900 mm.
    ASSERT_EQ(points.size(), 300u);
    // First, middle and last sample: k = 0, 149 and 299 stand at z = 3, 450 and 900. At k = 149
    // phi is (0.2 * 450 + 0.5) / 80 = 1.13125.
    for (std::size_t k : {std::size_t{0}, std::size_t{149}, std::size_t{299}}) {
      const double z = 3.0 * static_cast<double>(k + 1);
      const double phi = (0.2 * z + 0.5) / 80;
      const double local[3] = {10 + 80 * std::cos(phi), -5 + 80 * std::sin(phi), z};
      const double moved[3] = {t.x(), t.y(), t.z()};
      for (int i = 0; i < 3; ++i) {
        // The rotation is stored row by row: coordinate i uses elements 3i to 3i + 2, so z takes
        // r[6], r[7] and r[8]. The translation is added afterwards and is not rotated itself.
        const double expected = r[3 * i] * local[0] + r[3 * i + 1] * local[1] + r[3 * i + 2] * local[2] + moved[i];
        EXPECT_NEAR(points[k][i], expected, 1e-9) << "sample " << k << ", coordinate " << i;
      }
    }
  }
}

// No samples need not mean a failure: parameters without data and a NaN reference z both end as
// complete with 0 samples. From -1e9 it would take over 300 million steps of 3 to reach L 900, so
// the cap of 3000 samples ends that case. L 299 gives no step, as 299 / 300 is below 1, where 900
// / 300 gives 3.
TEST(HelixSamplerTest, WaysASamplingEnds) {
  using Outcome = HelixSampler::Outcome;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::string noDaughter = "Module Tracker0.dat { Dimensions 350 900 350 mm }\n";
  const std::string placed = "Module Tracker0.dat { Dimensions 350 900 350 mm Module S { } }\n";
  struct Case {
    const char* name;
    std::string tree;
    std::vector<double> p;
    Outcome outcome;
    std::size_t samples;
    HelixSampler::Placement placement;
  } const cases[] = {
      {"no helical track", placed, std::vector<double>(8, kNoData), Outcome::complete, 0,
       HelixSampler::Placement::placed},
      {"reference z NaN",
       placed,
       {10, -5, 80, 0.2, 0.5, 0, 0, nan},
       Outcome::complete,
       0,
       HelixSampler::Placement::placed},
      {"far below the tracker",
       placed,
       {10, -5, 80, 0.2, 0.5, 0, 0, -1e9},
       Outcome::capped,
       3000,
       HelixSampler::Placement::placed},
      {"seven parameters",
       placed,
       {10, -5, 80, 0.2, 0.5, 0, 0},
       Outcome::tooFewParameters,
       0,
       HelixSampler::Placement::placed},
      {"no module", "Module Other.dat { Dimensions 350 900 350 mm Module S { } }\n", kHelix, Outcome::notPlaced, 0,
       HelixSampler::Placement::noModule},
      {"no daughter", noDaughter, kHelix, Outcome::notPlaced, 0, HelixSampler::Placement::noDaughter},
      {"L below 300", "Module Tracker0.dat { Dimensions 350 299 350 mm Module S { } }\n", kHelix, Outcome::noStep, 0,
       HelixSampler::Placement::placed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TreeFile tree(c.tree);
    const HelixSampler helices(tree.Root());
    EXPECT_EQ(helices.PlacementOf(Tracker::upstream), c.placement);
    HelixSampler::Outcome outcome;
    // Samples sets outcome, so it has to run before the comparison that follows.
    EXPECT_EQ(Samples(helices, Tracker::upstream, c.p, &outcome).size(), c.samples);
    EXPECT_EQ(outcome, c.outcome);
  }
}

TEST(HelixSamplerTest, ModulesAndLengthComeFromTheTree) {
  const TreeFile tree(kPlacedTree);
  const HelixSampler helices(tree.Root());
  ASSERT_EQ(helices.Modules(Tracker::upstream).size(), 1u);
  EXPECT_EQ(helices.Modules(Tracker::upstream).front()->name(), "ParentGeometryFile.dat/Tracker0.dat");
  EXPECT_EQ(helices.Modules(Tracker::downstream).front()->name(), "ParentGeometryFile.dat/Tracker1.dat");
  // L comes from Tracker0, whose middle dimension is 900, not from the 1200 of Tracker1.
  EXPECT_EQ(helices.Length(), 900);
  EXPECT_TRUE(helices.CanSample());

  const TreeFile empty("");
  const HelixSampler none(empty.Root());
  EXPECT_TRUE(none.Modules(Tracker::upstream).empty());
  // NaN equals nothing, itself included, so a missing length has to be tested with isnan.
  EXPECT_TRUE(std::isnan(none.Length()));
  EXPECT_FALSE(none.CanSample());
}

}  // namespace
}  // namespace EventViewer
