#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DataStructure/Data.hh"
#include "Utils/Exception.hh"

namespace VANT {
namespace SpillDocumentRules {

// The JSON types the rules tell apart; an integer is a number written as one.
enum class Type { null, boolean, integer, real, string, array, object };

// Where a value stands in the document: made into text only for a fault's message.
class Path {
 public:
  Path() = default;  // the document itself
  Path(const Path& parent, const char* key) : parent(&parent), key(key) {}
  Path(const Path& parent, std::size_t index) : parent(&parent), index(index) {}

  // "recon_events[2].sci_fi_event.clusters[0].alpha"; empty for the document.
  std::string Text() const {
    if (parent == nullptr) return std::string();
    std::string text = parent->Text();
    if (key == nullptr) return text + "[" + std::to_string(index) + "]";
    return text.empty() ? std::string(key) : text + "." + key;
  }

 private:
  const Path* parent = nullptr;  // not owned: the enclosing value's path, on the caller's stack
  const char* key = nullptr;     // null for an array entry
  std::size_t index = 0;
};

[[noreturn]] inline void Fail(const std::string& message) {
  throw Exceptions::Exception(Exceptions::recoverable, message, "JsonCppSpillConverter::_convert");
}

// The rules that build a spill's Data record from its JSON document, written
// once over any reader of JSON. A View offers, for its Value (a handle on one
// JSON value):
//   static Type TypeOf(Value&);
//   static bool Find(Value& object, const char* key, Value& member);  // false when absent
//   static bool IntValue(Value& integer, int& out);                  // false when it does not fit
//   static double NumberValue(Value& number);                        // an integer or a real
//   static std::string StringValue(Value& string);
//   template <typename F> static void ForEach(Value& array, F each);  // each(Value& entry, size_t index)
// A View may throw where it cannot follow the document; whatever it throws
// passes through.
template <typename View>
class SpillBuilder {
 public:
  using Value = typename View::Value;

  static std::unique_ptr<Data> Read(Value& document) {
    if (View::TypeOf(document) != Type::object) Fail("the spill document is not an object");
    std::unique_ptr<Data> data(new Data());
    static const char* const kSpillKeys[] = {"daq_event_type", "run_number", "spill_number", "recon_events"};
    bool has_spill = false;
    Value member;
    for (const char* key : kSpillKeys) has_spill = has_spill || View::Find(document, key, member);
    if (has_spill) data->SetSpill(ReadSpill(document).release());
    return data;
  }

 private:
  // A leaf: must be present.
  static Value Leaf(Value& object, const char* key, const Path& path) {
    Value value;
    if (!View::Find(object, key, value)) Fail(Path(path, key).Text() + " is missing");
    return value;
  }

  static int AsInt(Value& value, const Path& path) {
    // A real such as 3.0 is not taken: integers must be written as integers.
    if (View::TypeOf(value) != Type::integer) Fail(path.Text() + " is not an integer");
    int out = 0;
    if (!View::IntValue(value, out)) Fail(path.Text() + " does not fit an int");
    return out;
  }

  static double AsNumber(Value& value, const Path& path) {
    const Type type = View::TypeOf(value);
    if (type != Type::integer && type != Type::real) Fail(path.Text() + " is not a number");
    return View::NumberValue(value);
  }

  static std::string AsString(Value& value, const Path& path) {
    if (View::TypeOf(value) != Type::string) Fail(path.Text() + " is not a string");
    return View::StringValue(value);
  }

  static int Int(Value& object, const char* key, const Path& path) {
    Value value = Leaf(object, key, path);
    return AsInt(value, Path(path, key));
  }

  static double Number(Value& object, const char* key, const Path& path) {
    Value value = Leaf(object, key, path);
    return AsNumber(value, Path(path, key));
  }

