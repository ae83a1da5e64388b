#include "event-forms/EventPicture.hh"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <utility>

#include "event-viewer/DisplayStyle.hh"
#include "event-viewer/TrackerView.hh"

namespace EventForms {
namespace {

using EventViewer::Colour;
using EventViewer::IsPresent;
using EventViewer::Tracker;
namespace display = EventViewer::display;

// The page, in pixels.
constexpr double kWidth = 1200;
constexpr double kHeight = 620;
constexpr double kFrameTop = 56;
constexpr double kFrameHeight = 440;
constexpr char kBackground[] = "#14181c";
constexpr char kInk[] = "#e8e8e8";
constexpr char kMutedInk[] = "#9aa3ab";
constexpr double kMark = 5;  // half the size of a box or cross

using Frame = EventPicture::Frame;
using Point2 = Frame::Point;

// One projection: which coordinates of a point are drawn across and up.
struct Projection {
  double (*across)(double x, double y, double z);
  double (*up)(double x, double y, double z);
};
const Projection kSide = {[](double, double, double z) { return z; }, [](double, double y, double) { return y; }};
const Projection kBeam = {[](double x, double, double) { return x; }, [](double, double y, double) { return y; }};

// A page coordinate with one decimal, as printf's %.1f writes it, without printf's cost.
void AppendNumber(std::string& text, double value) {
  char digits[400];  // the integer digits of the largest double, and more
  text.append(digits, std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 1).ptr);
}

std::string Number(double value) {
  std::string text;
  AppendNumber(text, value);
  return text;
}

// The HepRep writer's rule: each component times 255, truncated.
std::string Hex(const Colour& colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<int>(colour.red * 255.0),
                static_cast<int>(colour.green * 255.0), static_cast<int>(colour.blue * 255.0));
  return text;
}

bool Finite(double x, double y, double z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

struct Range {
  double min = std::numeric_limits<double>::infinity();
  double max = -std::numeric_limits<double>::infinity();
  void Add(double value) {
    min = std::min(min, value);
    max = std::max(max, value);
  }
  bool empty() const { return !(min <= max); }
};

// What the event draws, in the global frame (mm).
struct Items {
  std::vector<VANT::ThreeVector> tof, trackPoints, spacePoints;
  std::vector<std::vector<VANT::ThreeVector>> straight, helical;
};

void AddPresent(const std::vector<VANT::ThreeVector>& points, std::vector<VANT::ThreeVector>& into) {
  for (const auto& point : points) {
    if (IsPresent(point) && Finite(point.x(), point.y(), point.z())) into.push_back(point);
  }
}

Items Collect(const EventViewer::DrawnEvent& drawn) {
  Items items;
  AddPresent(drawn.record.tofPoints, items.tof);
  for (const Tracker tracker : EventViewer::kTrackers) {
    AddPresent(EventViewer::ViewOf(drawn.record, tracker).trackPointPositions, items.trackPoints);
  }
  for (const Tracker tracker : EventViewer::kTrackers) {
    AddPresent(EventViewer::ViewOf(drawn.record, tracker).spacePoints, items.spacePoints);
  }
  for (const Tracker tracker : EventViewer::kTrackers) {
    std::vector<VANT::ThreeVector> line;
    AddPresent(EventViewer::ViewOf(drawn.record, tracker).straightTrack, line);
    if (line.size() >= 2) items.straight.push_back(line);
  }
  for (const Tracker tracker : EventViewer::kTrackers) {
    std::vector<VANT::ThreeVector> samples;
    for (const EventViewer::HelixPoint& p : drawn.Helix(tracker)) {
      if (Finite(p.x, p.y, p.z)) samples.emplace_back(p.x, p.y, p.z);
    }
    if (samples.size() >= 2) items.helical.push_back(std::move(samples));
  }
  return items;
}

// The frame around the outline, else around the event's points, else a
// default that holds the bundled detector; padded by a twentieth.
void Fit(Frame& frame, const Projection& projection, const std::vector<DetectorPart>& outline, const Items& items,
         bool equalScales) {
  Range u, v;
  for (const auto& part : outline) {
    for (const auto& p : part.points) {
      if (!Finite(p.x, p.y, p.z)) continue;
      u.Add(projection.across(p.x, p.y, p.z));
      v.Add(projection.up(p.x, p.y, p.z));
    }
  }
  if (u.empty()) {
    for (const auto* list : {&items.tof, &items.trackPoints, &items.spacePoints}) {
      for (const auto& p : *list) {
        u.Add(projection.across(p.x(), p.y(), p.z()));
        v.Add(projection.up(p.x(), p.y(), p.z()));
      }
    }
  }
  if (u.empty()) {
    u.Add(projection.across(-400, -400, 0));
    u.Add(projection.across(400, 400, 21000));
    v.Add(-400);
    v.Add(400);
  }
  // Never narrower than a metre, so that one point alone still has room around it.
  for (Range* range : {&u, &v}) {
    const double middle = (range->min + range->max) / 2;
    const double half = std::max((range->max - range->min) / 2 * 1.05, 500.0);
    range->min = middle - half;
    range->max = middle + half;
  }
  frame.uMin = u.min;
  frame.uMax = u.max;
  frame.vMin = v.min;
  frame.vMax = v.max;
  frame.uScale = frame.width / (u.max - u.min);
  frame.vScale = frame.height / (v.max - v.min);
  if (equalScales) {
    // One scale for both: the range of the looser direction grows about its middle.
    const double scale = std::min(frame.uScale, frame.vScale);
    const double uMiddle = (u.min + u.max) / 2, vMiddle = (v.min + v.max) / 2;
    frame.uMin = uMiddle - frame.width / scale / 2;
    frame.uMax = uMiddle + frame.width / scale / 2;
    frame.vMin = vMiddle - frame.height / scale / 2;
    frame.vMax = vMiddle + frame.height / scale / 2;
    frame.uScale = frame.vScale = scale;
  }
}

// Andrew's monotone chain: the convex hull, counter-clockwise.
std::vector<Point2> Hull(std::vector<Point2> points) {
  std::sort(points.begin(), points.end(),
            [](const Point2& a, const Point2& b) { return a.u < b.u || (a.u == b.u && a.v < b.v); });
  points.erase(std::unique(points.begin(), points.end(),
                           [](const Point2& a, const Point2& b) { return a.u == b.u && a.v == b.v; }),
               points.end());
  if (points.size() < 3) return points;
  const auto cross = [](const Point2& o, const Point2& a, const Point2& b) {
    return (a.u - o.u) * (b.v - o.v) - (a.v - o.v) * (b.u - o.u);
  };
  std::vector<Point2> hull(2 * points.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
    hull[k++] = points[i];
  }
  for (std::size_t i = points.size() - 1, lower = k + 1; i > 0; --i) {
    while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0) --k;
    hull[k++] = points[i - 1];
  }
  hull.resize(k - 1);
  return hull;
}

