#include "event-forms/PhoenixEvent.hh"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "event-viewer/ClusterValues.hh"
#include "event-viewer/DisplayStyle.hh"
#include "event-viewer/HepRepXMLWriter.hh"

namespace EventForms {

namespace {

using EventViewer::Colour;
using EventViewer::EVEvent;
using EventViewer::HelixSampler;
using EventViewer::IsPresent;
using EventViewer::Tracker;
using EventViewer::TrackerDisplay;
using VANT::ThreeVector;
namespace display = EventViewer::display;

// The fields of one tracker in the record.
struct TrackerFields {
  Tracker tracker;
  const TrackerDisplay& names;
  const std::vector<ThreeVector>& trackPointPositions;
  const std::vector<ThreeVector>& trackPointMomenta;
  const std::vector<ThreeVector>& spacePoints;
  const std::vector<std::vector<std::vector<double>>>& clusters;
  const std::vector<ThreeVector>& straightTrack;
  const std::vector<double>& helicalTrack;
};

Json::Value Position(double x, double y, double z) {
  Json::Value position(Json::arrayValue);
  position.append(x);
  position.append(y);
  position.append(z);
  return position;
}

Json::Value Position(const ThreeVector& point) { return Position(point.x(), point.y(), point.z()); }

// The colour levels of the HepRep file as six hex digits after prefix.
std::string ColourText(const Colour& colour, const char* prefix) {
  const auto level = [](double component) {
    return static_cast<unsigned>(std::clamp(HepRepXMLWriter::ColourLevel(component), 0.0, 255.0));
  };
  char text[16];
  std::snprintf(text, sizeof text, "%s%02x%02x%02x", prefix, level(colour.red), level(colour.green),
                level(colour.blue));
  return text;
}

// Hits and Tracks parse their colour as a hex number, Vertices as a CSS colour.
std::string HexColour(const Colour& colour) { return ColourText(colour, "0x"); }
std::string CssColour(const Colour& colour) { return ColourText(colour, "#"); }

Json::Value TofPoints(const EVEvent& event) {
  Json::Value hits(Json::arrayValue);
  const std::string colour = HexColour(display::kTofColour);
  for (const ThreeVector& point : event.tofPoints) {
    if (!IsPresent(point)) continue;
    Json::Value hit;
    hit["type"] = display::kPoint;
    hit["pos"] = Position(point);
    hit["color"] = colour;
    hits.append(hit);
  }
  return hits;
}

Json::Value TrackPoints(const TrackerFields& fields) {
  Json::Value points(Json::arrayValue);
  const std::string colour = CssColour(display::kTrackPointColour);
  const std::size_t stations = std::min(fields.trackPointPositions.size(), fields.trackPointMomenta.size());
  for (std::size_t s = 0; s < stations; ++s) {
    if (!IsPresent(fields.trackPointPositions[s])) continue;
    const ThreeVector& momentum = fields.trackPointMomenta[s];
    Json::Value point;
    point["pos"] = Position(fields.trackPointPositions[s]);
    point["color"] = colour;
    point["station"] = static_cast<int>(s + 1);
    point[display::kMomentum[0].key] = momentum.x();
    point[display::kMomentum[1].key] = momentum.y();
    point[display::kMomentum[2].key] = momentum.z();
    points.append(point);
  }
  return points;
}

Json::Value SpacePoints(const TrackerFields& fields) {
  Json::Value points(Json::arrayValue);
  const std::string colour = CssColour(display::kSpacePointColour);
  for (std::size_t i = 0; i < fields.spacePoints.size(); ++i) {
    if (!IsPresent(fields.spacePoints[i])) continue;
    Json::Value point;
    point["pos"] = Position(fields.spacePoints[i]);
    point["color"] = colour;
    for (const EventViewer::ClusterValue& cluster : EventViewer::ClusterValues(fields.clusters, i)) {
      point[cluster.attribute->key] = cluster.value;
    }
    points.append(point);
  }
  return points;
}

// A collection of the one track whose points are given, or of none without points.
Json::Value Tracks(Json::Value points) {
  Json::Value tracks(Json::arrayValue);
  if (points.empty()) return tracks;
  Json::Value track;
  track["pos"] = std::move(points);
  track["color"] = HexColour(display::kTrackColour);
  tracks.append(std::move(track));
  return tracks;
}

Json::Value StraightTrack(const TrackerFields& fields) {
  Json::Value points(Json::arrayValue);
  for (const ThreeVector& point : fields.straightTrack) {
    if (IsPresent(point)) points.append(Position(point));
  }
  return Tracks(std::move(points));
}

Json::Value HelicalTrack(const TrackerFields& fields, const HelixSampler& helices) {
  Json::Value points(Json::arrayValue);
  helices.Sample(fields.tracker, fields.helicalTrack,
                 [&points](double x, double y, double z) { points.append(Position(x, y, z)); });
  return Tracks(std::move(points));
}

}  // namespace

std::string PhoenixEventKey(const EVEvent& event) {
  return "run " + std::to_string(event.runNumber) + " spill " + std::to_string(event.spillNumber) + " event " +
         std::to_string(event.eventNumber);
}

Json::Value PhoenixEventValue(const EVEvent& event, const HelixSampler& helices) {
  const TrackerFields trackers[] = {
      {Tracker::upstream, display::kUpstream, event.tkuTrackPointPositions, event.tkuTrackPointMomenta,
       event.tkuSpacePoints, event.tkuClusterInfo, event.tkuStraightTrack, event.tkuHelicalTrack},
      {Tracker::downstream, display::kDownstream, event.tkdTrackPointPositions, event.tkdTrackPointMomenta,
       event.tkdSpacePoints, event.tkdClusterInfo, event.tkdStraightTrack, event.tkdHelicalTrack},
  };
  Json::Value value;
  value["run number"] = event.runNumber;
  value["event number"] = event.eventNumber;
  value["spill number"] = event.spillNumber;
  // Phoenix's loader takes "event number" and "run number" only when they
  // test true, and else these names: without them it shows a 0 as undefined.
  value["eventNumber"] = event.eventNumber;
  value["runNumber"] = event.runNumber;
  value["Hits"][display::kTofPoints] = TofPoints(event);
  Json::Value& vertices = value["Vertices"];
  Json::Value& tracks = value["Tracks"];
  for (const TrackerFields& fields : trackers) {
    vertices[fields.names.trackPoints] = TrackPoints(fields);
    vertices[fields.names.spacePoints] = SpacePoints(fields);
    tracks[fields.names.straightTrack] = StraightTrack(fields);
    tracks[fields.names.helicalTrack] = HelicalTrack(fields, helices);
  }
  return value;
}

PhoenixEventWriter::PhoenixEventWriter() {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";  // no line break inside an event
  builder["precision"] = 6;
  builder["precisionType"] = "significant";
  // NaN and the infinities as null and 1e+9999: plain JSON, not jsoncpp's extension.
  builder["useSpecialFloats"] = false;
  _writer.reset(builder.newStreamWriter());
}

std::string PhoenixEventWriter::Text(const Json::Value& value) {
  _text.str(std::string());
  _writer->write(value, &_text);
  return _text.str();
}

}  // namespace EventForms
