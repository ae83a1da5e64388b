#pragma once

#include <vector>

#include "DataStructure/ThreeVector.hh"

namespace EventViewer {

// Marks a coordinate or parameter that no detector filled for the current event.
constexpr double kNoData = 5673390.0;

// A point of a fixed slot is drawn only when a detector filled it.
inline bool IsPresent(const VANT::ThreeVector& point) { return point.z() != kNoData; }

// The display record of one reconstructed event: everything the HepRep export
// draws, copied out of the framework's data. Positions in mm, global frame;
// momenta in the framework's unit. Tracker 0 (upstream) fields start with tku,
// tracker 1 (downstream) with tkd; station s goes to slot s-1, plane p to element p.
class EVEvent {
 public:
  // The record's fixed shapes.
  static constexpr int kTofStations = 3;
  static constexpr int kTrackerStations = 5;  // stations 1 to 5
  static constexpr int kStraightTrackPoints = 2;
  static constexpr int kPlanes = 3;  // planes 0 to 2
  static constexpr int kHelicalParameters = 8;

  EVEvent();
  virtual ~EVEvent() = default;
  EVEvent(const EVEvent&) = default;
  EVEvent& operator=(const EVEvent&) = default;
  EVEvent(EVEvent&&) = default;
  EVEvent& operator=(EVEvent&&) = default;

  // Fixed slots to kNoData, lists emptied; the three numbers stay.
  void Reset();

  int runNumber = 0;
  int spillNumber = 0;
  int eventNumber = 0;  // position in the spill's list of reconstructed events

  std::vector<VANT::ThreeVector> tofPoints;  // 3: TOF0, TOF1, TOF2

  std::vector<VANT::ThreeVector> tkuTrackPointPositions;  // 5 stations
  std::vector<VANT::ThreeVector> tkuTrackPointMomenta;    // 5 stations
  std::vector<VANT::ThreeVector> tkuSpacePoints;          // any length
  std::vector<VANT::ThreeVector> tkuStraightTrack;        // 2: z = 13908, 15109 mm
  // [plane 0..2][0: alphas, 1: z values], sign-inverted for tracker 0.
  std::vector<std::vector<std::vector<double>>> tkuClusterInfo;
  // circle x, circle y, radius, ds/dz, s-z intercept, reference x, y, z.
  std::vector<double> tkuHelicalTrack;

  std::vector<VANT::ThreeVector> tkdTrackPointPositions;
  std::vector<VANT::ThreeVector> tkdTrackPointMomenta;
  std::vector<VANT::ThreeVector> tkdSpacePoints;
  std::vector<VANT::ThreeVector> tkdStraightTrack;  // 2: z = 18804, 20005 mm
  std::vector<std::vector<std::vector<double>>> tkdClusterInfo;
  std::vector<double> tkdHelicalTrack;
};

}  // namespace EventViewer
