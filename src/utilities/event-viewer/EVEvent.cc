#include "event-viewer/EVEvent.hh"

namespace EventViewer {

namespace {

using ClusterInfo = std::vector<std::vector<std::vector<double>>>;

// 3 planes, each an empty alpha list and an empty z list.
ClusterInfo EmptyClusterInfo() { return ClusterInfo(EVEvent::kPlanes, std::vector<std::vector<double>>(2)); }

void Fill(std::vector<VANT::ThreeVector>& slots, double value) {
  for (VANT::ThreeVector& slot : slots) slot.SetXYZ(value, value, value);
}

}  // namespace

EVEvent::EVEvent()
    : tofPoints(kTofStations),
      tkuTrackPointPositions(kTrackerStations),
      tkuTrackPointMomenta(kTrackerStations),
      tkuStraightTrack(kStraightTrackPoints),
      tkuClusterInfo(EmptyClusterInfo()),
      tkuHelicalTrack(kHelicalParameters, 0.0),
      tkdTrackPointPositions(kTrackerStations),
      tkdTrackPointMomenta(kTrackerStations),
      tkdStraightTrack(kStraightTrackPoints),
      tkdClusterInfo(EmptyClusterInfo()),
      tkdHelicalTrack(kHelicalParameters, 0.0) {}

void EVEvent::Reset() {
  Fill(tofPoints, kNoData);
  Fill(tkuTrackPointPositions, kNoData);
  Fill(tkuTrackPointMomenta, kNoData);
  Fill(tkuStraightTrack, kNoData);
  Fill(tkdTrackPointPositions, kNoData);
  Fill(tkdTrackPointMomenta, kNoData);
  Fill(tkdStraightTrack, kNoData);

  tkuSpacePoints.clear();
  tkdSpacePoints.clear();

  // Replaced rather than cleared plane by plane, so the 3 x 2 shape holds
  // whatever a writer did to the outer lists.
  tkuClusterInfo = EmptyClusterInfo();
  tkdClusterInfo = EmptyClusterInfo();

  tkuHelicalTrack.assign(kHelicalParameters, kNoData);
  tkdHelicalTrack.assign(kHelicalParameters, kNoData);
}

}  // namespace EventViewer
