#pragma once

#include <vector>

#include "DataStructure/ThreeVector.hh"
#include "event-viewer/DisplayStyle.hh"
#include "event-viewer/EVEvent.hh"

namespace EventViewer {

enum class Tracker { upstream = 0, downstream = 1 };

// One tracker's part of an event record, as every form reads it: the record
// holds the two trackers in parallel tku and tkd fields, and this is the one
// place that knows which field belongs to which tracker. Not owned: valid
// while the record is.
struct TrackerView {
  Tracker tracker;
  const TrackerDisplay& names;                                    // its HepRep type names
  const std::vector<VANT::ThreeVector>& trackPointPositions;      // 5 stations, mm
  const std::vector<VANT::ThreeVector>& trackPointMomenta;        // 5 stations
  const std::vector<VANT::ThreeVector>& spacePoints;              // mm
  const std::vector<VANT::ThreeVector>& straightTrack;            // 2 points, mm
  const std::vector<std::vector<std::vector<double>>>& clusters;  // [plane][0: alphas, 1: z values]
  const std::vector<double>& helicalTrack;                        // the eight helix parameters
};

inline TrackerView ViewOf(const EVEvent& event, Tracker tracker) {
  if (tracker == Tracker::upstream) {
    return {tracker,
            display::kUpstream,
            event.tkuTrackPointPositions,
            event.tkuTrackPointMomenta,
            event.tkuSpacePoints,
            event.tkuStraightTrack,
            event.tkuClusterInfo,
            event.tkuHelicalTrack};
  }
  return {tracker,
          display::kDownstream,
          event.tkdTrackPointPositions,
          event.tkdTrackPointMomenta,
          event.tkdSpacePoints,
          event.tkdStraightTrack,
          event.tkdClusterInfo,
          event.tkdHelicalTrack};
}

// Both trackers, upstream first.
constexpr Tracker kTrackers[] = {Tracker::upstream, Tracker::downstream};

}  // namespace EventViewer
