// The quick-look picture: where each coordinate of a point is drawn in each
// view, and the detector's outline as the hull of each part in both views.
// The expected page positions are worked out by hand from the frames' rule:
// the outline's range, padded by a twentieth (at least 500 mm either side of
// its middle), the side view 760 x 440 px at (20, 56) with a scale of its own
// in each direction, the beam view 380 x 440 px at (800, 56) with one scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "event-forms/EventPicture.hh"

namespace EventForms {
namespace {

using EventViewer::EVEvent;
using PagePoint = std::pair<double, double>;

// A box of 160 x 200 x 1000 mm: x from -100 to 60 (off the axis, so that a
// mirrored view shows), y from -100 to 100, z from 0 to 1000.
std::vector<DetectorPart> BoxOutline() {
  DetectorPart box;
  box.name = "Box";
  box.red = 10;
  box.green = 20;
  box.blue = 30;
  for (double x : {-100.0, 60.0})
    for (double y : {-100.0, 100.0})
      for (double z : {0.0, 1000.0}) box.points.push_back({x, y, z});
  return {box};
}

// What the picture draws inside one view's clipping group.
std::string View(const std::string& svg, const std::string& id) {
  const std::string start = "<g clip-path=\"url(#" + id + ")\">\n";
  const std::size_t begin = svg.find(start);
  if (begin == std::string::npos) return "";
  const std::size_t end = svg.find("</g>", begin);
  return svg.substr(begin + start.size(), end - begin - start.size());
}

// The centres of the TOF boxes of a view, in page pixels.
std::vector<PagePoint> TofCentres(const std::string& view) {
  static const std::regex box(R"re(<rect x="([-0-9.]+)" y="([-0-9.]+)" width="10.0" height="10.0" fill="#00ffff"/>)re");
  std::vector<PagePoint> centres;
  for (auto it = std::sregex_iterator(view.begin(), view.end(), box); it != std::sregex_iterator(); ++it) {
    centres.emplace_back(std::stod((*it)[1]) + 5, std::stod((*it)[2]) + 5);
  }
  return centres;
}

struct Polygon {
  std::set<std::string> points;  // "u,v" as written
  std::string colour;
};

std::vector<Polygon> Polygons(const std::string& view) {
  static const std::regex polygon(
      R"re(<polygon points="([^"]*)" fill="(rgb\([0-9,]+\))" fill-opacity="0.08" stroke="(rgb\([0-9,]+\))")re");
  std::vector<Polygon> polygons;
  for (auto it = std::sregex_iterator(view.begin(), view.end(), polygon); it != std::sregex_iterator(); ++it) {
    Polygon p;
    const std::string points = (*it)[1];
    std::size_t at = 0;
    while (at < points.size()) {
      const std::size_t space = std::min(points.find(' ', at), points.size());
      p.points.insert(points.substr(at, space - at));
      at = space + 1;
    }
    p.colour = (*it)[2];
    EXPECT_EQ((*it)[2], (*it)[3]) << "fill and stroke in the part's colour";
    polygons.push_back(p);
  }
  return polygons;
}

TEST(EventPictureTest, TheOutlineIsEachPartsHullInBothViews) {
  const EventPicture picture(BoxOutline());
  EVEvent event;
  event.Reset();
  const std::string svg = picture.Svg({event, {}, {}});
  struct Case {
    const char* view;
    std::set<std::string> corners;
  } const cases[] = {
      // z across (-25 to 1025 mm over 760 px), y up (-500 to 500 mm over 440 px).
      {"side", {"38.1,320.0", "761.9,320.0", "761.9,232.0", "38.1,232.0"}},
      // x across (-520 to 480 mm), y up, 0.38 px per mm both ways, centred.
      {"beam", {"959.6,314.0", "1020.4,314.0", "1020.4,238.0", "959.6,238.0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    const std::vector<Polygon> polygons = Polygons(View(svg, c.view));
    ASSERT_EQ(polygons.size(), 1u) << "one polygon for the one part";
    EXPECT_EQ(polygons[0].points, c.corners);
    EXPECT_EQ(polygons[0].colour, "rgb(10,20,30)");
  }
  // The same outline for every event: a second picture draws it alike.
  EVEvent other = event;
  other.tofPoints[1].SetXYZ(5000, 5000, 90000);
  EXPECT_EQ(Polygons(View(picture.Svg({other, {}, {}}), "side"))[0].points, cases[0].corners);
}

TEST(EventPictureTest, EachCoordinateIsDrawnWhereItsViewShowsIt) {
  const EventPicture picture(BoxOutline());
  struct Case {
    const char* name;
    double x, y, z;
    PagePoint side, beam;
  } const cases[] = {
      {"reference point", 50, 80, 900, {689.52, 240.8}, {1016.6, 245.6}},
      {"x to the left of it: only the beam view moves, to the left", -50, 80, 900, {689.52, 240.8}, {978.6, 245.6}},
      {"y below it: both views move down", 50, -80, 900, {689.52, 311.2}, {1016.6, 306.4}},
      {"z upstream of it: only the side view moves, to the left", 50, 80, 100, {110.48, 240.8}, {1016.6, 245.6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EVEvent event;
    event.Reset();
    event.tofPoints[0].SetXYZ(c.x, c.y, c.z);
    const std::string svg = picture.Svg({event, {}, {}});
    const std::vector<PagePoint> side = TofCentres(View(svg, "side"));
    const std::vector<PagePoint> beam = TofCentres(View(svg, "beam"));
    ASSERT_EQ(side.size(), 1u);
    ASSERT_EQ(beam.size(), 1u);
    // Page numbers carry one decimal.
    EXPECT_NEAR(side[0].first, c.side.first, 0.06);
    EXPECT_NEAR(side[0].second, c.side.second, 0.06);
    EXPECT_NEAR(beam[0].first, c.beam.first, 0.06);
    EXPECT_NEAR(beam[0].second, c.beam.second, 0.06);
  }
}

}  // namespace
}  // namespace EventForms