  // A container: missing or null gives false; anything but the type asked for is a fault.
  static bool Container(Value& object, const char* key, const Path& path, Type type, Value& value) {
    if (!View::Find(object, key, value)) return false;
    const Type found = View::TypeOf(value);
    if (found == Type::null) return false;
    if (found != type) Fail(Path(path, key).Text() + (type == Type::object ? " is not an object" : " is not an array"));
    return true;
  }

  static void RequireObject(Value& value, const Path& path) {
    if (View::TypeOf(value) != Type::object) Fail(path.Text() + " is not an object");
  }

  static ThreeVector Vector(Value& object, const char* key, const Path& path) {
    Value value = Leaf(object, key, path);
    const Path here(path, key);
    RequireObject(value, here);
    const double x = Number(value, "x", here);
    const double y = Number(value, "y", here);
    const double z = Number(value, "z", here);
    return ThreeVector(x, y, z);
  }

  // Calls read(entry, entry_path) for every entry of the array under key, each of which must be an object.
  template <typename ReadEntry>
  static void ForEachObject(Value& object, const char* key, const Path& path, ReadEntry read) {
    Value array;
    if (!Container(object, key, path, Type::array, array)) return;
    const Path here(path, key);
    View::ForEach(array, [&](Value& entry, std::size_t i) {
      const Path entry_path(here, i);
      RequireObject(entry, entry_path);
      read(entry, entry_path);
    });
  }

  static std::unique_ptr<Spill> ReadSpill(Value& document) {
    std::unique_ptr<Spill> spill(new Spill());
    const Path root;
    Value value;
    // At the top level a missing leaf reads as empty: a record may carry only some of them.
    if (View::Find(document, "daq_event_type", value))
      spill->SetDaqEventType(AsString(value, Path(root, "daq_event_type")));
    if (View::Find(document, "run_number", value)) spill->SetRunNumber(AsInt(value, Path(root, "run_number")));
    if (View::Find(document, "spill_number", value)) spill->SetSpillNumber(AsInt(value, Path(root, "spill_number")));

    Value events;
    if (!Container(document, "recon_events", root, Type::array, events)) return spill;
    const Path here(root, "recon_events");
    std::vector<std::unique_ptr<ReconEvent>> read;
    View::ForEach(events, [&](Value& entry, std::size_t i) {
      const Path path(here, i);
      const Type type = View::TypeOf(entry);
      if (type == Type::null) {
        read.emplace_back();
        return;
      }
      if (type != Type::object) Fail(path.Text() + " is not an object");
      read.push_back(ReadReconEvent(entry, path));
    });
    std::unique_ptr<ReconEventPArray> list(new ReconEventPArray());
    list->reserve(read.size());
    for (auto& event : read) list->push_back(event.release());
    spill->SetReconEvents(list.release());
    return spill;
  }

  static std::unique_ptr<ReconEvent> ReadReconEvent(Value& entry, const Path& path) {
    std::unique_ptr<ReconEvent> event(new ReconEvent());
    Value part;
    if (Container(entry, "tof_event", path, Type::object, part))
      event->SetTOFEvent(ReadTOFEvent(part, Path(path, "tof_event")).release());
    if (Container(entry, "sci_fi_event", path, Type::object, part))
      event->SetSciFiEvent(ReadSciFiEvent(part, Path(path, "sci_fi_event")).release());
    return event;
  }

  static std::unique_ptr<TOFEvent> ReadTOFEvent(Value& tof, const Path& path) {
    std::unique_ptr<TOFEvent> event(new TOFEvent());
    Value points;
    if (!Container(tof, "tof_space_points", path, Type::object, points)) return event;
    const Path here(path, "tof_space_points");
    TOFEventSpacePoint space_points;
    space_points.SetTOF0SpacePointArray(ReadTOFStation(points, "tof0", here));
    space_points.SetTOF1SpacePointArray(ReadTOFStation(points, "tof1", here));
    space_points.SetTOF2SpacePointArray(ReadTOFStation(points, "tof2", here));
    event->SetTOFEventSpacePoint(std::move(space_points));
    return event;
  }

