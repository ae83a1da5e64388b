#pragma once

#include <string>
#include <vector>

#include "DataStructure/ReconEvent.hh"
#include "DataStructure/SciFiEvent.hh"
#include "DataStructure/Spill.hh"
#include "DataStructure/TOFEvent.hh"
#include "DataStructure/ThreeVector.hh"

// Small builders of framework records for the reader and reducer tests.
namespace evtest {

using VANT::ThreeVector;

inline VANT::TOFSpacePointArray TofPoints(const std::vector<ThreeVector>& positions) {
  VANT::TOFSpacePointArray points;
  for (const ThreeVector& p : positions) {
    VANT::TOFSpacePoint point;
    point.SetGlobalPosX(p.x());
    point.SetGlobalPosY(p.y());
    point.SetGlobalPosZ(p.z());
    points.push_back(point);
  }
  return points;
}

// A TOF event with the given space points per station; caller owns it.
inline VANT::TOFEvent* MakeTofEvent(const std::vector<ThreeVector>& tof0, const std::vector<ThreeVector>& tof1,
                                    const std::vector<ThreeVector>& tof2) {
  VANT::TOFEventSpacePoint points;
  points.SetTOF0SpacePointArray(TofPoints(tof0));
  points.SetTOF1SpacePointArray(TofPoints(tof1));
  points.SetTOF2SpacePointArray(TofPoints(tof2));
  auto* event = new VANT::TOFEvent();
  event->SetTOFEventSpacePoint(points);
  return event;
}

inline VANT::SciFiCluster* MakeCluster(int tracker, int plane, double alpha, double z) {
  auto* cluster = new VANT::SciFiCluster();
  cluster->SetTracker(tracker);
  cluster->SetPlane(plane);
  cluster->SetAlpha(alpha);
  cluster->SetPosition(ThreeVector(0.0, 0.0, z));
  return cluster;
}

inline VANT::SciFiTrackPoint* MakeTrackPoint(int tracker, int station, const ThreeVector& position,
                                             const ThreeVector& momentum) {
  auto* point = new VANT::SciFiTrackPoint();
  point->SetTracker(tracker);
  point->SetStation(station);
  point->SetPosition(position);
  point->SetMomentum(momentum);
  return point;
}

// A track holding the given points (ownership passes to the track).
inline VANT::SciFiTrack* MakeTrack(const std::vector<VANT::SciFiTrackPoint*>& points) {
  auto* track = new VANT::SciFiTrack();
  for (VANT::SciFiTrackPoint* point : points) track->AddTrackPoint(point);
  return track;
}

inline VANT::SciFiSpacePoint* MakeSpacePoint(int tracker, const ThreeVector& position) {
  auto* point = new VANT::SciFiSpacePoint();
  point->SetTracker(tracker);
  point->SetPosition(position);
  return point;
}

inline VANT::SciFiStraightPRTrack* MakeStraightTrack(int tracker, double x0, double mx, double y0, double my) {
  auto* track = new VANT::SciFiStraightPRTrack();
  track->SetTracker(tracker);
  track->SetX0(x0);
  track->SetMx(mx);
  track->SetY0(y0);
  track->SetMy(my);
  return track;
}

// Parameters in the record's order: circle x, circle y, radius, ds/dz, intercept, reference x, y, z.
inline VANT::SciFiHelicalPRTrack* MakeHelicalTrack(int tracker, const std::vector<double>& p) {
  auto* track = new VANT::SciFiHelicalPRTrack();
  track->SetTracker(tracker);
  track->SetCircleX0(p.at(0));
  track->SetCircleY0(p.at(1));
  track->SetRadius(p.at(2));
  track->SetDsDz(p.at(3));
  track->SetLineSzC(p.at(4));
  track->SetReferencePosition(ThreeVector(p.at(5), p.at(6), p.at(7)));
  return track;
}

// A reconstructed event owning the given detector events (either may be null).
inline VANT::ReconEvent* MakeReconEvent(VANT::TOFEvent* tof, VANT::SciFiEvent* scifi) {
  auto* event = new VANT::ReconEvent();
  event->SetTOFEvent(tof);
  event->SetSciFiEvent(scifi);
  return event;
}

// One event with a point in every TOF station and a tracker-0 and a tracker-1 track point: mask 62.
inline VANT::ReconEvent* MakeFullEvent() {
  auto* scifi = new VANT::SciFiEvent();
  scifi->AddTrack(MakeTrack({MakeTrackPoint(0, 3, {1.0, 2.0, 14500.0}, {0.0, 0.0, 200.0})}));
  scifi->AddTrack(MakeTrack({MakeTrackPoint(1, 3, {3.0, 4.0, 19400.0}, {0.0, 0.0, 190.0})}));
  scifi->AddSpacePoint(MakeSpacePoint(0, {1.0, 2.0, 14500.0}));
  scifi->AddStraightPRTrack(MakeStraightTrack(1, 1.0, 0.001, -2.0, 0.0));
  scifi->AddHelicalPRTrack(MakeHelicalTrack(0, {10.0, -5.0, 80.0, 0.2, 0.5, 0.0, 0.0, 0.0}));
  return MakeReconEvent(MakeTofEvent({{0, 0, 5000}}, {{0, 0, 12000}}, {{0, 0, 21000}}), scifi);
}

// A spill owning the given event list (null allowed).
inline VANT::Spill MakeSpill(const std::string& type, int run, int spillNumber, VANT::ReconEventPArray* events) {
  VANT::Spill spill;
  spill.SetDaqEventType(type);
  spill.SetRunNumber(run);
  spill.SetSpillNumber(spillNumber);
  spill.SetReconEvents(events);
  return spill;
}

}  // namespace evtest