std::string PagePoints(const std::vector<Point2>& points) {
  std::string text;
  for (const Point2& p : points) {
    if (!text.empty()) text += ' ';
    AppendNumber(text, p.u);
    text += ',';
    AppendNumber(text, p.v);
  }
  return text;
}

// The outline of every part of the detector in one projection, as SVG.
std::string OutlineSvg(const Frame& frame, const Projection& projection, const std::vector<DetectorPart>& outline) {
  std::ostringstream svg;
  {
    for (const auto& part : outline) {
      std::vector<Point2> projected;
      for (const auto& p : part.points) {
        if (Finite(p.x, p.y, p.z))
          projected.push_back({projection.across(p.x, p.y, p.z), projection.up(p.x, p.y, p.z)});
      }
      std::vector<Point2> page;
      for (const Point2& p : Hull(projected)) page.push_back(frame.ToPage(p.u, p.v));
      if (page.size() < 2) continue;
      char colour[24];
      std::snprintf(colour, sizeof colour, "rgb(%d,%d,%d)", part.red, part.green, part.blue);
      svg << "<polygon points=\"" << PagePoints(page) << "\" fill=\"" << colour << "\" fill-opacity=\"0.08\" stroke=\""
          << colour << "\" stroke-width=\"1\"/>\n";
    }
  }
  return svg.str();
}

class Page {
 public:
  std::ostringstream svg;

  void Line(const Frame& frame, const Projection& projection, const std::vector<VANT::ThreeVector>& points,
            bool dashed) {
    std::vector<Point2> page;
    for (const auto& p : points) {
      page.push_back(frame.ToPage(projection.across(p.x(), p.y(), p.z()), projection.up(p.x(), p.y(), p.z())));
    }
    svg << "<polyline points=\"" << PagePoints(page) << "\" fill=\"none\" stroke=\"" << Hex(display::kTrackColour)
        << "\" stroke-width=\"2\"" << (dashed ? " stroke-dasharray=\"8 4\"" : "") << "/>\n";
  }

