#include "event-forms/PhoenixEvent.hh"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "event-forms/TextBuffer.hh"
#include "event-viewer/ClusterValues.hh"
#include "event-viewer/DisplayStyle.hh"
#include "event-viewer/GeneralFormat.hh"
#include "event-viewer/HepRepXMLWriter.hh"
#include "event-viewer/TrackerView.hh"

namespace EventForms {

namespace {

using EventViewer::Colour;
using EventViewer::DrawnEvent;
using EventViewer::EVEvent;
using EventViewer::HelixPoint;
using EventViewer::HelixSamples;
using EventViewer::IsPresent;
using EventViewer::Tracker;
using EventViewer::TrackerView;
using VANT::ThreeVector;
namespace display = EventViewer::display;

// The high bit of each byte of word that is c.
constexpr std::uint64_t kOnes = 0x0101010101010101;
inline std::uint64_t BytesOf(std::uint64_t word, unsigned char c) {
  const std::uint64_t x = word ^ (kOnes * c);
  return (x - kOnes) & ~x & (kOnes << 7);
}

// The end of the number of the export's text at from, the space after it (or
// limit), and whether it is whole: neither a point nor an exponent before it.
// With 16 bytes to read, they are looked at eight at a time: a number is at
// most 13 characters. A byte wrongly marked lies above one rightly marked,
// so the first space marked and any point or exponent marked below it are
// there.
inline const char* NumberEnd(const char* from, const char* limit, bool& whole) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (limit - from >= 16) {
    std::uint64_t words[2];
    std::memcpy(words, from, sizeof words);
    for (int w = 0; w < 2; ++w) {
      const std::uint64_t spaces = BytesOf(words[w], ' ');
      const std::uint64_t marks = BytesOf(words[w], '.') | BytesOf(words[w], 'e');
      if (spaces == 0) {
        whole = whole && marks == 0;
        continue;
      }
      const std::uint64_t first = spaces & (~spaces + 1);
      whole = whole && (marks & (first - 1)) == 0;
      return from + 8 * w + __builtin_ctzll(first) / 8;
    }
  }
#endif
  whole = true;
  const char* end = from;
  for (; end != limit && *end != ' '; ++end) whole = whole && *end != '.' && *end != 'e';
  return end;
}

// Writes one event's JSON text. Every name and text written is plain ASCII
// without quotes or backslashes, so none needs escaping.
class EventText {
 public:
  explicit EventText(TextBuffer& out) : out(out) {}

  // Starts an object or an array; its members or elements are then separated
  // by commas. The caller gives an object's members in the order of their names.
  void Open(char bracket) {
    Separate();
    out.Append(bracket);
    first = true;
  }
  void Close(char bracket) {
    out.Append(bracket);
    first = false;
  }
  void Member(const char* name) {
    Separate();
    Quoted(name);
    out.Append(':');
    named = true;
  }
  void Text(const char* text) {
    Separate();
    Quoted(text);
  }
  void Integer(int value) {
    Separate();
    char* const at = out.Room(16);
    out.Wrote(std::to_chars(at, at + 16, value).ptr);
  }
  void Number(double value) {
    if (!std::isfinite(value)) {
      NonFinite(value);
      return;
    }
    // FormatGeneral6 writes at most 13 characters.
    Separate();
    char* const at = out.Room(16);
    out.Wrote(KeepFraction(at, FormatGeneral6(value, at)));
  }
  // The sample's three numbers, of which text holds the written ones from at
  // on, each followed by a space (FormatGeneral6's text, at most 13
  // characters); at is moved past them.
  void Position(const HelixPoint& point, const std::string& text, std::size_t& at) {
    Open('[');
    for (const double value : {point.x, point.y, point.z}) {
      if (at >= text.size()) {  // a text of fewer samples than the helix: the numbers are written anew
        Number(value);
        continue;
      }
      const char* from = text.data() + at;
      bool whole = true;  // neither a point nor an exponent
      const char* const end = NumberEnd(from, text.data() + text.size(), whole);
      at += static_cast<std::size_t>(end - from) + 1;
      if (!std::isfinite(value)) {
        NonFinite(value);
        continue;
      }
      Separate();
      // A copy of fixed length where the text goes on far enough, the common case.
      const auto length = static_cast<std::size_t>(end - from);
      char* const room = out.Room(16);
      if (text.size() - static_cast<std::size_t>(from - text.data()) >= 16) {
        std::memcpy(room, from, 16);
      } else {
        std::memcpy(room, from, length);
      }
      out.Wrote(KeepFraction(room + length, whole));
    }
    Close(']');
  }
  void Position(double x, double y, double z) {
    Open('[');
    Number(x);
    Number(y);
    Number(z);
    Close(']');
  }
  void Position(const ThreeVector& point) { Position(point.x(), point.y(), point.z()); }

