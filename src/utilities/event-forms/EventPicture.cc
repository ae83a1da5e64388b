#include "event-forms/EventPicture.hh"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "event-forms/EventPictureNumber.hh"
#include "event-forms/TextBuffer.hh"
#include "event-viewer/DisplayStyle.hh"
#include "event-viewer/TrackerView.hh"

namespace EventForms {
namespace {

using EventViewer::Colour;
using EventViewer::HelixSamples;
using EventViewer::IsPresent;
using EventViewer::Tracker;
namespace display = EventViewer::display;

// The page, in pixels.
constexpr int kWidth = 1200;
constexpr int kHeight = 620;
constexpr double kFrameTop = 56;
constexpr double kFrameHeight = 440;
constexpr char kBackground[] = "#14181c";
constexpr char kInk[] = "#e8e8e8";
constexpr char kMutedInk[] = "#9aa3ab";
constexpr double kMark = 5;  // half the size of a box or cross

using Frame = EventPicture::Frame;
using Point2 = Frame::Point;

struct Point3 {
  double x, y, z;
};

// One projection: the coordinate drawn across; y is drawn up in both.
enum class Projection { side, beam };  // z across, x across
double Across(Projection projection, double x, double z) { return projection == Projection::side ? z : x; }

Point2 ToPage(const Frame& frame, Projection projection, double x, double y, double z) {
  return frame.ToPage(Across(projection, x, z), y);
}

// The HepRep writer's rule: each component times 255, truncated.
std::string Hex(const Colour& colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<int>(colour.red * 255.0),
                static_cast<int>(colour.green * 255.0), static_cast<int>(colour.blue * 255.0));
  return text;
}

// The colours of the items, as the page writes them.
struct Inks {
  std::string tof = Hex(display::kTofColour);
  std::string trackPoint = Hex(display::kTrackPointColour);
  std::string spacePoint = Hex(display::kSpacePointColour);
  std::string track = Hex(display::kTrackColour);
};
const Inks& ItemInks() {
  static const Inks inks;
  return inks;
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

// What the event draws, in the global frame (mm). A helical track is drawn
// through the finite ones of the event's own samples, read where they lie.
struct Items {
  std::vector<Point3> tof, trackPoints, spacePoints;
  std::vector<std::vector<Point3>> straight;
  std::vector<const HelixSamples*> helical;
};

void AddPresent(const std::vector<VANT::ThreeVector>& points, std::vector<Point3>& into) {
  for (const auto& point : points) {
    if (IsPresent(point) && Finite(point.x(), point.y(), point.z())) into.push_back({point.x(), point.y(), point.z()});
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
    std::vector<Point3> line;
    AddPresent(EventViewer::ViewOf(drawn.record, tracker).straightTrack, line);
    if (line.size() >= 2) items.straight.push_back(std::move(line));
  }
  for (const Tracker tracker : EventViewer::kTrackers) {
    const HelixSamples& samples = drawn.Helix(tracker);
    const auto finite = std::count_if(samples.begin(), samples.end(),
                                      [](const EventViewer::HelixPoint& p) { return Finite(p.x, p.y, p.z); });
    if (finite >= 2) items.helical.push_back(&samples);
  }
  return items;
}

// The frame around the outline, else around the event's points, else a
// default that holds the bundled detector; padded by a twentieth.
void Fit(Frame& frame, Projection projection, const std::vector<DetectorPart>& outline, const Items& items,
         bool equalScales) {
  Range u, v;
  for (const auto& part : outline) {
    for (const auto& p : part.points) {
      if (!Finite(p.x, p.y, p.z)) continue;
      u.Add(Across(projection, p.x, p.z));
      v.Add(p.y);
    }
  }
  if (u.empty()) {
    for (const auto* list : {&items.tof, &items.trackPoints, &items.spacePoints}) {
      for (const auto& p : *list) {
        u.Add(Across(projection, p.x, p.z));
        v.Add(p.y);
      }
    }
  }
  if (u.empty()) {
    u.Add(Across(projection, -400, 0));
    u.Add(Across(projection, 400, 21000));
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

// SVG text: the elements of a page, each number with one decimal.
class Page {
 public:
  explicit Page(std::size_t expected = 4096) : svg(expected) {}

  std::string Text() const { return svg.Text(); }

  Page& operator<<(const char* text) {
    svg.Append(text, std::strlen(text));
    return *this;
  }
  Page& operator<<(const std::string& text) {
    svg.Append(text.data(), text.size());
    return *this;
  }
  Page& Number(double value) {
    svg.Wrote(FormatFixed1(value, svg.Room(kFixed1Length)));
    return *this;
  }
  Page& Integer(int value) {
    char* const at = svg.Room(16);
    svg.Wrote(std::to_chars(at, at + 16, value).ptr);
    return *this;
  }
  // "u,v" of a point, after a blank unless it is a list's first.
  void Point(const Point2& at, bool first) {
    char* end = svg.Room(2 * kFixed1Length + 2);
    if (!first) *end++ = ' ';
    end = FormatFixed1(at.u, end);
    *end++ = ',';
    svg.Wrote(FormatFixed1(at.v, end));
  }

  template <typename Samples>
  void Line(const Frame& frame, Projection projection, const Samples& points, bool dashed) {
    *this << "<polyline points=\"";
    bool first = true;
    for (const auto& p : points) {
      if (!Finite(p.x, p.y, p.z)) continue;
      Point(ToPage(frame, projection, p.x, p.y, p.z), first);
      first = false;
    }
    *this << "\" fill=\"none\" stroke=\"" << ItemInks().track << "\" stroke-width=\"2\""
          << (dashed ? " stroke-dasharray=\"8 4\"" : "") << "/>\n";
  }

  void Box(const Point2& at, const std::string& colour) {
    *this << "<rect x=\"";
    Number(at.u - kMark) << "\" y=\"";
    Number(at.v - kMark) << "\" width=\"";
    Number(2 * kMark) << "\" height=\"";
    Number(2 * kMark) << "\" fill=\"" << colour << "\"/>\n";
  }

  void Cross(const Point2& at, const std::string& colour) {
    *this << "<path d=\"M";
    Number(at.u - kMark) << " ";
    Number(at.v - kMark) << "L";
    Number(at.u + kMark) << " ";
    Number(at.v + kMark) << "M";
    Number(at.u - kMark) << " ";
    Number(at.v + kMark) << "L";
    Number(at.u + kMark) << " ";
    Number(at.v - kMark) << "\" stroke=\"" << colour << "\" stroke-width=\"2.5\"/>\n";
  }

  // Opens a text element at (x, y); its content and "</text>\n" follow.
  Page& TextAt(double x, double y, int size, const char* colour, const char* anchor = "start") {
    *this << "<text x=\"";
    Number(x) << "\" y=\"";
    Number(y) << "\" font-size=\"";
    Integer(size) << "\" fill=\"" << colour << "\" text-anchor=\"" << anchor << "\">";
    return *this;
  }
  void Text(double x, double y, const std::string& text, int size, const char* colour, const char* anchor = "start") {
    TextAt(x, y, size, colour, anchor) << text << "</text>\n";
  }

  void Bar(double x1, double y1, double x2, double y2, const std::string& colour, const char* dashes = "") {
    *this << "<line x1=\"";
    Number(x1) << "\" y1=\"";
    Number(y1) << "\" x2=\"";
    Number(x2) << "\" y2=\"";
    Number(y2) << "\" stroke=\"" << colour << "\" stroke-width=\"2\"" << dashes << "/>\n";
  }

  void Rectangle(const Frame& frame) {
    Number(frame.left) << "\" y=\"";
    Number(frame.top) << "\" width=\"";
    Number(frame.width) << "\" height=\"";
    Number(frame.height);
  }

  // The outline of every part of the detector in one projection.
  void Outline(const Frame& frame, Projection projection, const std::vector<DetectorPart>& outline) {
    for (const auto& part : outline) {
      std::vector<Point2> projected;
      for (const auto& p : part.points) {
        if (Finite(p.x, p.y, p.z)) projected.push_back({Across(projection, p.x, p.z), p.y});
      }
      std::vector<Point2> page;
      for (const Point2& p : Hull(projected)) page.push_back(frame.ToPage(p.u, p.v));
      if (page.size() < 2) continue;
      char colour[24];
      std::snprintf(colour, sizeof colour, "rgb(%d,%d,%d)", part.red, part.green, part.blue);
      *this << "<polygon points=\"";
      for (std::size_t i = 0; i < page.size(); ++i) Point(page[i], i == 0);
      *this << "\" fill=\"" << colour << "\" fill-opacity=\"0.08\" stroke=\"" << colour << "\" stroke-width=\"1\"/>\n";
    }
  }

  // A projection's frame, its title and the outline, opening the group of what is drawn in it.
  void OpenFrame(const Frame& frame, Projection projection, const std::vector<DetectorPart>& outline,
                 const char* title) {
    *this << "<rect x=\"";
    Rectangle(frame);
    *this << "\" fill=\"none\" stroke=\"" << kMutedInk << "\"/>\n";
    Text(frame.left + 8, frame.top + 18, title, 13, kMutedInk);
    *this << "<g clip-path=\"url(#" << frame.id << ")\">\n";
    Outline(frame, projection, outline);
  }

  void DrawItems(const Frame& frame, Projection projection, const Items& items) {
    const Inks& inks = ItemInks();
    for (const auto& line : items.straight) Line(frame, projection, line, false);
    for (const HelixSamples* samples : items.helical) Line(frame, projection, *samples, true);
    const auto at = [&](const Point3& p) { return ToPage(frame, projection, p.x, p.y, p.z); };
    for (const auto& p : items.tof) Box(at(p), inks.tof);
    for (const auto& p : items.spacePoints) Cross(at(p), inks.spacePoint);
    for (const auto& p : items.trackPoints) Cross(at(p), inks.trackPoint);
  }

 private:
  TextBuffer svg;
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

constexpr char kSideTitle[] = "side view: y against z (beam from the left)";
constexpr char kBeamTitle[] = "beam view: y against x (looking downstream)";

}  // namespace

EventPicture::Backdrop EventPicture::Draw(const Frame& side, const Frame& beam,
                                          const std::vector<DetectorPart>& outline) {
  Backdrop backdrop;
  Page head;
  head << "</title>\n<defs>\n";
  for (const Frame* frame : {&side, &beam}) {
    head << "<clipPath id=\"" << frame->id << "\"><rect x=\"";
    head.Rectangle(*frame);
    head << "\"/></clipPath>\n";
  }
  head << "</defs>\n<rect width=\"100%\" height=\"100%\" fill=\"" << kBackground << "\"/>\n";
  head.TextAt(20, 36, 20, kInk) << "DROV   run ";
  backdrop.head = head.Text();

  Page sideFrame;
  sideFrame << "</text>\n";
  sideFrame.OpenFrame(side, Projection::side, outline, kSideTitle);
  backdrop.side = sideFrame.Text();

  Page beamFrame;
  beamFrame << "</g>\n";
  beamFrame.OpenFrame(beam, Projection::beam, outline, kBeamTitle);
  backdrop.beam = beamFrame.Text();

  Page tail;
  tail << "</g>\n";
  // Scale bars below the frames: along z in the side view, across in the beam view.
  const double barsAt = kFrameTop + kFrameHeight + 24;
  const double zLength = ScaleLength(side.uMax - side.uMin);
  tail.Bar(side.left, barsAt, side.left + zLength * side.uScale, barsAt, kInk);
  tail.Text(side.left + zLength * side.uScale + 8, barsAt + 5, LengthLabel(zLength) + " along z", 13, kInk);
  // The side view's scale up stands in its frame's lower right corner.
  const double yLength = ScaleLength(side.vMax - side.vMin);
  const double yBarAt = side.left + side.width - 14, yBarFoot = side.top + side.height - 12;
  tail.Bar(yBarAt, yBarFoot, yBarAt, yBarFoot - yLength * side.vScale, kInk);
  tail.Text(yBarAt - 8, yBarFoot, LengthLabel(yLength) + " up (y)", 13, kInk, "end");
  const double xLength = ScaleLength(beam.uMax - beam.uMin);
  tail.Bar(beam.left, barsAt, beam.left + xLength * beam.uScale, barsAt, kInk);
  tail.Text(beam.left + xLength * beam.uScale + 8, barsAt + 5, LengthLabel(xLength), 13, kInk);

  // The legend, on the last line.
  const Inks& inks = ItemInks();
  const double legendAt = kHeight - 28;
  double x = 20;
  const auto entry = [&](const std::string& label) {
    tail.Text(x + 16, legendAt + 5, label, 13, kInk);
    x += 32 + 8.0 * static_cast<double>(label.size());
  };
  tail.Box({x + 5, legendAt}, inks.tof);
  entry("TOF point");
  tail.Cross({x + 5, legendAt}, inks.trackPoint);
  entry("track point");
  tail.Cross({x + 5, legendAt}, inks.spacePoint);
  entry("space point");
  tail.Bar(x - 4, legendAt, x + 12, legendAt, inks.track);
  entry("straight fit");
  tail.Bar(x - 4, legendAt, x + 12, legendAt, inks.track, " stroke-dasharray=\"8 4\"");
  entry("helical fit");
  tail << "</svg>\n";
  backdrop.tail = tail.Text();
  return backdrop;
}

EventPicture::EventPicture(std::vector<DetectorPart> outline) : _outline(std::move(outline)) {
  // With a drawable outline the frames hold it, whatever the event: the
  // frames and all but the event's numbers and items are the same for every picture.
  const Items none;
  _side = {"side", 20, kFrameTop, 760, kFrameHeight, 0, 0, 0, 0};
  _beam = {"beam", 800, kFrameTop, 380, kFrameHeight, 0, 0, 0, 0};
  Fit(_side, Projection::side, _outline, none, false);
  Fit(_beam, Projection::beam, _outline, none, true);
  _fixedFrames = std::any_of(_outline.begin(), _outline.end(), [](const DetectorPart& part) {
    return std::any_of(part.points.begin(), part.points.end(), [](const auto& p) { return Finite(p.x, p.y, p.z); });
  });
  if (_fixedFrames) _backdrop = Draw(_side, _beam, _outline);
}

std::string EventPicture::Svg(const EventViewer::DrawnEvent& drawn) const {
  const EventViewer::EVEvent& event = drawn.record;
  const Items items = Collect(drawn);
  Frame side = _side;
  Frame beam = _beam;
  Backdrop fitted;
  if (!_fixedFrames) {
    // Along the beam the detector is some fifty times longer than it is wide: the
    // side view has a scale of its own in each direction, the beam view one for both.
    Fit(side, Projection::side, _outline, items, false);
    Fit(beam, Projection::beam, _outline, items, true);
    fitted = Draw(side, beam, _outline);  // an outline without a finite point draws nothing
  }
  const Backdrop& backdrop = _fixedFrames ? _backdrop : fitted;

  // About 12 characters for each point of a line in each view and 100 for each mark, besides
  // the numbers of the head and room for the last point.
  std::size_t points = 0;
  for (const auto& line : items.straight) points += line.size();
  for (const HelixSamples* samples : items.helical) points += samples->size();
  const std::size_t marks = items.tof.size() + items.trackPoints.size() + items.spacePoints.size();
  Page page(backdrop.head.size() + backdrop.side.size() + backdrop.beam.size() + backdrop.tail.size() + 1000 +
            2 * (12 * points + 100 * marks));
  page << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
  page.Integer(kWidth) << "\" height=\"";
  page.Integer(kHeight) << "\" viewBox=\"0 0 ";
  page.Integer(kWidth) << " ";
  page.Integer(kHeight) << "\" font-family=\"sans-serif\">\n<title>DROV run ";
  page.Integer(event.runNumber) << ", spill ";
  page.Integer(event.spillNumber) << ", event ";
  page.Integer(event.eventNumber) << backdrop.head;
  page.Integer(event.runNumber) << "   spill ";
  page.Integer(event.spillNumber) << "   event ";
  page.Integer(event.eventNumber) << backdrop.side;
  page.DrawItems(side, Projection::side, items);
  page << backdrop.beam;
  page.DrawItems(beam, Projection::beam, items);
  page << backdrop.tail;
  return page.Text();
}

}  // namespace EventForms