  void Box(const Point2& at, const Colour& colour) {
    svg << "<rect x=\"" << Number(at.u - kMark) << "\" y=\"" << Number(at.v - kMark) << "\" width=\""
        << Number(2 * kMark) << "\" height=\"" << Number(2 * kMark) << "\" fill=\"" << Hex(colour) << "\"/>\n";
  }

  void Cross(const Point2& at, const Colour& colour) {
    svg << "<path d=\"M" << Number(at.u - kMark) << " " << Number(at.v - kMark) << "L" << Number(at.u + kMark) << " "
        << Number(at.v + kMark) << "M" << Number(at.u - kMark) << " " << Number(at.v + kMark) << "L"
        << Number(at.u + kMark) << " " << Number(at.v - kMark) << "\" stroke=\"" << Hex(colour)
        << "\" stroke-width=\"2.5\"/>\n";
  }

  void Text(double x, double y, const std::string& text, int size, const char* colour, const char* anchor = "start") {
    svg << "<text x=\"" << Number(x) << "\" y=\"" << Number(y) << "\" font-size=\"" << size << "\" fill=\"" << colour
        << "\" text-anchor=\"" << anchor << "\">" << text << "</text>\n";
  }

  void Bar(double x1, double y1, double x2, double y2) {
    svg << "<line x1=\"" << Number(x1) << "\" y1=\"" << Number(y1) << "\" x2=\"" << Number(x2) << "\" y2=\""
        << Number(y2) << "\" stroke=\"" << kInk << "\" stroke-width=\"2\"/>\n";
  }

  void Projected(const Frame& frame, const Projection& projection, const std::string& outline, const Items& items,
                 const char* title) {
    svg << "<rect x=\"" << Number(frame.left) << "\" y=\"" << Number(frame.top) << "\" width=\"" << Number(frame.width)
        << "\" height=\"" << Number(frame.height) << "\" fill=\"none\" stroke=\"" << kMutedInk << "\"/>\n";
    Text(frame.left + 8, frame.top + 18, title, 13, kMutedInk);
    svg << "<g clip-path=\"url(#" << frame.id << ")\">\n";
    svg << outline;
    for (const auto& line : items.straight) Line(frame, projection, line, false);
    for (const auto& line : items.helical) Line(frame, projection, line, true);
    const auto at = [&](const VANT::ThreeVector& p) {
      return frame.ToPage(projection.across(p.x(), p.y(), p.z()), projection.up(p.x(), p.y(), p.z()));
    };
    for (const auto& p : items.tof) Box(at(p), display::kTofColour);
    for (const auto& p : items.spacePoints) Cross(at(p), display::kSpacePointColour);
    for (const auto& p : items.trackPoints) Cross(at(p), display::kTrackPointColour);
    svg << "</g>\n";
  }
};

// A round length near a fifth of the range: 1, 2 or 5 times a power of ten (mm).
double ScaleLength(double range) {
  const double target = range / 5;
  const double power = std::pow(10.0, std::floor(std::log10(target)));
  for (double step : {5.0, 2.0, 1.0}) {
    if (step * power <= target) return step * power;
  }
  return power;
}

std::string LengthLabel(double mm) {
  char text[32];
  if (mm >= 1000) {
    std::snprintf(text, sizeof text, "%g m", mm / 1000);
  } else {
    std::snprintf(text, sizeof text, "%g mm", mm);
  }
  return text;
}

}  // namespace

EventPicture::EventPicture(std::vector<DetectorPart> outline) : _outline(std::move(outline)) {
  // With a drawable outline the frames hold it, whatever the event: the
  // frames and the outline's polygons are the same for every picture.
  const Items none;
  _side = {"side", 20, kFrameTop, 760, kFrameHeight, 0, 0, 0, 0};
  _beam = {"beam", 800, kFrameTop, 380, kFrameHeight, 0, 0, 0, 0};
  Fit(_side, kSide, _outline, none, false);
  Fit(_beam, kBeam, _outline, none, true);
  _fixedFrames = std::any_of(_outline.begin(), _outline.end(), [](const DetectorPart& part) {
    return std::any_of(part.points.begin(), part.points.end(), [](const auto& p) { return Finite(p.x, p.y, p.z); });
  });
  _sideOutline = OutlineSvg(_side, kSide, _outline);
  _beamOutline = OutlineSvg(_beam, kBeam, _outline);
}