  // Where the text stands, to go back to when what follows turns out empty.
  struct Mark {
    std::size_t size;
    bool first;
    bool named;
  };
  Mark Here() const { return {out.size(), first, named}; }
  void Back(const Mark& mark) {
    out.Truncate(mark.size);
    first = mark.first;
    named = mark.named;
  }
  std::size_t Size() const { return out.size(); }

 private:
  void NonFinite(double value) {
    Separate();
    const char* word = std::isnan(value) ? "null" : value < 0 ? "-1e+9999" : "1e+9999";
    out.Append(word, std::strlen(word));
  }
  // A whole number keeps a fraction, so that it reads back as a double.
  static char* KeepFraction(char* end, bool whole) {
    if (whole) {
      *end++ = '.';
      *end++ = '0';
    }
    return end;
  }
  static char* KeepFraction(char* at, char* end) {
    return KeepFraction(end, std::find_if(at, end, [](char c) { return c == '.' || c == 'e'; }) == end);
  }

  // A comma before every value but the first of its object or array, and none after a member's name.
  void Separate() {
    if (named) {
      named = false;
      return;
    }
    if (!first) out.Append(',');
    first = false;
  }
  void Quoted(const char* text) {
    const std::size_t length = std::strlen(text);
    char* at = out.Room(length + 2);
    *at++ = '"';
    std::memcpy(at, text, length);
    at += length;
    *at++ = '"';
    out.Wrote(at);
  }

  TextBuffer& out;     // not owned
  bool first = true;   // nothing written yet in the innermost open object or array
  bool named = false;  // a member's name was written: its value follows
};

// The colour levels of the HepRep file as six hex digits after prefix.
std::string ColourText(const Colour& colour, const char* prefix) {
  static const char kHex[] = "0123456789abcdef";
  std::string text = prefix;
  for (const double component : {colour.red, colour.green, colour.blue}) {
    const auto level = static_cast<unsigned>(std::clamp(HepRepXMLWriter::ColourLevel(component), 0.0, 255.0));
    text += kHex[level >> 4];
    text += kHex[level & 15];
  }
  return text;
}

// The items' colours, the same for every event: Hits and Tracks parse theirs
// as a hex number, Vertices as a CSS colour.
struct Colours {
  std::string tof = ColourText(display::kTofColour, "0x");
  std::string track = ColourText(display::kTrackColour, "0x");
  std::string trackPoint = ColourText(display::kTrackPointColour, "#");
  std::string spacePoint = ColourText(display::kSpacePointColour, "#");
};
const Colours& ItemColours() {
  static const Colours colours;
  return colours;
}

void TofPoints(EventText& json, const EVEvent& event) {
  const char* const colour = ItemColours().tof.c_str();
  json.Open('[');
  for (const ThreeVector& point : event.tofPoints) {
    if (!IsPresent(point)) continue;
    json.Open('{');
    json.Member("color");
    json.Text(colour);
    json.Member("pos");
    json.Position(point);
    json.Member("type");
    json.Text(display::kPoint);
    json.Close('}');
  }
  json.Close(']');
}

void TrackPoints(EventText& json, const TrackerView& fields) {
  const char* const colour = ItemColours().trackPoint.c_str();
  const std::size_t stations = std::min(fields.trackPointPositions.size(), fields.trackPointMomenta.size());
  json.Open('[');
  for (std::size_t s = 0; s < stations; ++s) {
    if (!IsPresent(fields.trackPointPositions[s])) continue;
    const ThreeVector& momentum = fields.trackPointMomenta[s];
    json.Open('{');
    json.Member("color");
    json.Text(colour);
    json.Member("pos");
    json.Position(fields.trackPointPositions[s]);
    json.Member(display::kMomentum[0].key);
    json.Number(momentum.x());
    json.Member(display::kMomentum[1].key);
    json.Number(momentum.y());
    json.Member(display::kMomentum[2].key);
    json.Number(momentum.z());
    json.Member("station");
    json.Integer(static_cast<int>(s + 1));
    json.Close('}');
  }
  json.Close(']');
}

void SpacePoints(EventText& json, const TrackerView& fields) {
  const char* const colour = ItemColours().spacePoint.c_str();
  json.Open('[');
  for (std::size_t i = 0; i < fields.spacePoints.size(); ++i) {
    if (!IsPresent(fields.spacePoints[i])) continue;
    const EventViewer::ClusterValues clusters(fields.clusters, i);
    // In the order of the names: the alphas, "color", "pos", then the z values.
    const auto values = [&](bool alphas) {
      for (const EventViewer::ClusterValue& cluster : clusters) {
        if ((std::strncmp(cluster.attribute->key, "alpha", 5) == 0) != alphas) continue;
        json.Member(cluster.attribute->key);
        json.Number(cluster.value);
      }
    };
    json.Open('{');
    values(true);
    json.Member("color");
    json.Text(colour);
    json.Member("pos");
    json.Position(fields.spacePoints[i]);
    values(false);
    json.Close('}');
  }
  json.Close(']');
}

// The collection of the one track whose points add() writes with
// json.Position, or of none when it writes none.
template <typename AddPoints>
void Tracks(EventText& json, AddPoints add) {
  const EventText::Mark start = json.Here();
  json.Open('[');
  json.Open('{');
  json.Member("color");
  json.Text(ItemColours().track.c_str());
  json.Member("pos");
  json.Open('[');
  const std::size_t noPoint = json.Size();
  add();
  if (json.Size() == noPoint) {
    json.Back(start);
    json.Open('[');
    json.Close(']');
    return;
  }
  json.Close(']');
  json.Close('}');
  json.Close(']');
}

void StraightTrack(EventText& json, const TrackerView& fields) {
  Tracks(json, [&] {
    for (const ThreeVector& point : fields.straightTrack) {
      if (IsPresent(point)) json.Position(point);
    }
  });
}

// The points of exactly the HepRep file's text, taken as it wrote them when the export kept it.
void HelicalTrack(EventText& json, const HelixSamples& samples, const std::string& text) {
  Tracks(json, [&] {
    if (text.empty()) {
      for (const HelixPoint& point : samples) json.Position(point.x, point.y, point.z);
      return;
    }
    std::size_t at = 0;
    for (const HelixPoint& point : samples) json.Position(point, text, at);
  });
}

}  // namespace

