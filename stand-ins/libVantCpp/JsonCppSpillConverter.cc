#include "Converters/JsonCppSpillConverter.hh"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Utils/Exception.hh"

namespace VANT {

namespace {

// Reads one spill document; every fault is thrown with the JSON path of the value concerned.
class SpillReader {
 public:
  static Data* Read(const Json::Value& document) {
    if (!document.isObject()) Fail("the spill document is not an object");
    std::unique_ptr<Data> data(new Data());
    static const char* const kSpillKeys[] = {"daq_event_type", "run_number", "spill_number", "recon_events"};
    bool has_spill = false;
    for (const char* key : kSpillKeys) has_spill = has_spill || document.isMember(key);
    if (has_spill) data->SetSpill(ReadSpill(document).release());
    return data.release();
  }

 private:
  [[noreturn]] static void Fail(const std::string& message) {
    throw Exceptions::Exception(Exceptions::recoverable, message, "JsonCppSpillConverter::_convert");
  }

  static std::string Join(const std::string& path, const char* key) {
    return path.empty() ? std::string(key) : path + "." + key;
  }

  static std::string Index(const std::string& path, Json::ArrayIndex i) {
    return path + "[" + std::to_string(i) + "]";
  }

  // A leaf: must be present.
  static const Json::Value& Leaf(const Json::Value& object, const char* key, const std::string& path) {
    const Json::Value* value = object.find(key, key + std::char_traits<char>::length(key));
    if (value == nullptr) Fail(Join(path, key) + " is missing");
    return *value;
  }

  static int AsInt(const Json::Value& value, const std::string& path) {
    // A real such as 3.0 is not taken: integers must be written as integers.
    if (value.type() != Json::intValue && value.type() != Json::uintValue) Fail(path + " is not an integer");
    if (!value.isInt()) Fail(path + " does not fit an int");
    return value.asInt();
  }

  static double AsNumber(const Json::Value& value, const std::string& path) {
    if (!value.isDouble()) Fail(path + " is not a number");
    return value.asDouble();
  }

  static std::string AsString(const Json::Value& value, const std::string& path) {
    if (!value.isString()) Fail(path + " is not a string");
    return value.asString();
  }

  static int Int(const Json::Value& object, const char* key, const std::string& path) {
    return AsInt(Leaf(object, key, path), Join(path, key));
  }

  static double Number(const Json::Value& object, const char* key, const std::string& path) {
    return AsNumber(Leaf(object, key, path), Join(path, key));
  }

  // A container: missing or null gives null; anything but an object is a fault.
  static const Json::Value* Object(const Json::Value& object, const char* key, const std::string& path) {
    const Json::Value* value = object.find(key, key + std::char_traits<char>::length(key));
    if (value == nullptr || value->isNull()) return nullptr;
    if (!value->isObject()) Fail(Join(path, key) + " is not an object");
    return value;
  }

  static const Json::Value* Array(const Json::Value& object, const char* key, const std::string& path) {
    const Json::Value* value = object.find(key, key + std::char_traits<char>::length(key));
    if (value == nullptr || value->isNull()) return nullptr;
    if (!value->isArray()) Fail(Join(path, key) + " is not an array");
    return value;
  }

  static void RequireObject(const Json::Value& value, const std::string& path) {
    if (!value.isObject()) Fail(path + " is not an object");
  }

  static ThreeVector Vector(const Json::Value& object, const char* key, const std::string& path) {
    const Json::Value& value = Leaf(object, key, path);
    const std::string here = Join(path, key);
    RequireObject(value, here);
    return ThreeVector(Number(value, "x", here), Number(value, "y", here), Number(value, "z", here));
  }

  // Calls read(entry, entry_path) for every entry of the array under key, each of which must be an object.
  template <typename ReadEntry>
  static void ForEachObject(const Json::Value& object, const char* key, const std::string& path,
                            ReadEntry read) {
    const Json::Value* array = Array(object, key, path);
    if (array == nullptr) return;
    const std::string here = Join(path, key);
    for (Json::ArrayIndex i = 0; i < array->size(); ++i) {
      const std::string entry_path = Index(here, i);
      RequireObject((*array)[i], entry_path);
      read((*array)[i], entry_path);
    }
  }