  static TOFSpacePointArray ReadTOFStation(Value& points, const char* key, const Path& path) {
    TOFSpacePointArray station;
    ForEachObject(points, key, path, [&](Value& entry, const Path& here) {
      TOFSpacePoint point;
      point.SetGlobalPosX(Number(entry, "global_pos_x", here));
      point.SetGlobalPosY(Number(entry, "global_pos_y", here));
      point.SetGlobalPosZ(Number(entry, "global_pos_z", here));
      station.push_back(point);
    });
    return station;
  }

  static std::unique_ptr<SciFiEvent> ReadSciFiEvent(Value& scifi, const Path& path) {
    std::unique_ptr<SciFiEvent> event(new SciFiEvent());
    ForEachObject(scifi, "clusters", path, [&](Value& entry, const Path& here) {
      std::unique_ptr<SciFiCluster> cluster(new SciFiCluster());
      cluster->SetTracker(Int(entry, "tracker", here));
      cluster->SetStation(Int(entry, "station", here));
      cluster->SetPlane(Int(entry, "plane", here));
      cluster->SetAlpha(Number(entry, "alpha", here));
      cluster->SetPosition(Vector(entry, "position", here));
      event->AddCluster(cluster.release());
    });
    ForEachObject(scifi, "spacepoints", path, [&](Value& entry, const Path& here) {
      std::unique_ptr<SciFiSpacePoint> point(new SciFiSpacePoint());
      point->SetTracker(Int(entry, "tracker", here));
      point->SetStation(Int(entry, "station", here));
      point->SetPosition(Vector(entry, "position", here));
      event->AddSpacePoint(point.release());
    });
    ForEachObject(scifi, "straight_pr_tracks", path, [&](Value& entry, const Path& here) {
      std::unique_ptr<SciFiStraightPRTrack> track(new SciFiStraightPRTrack());
      track->SetTracker(Int(entry, "tracker", here));
      track->SetX0(Number(entry, "x0", here));
      track->SetMx(Number(entry, "mx", here));
      track->SetY0(Number(entry, "y0", here));
      track->SetMy(Number(entry, "my", here));
      event->AddStraightPRTrack(track.release());
    });
    ForEachObject(scifi, "helical_pr_tracks", path, [&](Value& entry, const Path& here) {
      std::unique_ptr<SciFiHelicalPRTrack> track(new SciFiHelicalPRTrack());
      track->SetTracker(Int(entry, "tracker", here));
      track->SetCircleX0(Number(entry, "circle_x0", here));
      track->SetCircleY0(Number(entry, "circle_y0", here));
      track->SetRadius(Number(entry, "radius", here));
      track->SetDsDz(Number(entry, "dsdz", here));
      track->SetLineSzC(Number(entry, "line_sz_c", here));
      track->SetReferencePosition(Vector(entry, "reference_position", here));
      event->AddHelicalPRTrack(track.release());
    });
    ForEachObject(scifi, "tracks", path, [&](Value& entry, const Path& here) {
      std::unique_ptr<SciFiTrack> track(new SciFiTrack());
      track->SetTracker(Int(entry, "tracker", here));
      ForEachObject(entry, "track_points", here, [&](Value& point_entry, const Path& point_path) {
        std::unique_ptr<SciFiTrackPoint> point(new SciFiTrackPoint());
        point->SetTracker(Int(point_entry, "tracker", point_path));
        point->SetStation(Int(point_entry, "station", point_path));
        point->SetPlane(Int(point_entry, "plane", point_path));
        point->SetPosition(Vector(point_entry, "position", point_path));
        point->SetMomentum(Vector(point_entry, "momentum", point_path));
        track->AddTrackPoint(point.release());
      });
      event->AddTrack(track.release());
    });
    return event;
  }
};

}  // namespace SpillDocumentRules
}  // namespace VANT
