#pragma once

#include <memory>
#include <string>

#include "Converters/JsonCppSpillConverter.hh"
#include "DataStructure/Data.hh"
#include "Utils/JsonWrapper.hh"

namespace VANT {
namespace SpillDocuments {

// One spill with every kind of record; the second recon event is null and the
// third has a TOF event without space points and no tracker data.
inline const char* Full() {
  return R"({
  "daq_event_type": "physics_event", "run_number": 512, "spill_number": 40, "ignored_key": [1, 2],
  "recon_events": [
    {
      "tof_event": {"tof_space_points": {
        "tof0": [{"global_pos_x": 1.0, "global_pos_y": 2.0, "global_pos_z": 3.0},
                 {"global_pos_x": 4, "global_pos_y": 5, "global_pos_z": 6}],
        "tof1": [{"global_pos_x": -1.5, "global_pos_y": 0.25, "global_pos_z": 7000.0}]}},
      "sci_fi_event": {
        "clusters": [{"tracker": 0, "station": 1, "plane": 2, "alpha": 0.25,
                      "position": {"x": 0.5, "y": -0.5, "z": 1200.0}}],
        "spacepoints": [{"tracker": 1, "station": 5, "position": {"x": 1.0, "y": 2.0, "z": 3.0}}],
        "straight_pr_tracks": [{"tracker": 0, "x0": 1.0, "mx": 0.001, "y0": -2.0, "my": 0.5}],
        "helical_pr_tracks": [{"tracker": 1, "circle_x0": 10.0, "circle_y0": -5.0, "radius": 80.0,
                               "dsdz": 0.2, "line_sz_c": 0.5,
                               "reference_position": {"x": 7.0, "y": 8.0, "z": 9.0}}],
        "tracks": [{"tracker": 1, "track_points": [
          {"tracker": 1, "station": 3, "plane": 1,
           "position": {"x": 1.0, "y": 2.0, "z": 3.0}, "momentum": {"x": 0.1, "y": -0.2, "z": 200.0}},
          {"tracker": 1, "station": 4, "plane": 0,
           "position": {"x": 4.0, "y": 5.0, "z": 6.0}, "momentum": {"x": 0.0, "y": 0.0, "z": 199.5}}]}]
      }
    },
    null,
    {"tof_event": {}, "sci_fi_event": null}
  ]
})";
}

// The record the spill converter builds from text; the caller owns it.
inline std::unique_ptr<Data> Convert(const std::string& text) {
  const Json::Value document = JsonWrapper::StringToJson(text);
  return std::unique_ptr<Data>(JsonCppSpillConverter().convert(&document));
}

}  // namespace SpillDocuments
}  // namespace VANT