std::string PhoenixEventKey(const EVEvent& event) {
  return "run " + std::to_string(event.runNumber) + " spill " + std::to_string(event.spillNumber) + " event " +
         std::to_string(event.eventNumber);
}

std::string PhoenixEventText(const DrawnEvent& drawn) {
  const EVEvent& event = drawn.record;
  // Members in the order of their names: TKD before TKU, capitals before small letters.
  const TrackerView downstream = ViewOf(event, Tracker::downstream);
  const TrackerView upstream = ViewOf(event, Tracker::upstream);
  const TrackerView* const trackers[] = {&downstream, &upstream};
  // About 30 characters a helix sample and 200 for each other item.
  std::size_t samples = 0, items = event.tofPoints.size();
  for (const TrackerView* fields : trackers) {
    samples += drawn.Helix(fields->tracker).size();
    items += fields->trackPointPositions.size() + fields->spacePoints.size() + fields->straightTrack.size();
  }
  TextBuffer text(1024 + 30 * samples + 200 * items);
  EventText json(text);
  json.Open('{');
  json.Member("Hits");
  json.Open('{');
  json.Member(display::kTofPoints);
  TofPoints(json, event);
  json.Close('}');
  json.Member("Tracks");
  json.Open('{');
  for (const TrackerView* fields : trackers) {
    json.Member(fields->names.helicalTrack);
    HelicalTrack(json, drawn.Helix(fields->tracker), drawn.HelixText(fields->tracker));
    json.Member(fields->names.straightTrack);
    StraightTrack(json, *fields);
  }
  json.Close('}');
  json.Member("Vertices");
  json.Open('{');
  for (const TrackerView* fields : trackers) {
    json.Member(fields->names.spacePoints);
    SpacePoints(json, *fields);
    json.Member(fields->names.trackPoints);
    TrackPoints(json, *fields);
  }
  json.Close('}');
  json.Member("event number");
  json.Integer(event.eventNumber);
  // Phoenix's loader takes "event number" and "run number" only when they
  // test true, and else these names: without them it shows a 0 as undefined.
  json.Member("eventNumber");
  json.Integer(event.eventNumber);
  json.Member("run number");
  json.Integer(event.runNumber);
  json.Member("runNumber");
  json.Integer(event.runNumber);
  json.Member("spill number");
  json.Integer(event.spillNumber);
  json.Close('}');
  return text.Text();
}

}  // namespace EventForms