std::string EventPicture::Svg(const EventViewer::DrawnEvent& drawn) const {
  const EventViewer::EVEvent& event = drawn.record;
  const Items items = Collect(drawn);
  // An outline without a finite point draws nothing: its texts are then empty.
  Frame side = _side;
  Frame beam = _beam;
  if (!_fixedFrames) {
    // Along the beam the detector is some fifty times longer than it is wide: the
    // side view has a scale of its own in each direction, the beam view one for both.
    Fit(side, kSide, _outline, items, false);
    Fit(beam, kBeam, _outline, items, true);
  }
  Page page;
  page.svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << kHeight
           << "\" viewBox=\"0 0 " << kWidth << " " << kHeight << "\" font-family=\"sans-serif\">\n"
           << "<title>DROV run " << event.runNumber << ", spill " << event.spillNumber << ", event "
           << event.eventNumber << "</title>\n<defs>\n";
  for (const Frame* frame : {&side, &beam}) {
    page.svg << "<clipPath id=\"" << frame->id << "\"><rect x=\"" << Number(frame->left) << "\" y=\""
             << Number(frame->top) << "\" width=\"" << Number(frame->width) << "\" height=\"" << Number(frame->height)
             << "\"/></clipPath>\n";
  }
  page.svg << "</defs>\n<rect width=\"100%\" height=\"100%\" fill=\"" << kBackground << "\"/>\n";
  page.Text(20, 36,
            "DROV   run " + std::to_string(event.runNumber) + "   spill " + std::to_string(event.spillNumber) +
                "   event " + std::to_string(event.eventNumber),
            20, kInk);
  page.Projected(side, kSide, _sideOutline, items, "side view: y against z (beam from the left)");
  page.Projected(beam, kBeam, _beamOutline, items, "beam view: y against x (looking downstream)");

  // Scale bars below the frames: along z in the side view, across in the beam view.
  const double barsAt = kFrameTop + kFrameHeight + 24;
  const double zLength = ScaleLength(side.uMax - side.uMin);
  page.Bar(side.left, barsAt, side.left + zLength * side.uScale, barsAt);
  page.Text(side.left + zLength * side.uScale + 8, barsAt + 5, LengthLabel(zLength) + " along z", 13, kInk);
  // The side view's scale up stands in its frame's lower right corner.
  const double yLength = ScaleLength(side.vMax - side.vMin);
  const double yBarAt = side.left + side.width - 14, yBarFoot = side.top + side.height - 12;
  page.Bar(yBarAt, yBarFoot, yBarAt, yBarFoot - yLength * side.vScale);
  page.Text(yBarAt - 8, yBarFoot, LengthLabel(yLength) + " up (y)", 13, kInk, "end");
  const double xLength = ScaleLength(beam.uMax - beam.uMin);
  page.Bar(beam.left, barsAt, beam.left + xLength * beam.uScale, barsAt);
  page.Text(beam.left + xLength * beam.uScale + 8, barsAt + 5, LengthLabel(xLength), 13, kInk);

  // The legend, on the last line.
  const double legendAt = kHeight - 28;
  double x = 20;
  const auto entry = [&](const std::string& label) {
    page.Text(x + 16, legendAt + 5, label, 13, kInk);
    x += 32 + 8.0 * static_cast<double>(label.size());
  };
  page.Box({x + 5, legendAt}, display::kTofColour);
  entry("TOF point");
  page.Cross({x + 5, legendAt}, display::kTrackPointColour);
  entry("track point");
  page.Cross({x + 5, legendAt}, display::kSpacePointColour);
  entry("space point");
  page.svg << "<line x1=\"" << Number(x - 4) << "\" y1=\"" << Number(legendAt) << "\" x2=\"" << Number(x + 12)
           << "\" y2=\"" << Number(legendAt) << "\" stroke=\"" << Hex(display::kTrackColour)
           << "\" stroke-width=\"2\"/>\n";
  entry("straight fit");
  page.svg << "<line x1=\"" << Number(x - 4) << "\" y1=\"" << Number(legendAt) << "\" x2=\"" << Number(x + 12)
           << "\" y2=\"" << Number(legendAt) << "\" stroke=\"" << Hex(display::kTrackColour)
           << "\" stroke-width=\"2\" stroke-dasharray=\"8 4\"/>\n";
  entry("helical fit");
  page.svg << "</svg>\n";
  return page.svg.str();
}

}  // namespace EventForms