  static std::unique_ptr<Spill> ReadSpill(const Json::Value& document) {
    std::unique_ptr<Spill> spill(new Spill());
    // At the top level a missing leaf reads as empty: a record may carry only some of them.
    if (document.isMember("daq_event_type"))
      spill->SetDaqEventType(AsString(document["daq_event_type"], "daq_event_type"));
    if (document.isMember("run_number")) spill->SetRunNumber(AsInt(document["run_number"], "run_number"));
    if (document.isMember("spill_number")) spill->SetSpillNumber(AsInt(document["spill_number"], "spill_number"));

    const Json::Value* events = Array(document, "recon_events", "");
    if (events == nullptr) return spill;
    std::vector<std::unique_ptr<ReconEvent>> read;
    for (Json::ArrayIndex i = 0; i < events->size(); ++i) {
      const Json::Value& entry = (*events)[i];
      const std::string path = Index("recon_events", i);
      if (entry.isNull()) {
        read.emplace_back();
        continue;
      }
      RequireObject(entry, path);
      read.push_back(ReadReconEvent(entry, path));
    }
    std::unique_ptr<ReconEventPArray> list(new ReconEventPArray());
    list->reserve(read.size());
    for (auto& event : read) list->push_back(event.release());
    spill->SetReconEvents(list.release());
    return spill;
  }

  static std::unique_ptr<ReconEvent> ReadReconEvent(const Json::Value& entry, const std::string& path) {
    std::unique_ptr<ReconEvent> event(new ReconEvent());
    if (const Json::Value* tof = Object(entry, "tof_event", path))
      event->SetTOFEvent(ReadTOFEvent(*tof, Join(path, "tof_event")).release());
    if (const Json::Value* scifi = Object(entry, "sci_fi_event", path))
      event->SetSciFiEvent(ReadSciFiEvent(*scifi, Join(path, "sci_fi_event")).release());
    return event;
  }

  static std::unique_ptr<TOFEvent> ReadTOFEvent(const Json::Value& tof, const std::string& path) {
    std::unique_ptr<TOFEvent> event(new TOFEvent());
    const Json::Value* points = Object(tof, "tof_space_points", path);
    if (points == nullptr) return event;
    const std::string here = Join(path, "tof_space_points");
    TOFEventSpacePoint space_points;
    space_points.SetTOF0SpacePointArray(ReadTOFStation(*points, "tof0", here));
    space_points.SetTOF1SpacePointArray(ReadTOFStation(*points, "tof1", here));
    space_points.SetTOF2SpacePointArray(ReadTOFStation(*points, "tof2", here));
    event->SetTOFEventSpacePoint(std::move(space_points));
    return event;
  }

  static TOFSpacePointArray ReadTOFStation(const Json::Value& points, const char* key, const std::string& path) {
    TOFSpacePointArray station;
    ForEachObject(points, key, path, [&](const Json::Value& entry, const std::string& here) {
      TOFSpacePoint point;
      point.SetGlobalPosX(Number(entry, "global_pos_x", here));
      point.SetGlobalPosY(Number(entry, "global_pos_y", here));
      point.SetGlobalPosZ(Number(entry, "global_pos_z", here));
      station.push_back(point);
    });
    return station;
  }

  static std::unique_ptr<SciFiEvent> ReadSciFiEvent(const Json::Value& scifi, const std::string& path) {
    std::unique_ptr<SciFiEvent> event(new SciFiEvent());
    ForEachObject(scifi, "clusters", path, [&](const Json::Value& entry, const std::string& here) {
      std::unique_ptr<SciFiCluster> cluster(new SciFiCluster());
      cluster->SetTracker(Int(entry, "tracker", here));
      cluster->SetStation(Int(entry, "station", here));
      cluster->SetPlane(Int(entry, "plane", here));
      cluster->SetAlpha(Number(entry, "alpha", here));
      cluster->SetPosition(Vector(entry, "position", here));
      event->AddCluster(cluster.release());
    });
    ForEachObject(scifi, "spacepoints", path, [&](const Json::Value& entry, const std::string& here) {
      std::unique_ptr<SciFiSpacePoint> point(new SciFiSpacePoint());
      point->SetTracker(Int(entry, "tracker", here));
      point->SetStation(Int(entry, "station", here));
      point->SetPosition(Vector(entry, "position", here));
      event->AddSpacePoint(point.release());
    });
    ForEachObject(scifi, "straight_pr_tracks", path, [&](const Json::Value& entry, const std::string& here) {
      std::unique_ptr<SciFiStraightPRTrack> track(new SciFiStraightPRTrack());
      track->SetTracker(Int(entry, "tracker", here));
      track->SetX0(Number(entry, "x0", here));
      track->SetMx(Number(entry, "mx", here));
      track->SetY0(Number(entry, "y0", here));
      track->SetMy(Number(entry, "my", here));
      event->AddStraightPRTrack(track.release());
    });
    ForEachObject(scifi, "helical_pr_tracks", path, [&](const Json::Value& entry, const std::string& here) {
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
    ForEachObject(scifi, "tracks", path, [&](const Json::Value& entry, const std::string& here) {
      std::unique_ptr<SciFiTrack> track(new SciFiTrack());
      track->SetTracker(Int(entry, "tracker", here));
      ForEachObject(entry, "track_points", here, [&](const Json::Value& point_entry, const std::string& point_path) {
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

}  // namespace

Data* JsonCppSpillConverter::_convert(const Json::Value* document) const { return SpillReader::Read(*document); }

}  // namespace VANT
