// The detector's outline as the pictures draw it: a part per type with
// primitives, with its points and the line colour the enclosing instance gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "event-forms/DetectorOutline.hh"
#include "event-forms/FormError.hh"
#include "tests/support/ExportSandbox.hh"
#include "tests/support/TemporaryFolder.hh"

namespace EventForms {
namespace {

TEST(DetectorOutline, TheBundledGeometryGivesEachStationAndTrackerInItsColour) {
  const auto parts = ReadDetectorOutline(testsupport::ExportSandbox::Bundled("DetectorGeometry.heprep"));
  struct Case {
    const char* name;
    int red, green, blue;
    // The lowest and highest z over the part's points, not the ends of a single primitive. TOF0,
    // for one, must span 4975 to 5025, which is 50 mm about z = 5000.
    double zMin, zMax;  // mm
  } const cases[] = {
      {"TOF0", 0, 128, 255, 4975, 5025},
      {"TOF1", 0, 128, 255, 12475, 12525},
      {"Tracker0", 128, 128, 128, 13908, 15109},
      {"Tracker1", 128, 128, 128, 18804, 20005},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto part = std::find_if(parts.begin(), parts.end(), [&](const DetectorPart& p) { return p.name == c.name; });
    // An ASSERT, because the lines below dereference part: a name that is not found has to end the
    // test here.
    ASSERT_NE(part, parts.end());
    EXPECT_EQ(part->red, c.red);
    EXPECT_EQ(part->green, c.green);
    EXPECT_EQ(part->blue, c.blue);
    ASSERT_FALSE(part->points.empty());
    // Both extremes start from the first point, which is why an empty list stops the test just
    // above.
    double zMin = part->points[0].z, zMax = zMin;
    for (const auto& p : part->points) {
      zMin = std::min(zMin, p.z);
      zMax = std::max(zMax, p.z);
    }
    EXPECT_DOUBLE_EQ(zMin, c.zMin);
    EXPECT_DOUBLE_EQ(zMax, c.zMax);
  }
  EXPECT_EQ(std::count_if(parts.begin(), parts.end(), [](const DetectorPart& p) { return p.name == "TOF"; }), 0)
      << "a type of types alone is no part";
}

TEST(DetectorOutline, APartWithoutColourIsGreyAndAFileOfNoXmlIsAFormError) {
  const testsupport::TemporaryFolder folder;
  // The Magnet type holds one instance, one primitive and one point, and names no colour, so the
  // 128 expected below has to come from the reader itself.
  const auto parts = ReadDetectorOutline(folder.Write(
      "plain.heprep",
      "<?xml version=\"1.0\"?>\n<heprep:heprep xmlns:heprep=\"http://www.freehep.org/HepRep\">"
      "<heprep:type name=\"Magnet\"><heprep:instance><heprep:primitive><heprep:point x=\"1\" y=\"2\" z=\"3\"/>"
      "</heprep:primitive></heprep:instance></heprep:type>\n</heprep:heprep>\n"));
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].name, "Magnet");
  ASSERT_EQ(parts[0].points.size(), 1u);
  EXPECT_DOUBLE_EQ(parts[0].points[0].y, 2.0);
  EXPECT_EQ(parts[0].red, 128);
  EXPECT_EQ(parts[0].blue, 128);

  // Text that does not parse and a path with no file behind it must raise the same exception type.
  // Write makes its file and hands back the path, while the / operator here only names one.
  EXPECT_THROW(ReadDetectorOutline(folder.Write("notes.heprep", "not XML at all\n")), FormError);
  EXPECT_THROW(ReadDetectorOutline(folder / "missing.heprep"), FormError);
}

}  // namespace
}  // namespace EventForms
