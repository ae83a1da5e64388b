/*
 * Copies the events of a spill into a display record, one at a time, and exports those whose
 * detectors satisfy the requested mode. Both read methods take the same path: StartEvent empties
 * the record and the mask, FillEvent runs the TOF and tracker steps, and ExportEvent hands the
 * record on. These steps share the members event, detectorMask, tofEvent and scifiEvent. The mask
 * is built by addition, so StartEvent must come before each filling and each step may run once per
 * event.
 */
#include "event-viewer/EVExporter.hh"

#include <cmath>
#include <cstddef>
#include <iostream>

#include "event-viewer/EVExportRun.hh"
#include "event-viewer/EVHepRepExporter.hh"
#include "event-viewer/ProgressLines.hh"

namespace EventViewer {

namespace {

// One bit per detector, so a sum names a set: TOF0 with tracker 1 gives 2 + 16 = 18. Bit 0 is left
// free, which lets 1 serve as a special mode and return value.
constexpr int kTof0Flag = 2;
constexpr int kTof1Flag = 4;
constexpr int kTracker0Flag = 8;
constexpr int kTracker1Flag = 16;
constexpr int kTof2Flag = 32;

// z (mm, global) at which a straight track of each tracker is evaluated.
constexpr double kStraightTrackZ[2][2] = {{13908.0, 15109.0}, {18804.0, 20005.0}};

bool IsTracker(int tracker) { return tracker == 0 || tracker == 1; }

// Mode 0 takes every event, mode 1 those with an empty mask, and any other mode an exact match: 6
// takes TOF0 with TOF1, but not mask 14, where tracker 0 has data too.
bool PassesExportRule(int mode, int detectorMask) {
  return mode == 0 || (mode == 1 && detectorMask == 0) || detectorMask == mode;
}

void ReportNotAvailable(int eventIndex) {
  std::cerr << "Event " << eventIndex << " not available in current spill!" << std::endl;
}

// The event at index, or null when the spill has none there.
VANT::ReconEvent* EventAt(const VANT::Spill* spill, int index) {
  // The sign is tested before the cast below, which would turn -1 into a huge index.
  if (spill == nullptr || index < 0) return nullptr;
  const VANT::ReconEventPArray* events = spill->GetReconEvents();
  if (events == nullptr || static_cast<std::size_t>(index) >= events->size()) return nullptr;
  return (*events)[index];
}

// The slot holds one point, so the last of several stays; with none it keeps kNoData and is not
// drawn. The flag is added once however many points there are, as a second addition would carry
// into another detector's bit.
void StoreTofPoints(const VANT::TOFSpacePointArray& points, VANT::ThreeVector& slot, int flag, int& detectorMask) {
  if (!points.empty()) detectorMask += flag;
  for (const VANT::TOFSpacePoint& point : points)
    slot.SetXYZ(point.GetGlobalPosX(), point.GetGlobalPosY(), point.GetGlobalPosZ());
}

}  // namespace

EVExporter::EVExporter(VANT::Spill* spill, EVExportRun* run) : spill(spill), run(run) {}

void EVExporter::ReadAllEvents(int mode, bool verbose) {
  if (spill == nullptr) return;
  // The length is read again before every event.
  for (int i = 0; spill->GetReconEvents() != nullptr && static_cast<std::size_t>(i) < spill->GetReconEvents()->size();
       ++i) {
    // Asked between events, so an event already begun is finished before the spill is left.
    if (run != nullptr && run->StopsHere()) return;
    VANT::ReconEvent* reconEvent = EventAt(spill, i);
    if (reconEvent == nullptr) {
      ReportNotAvailable(i);
      continue;
    }
    StartEvent(i);
    FillEvent(reconEvent);
    if (PassesExportRule(mode, detectorMask)) ExportEvent(0, verbose);
  }
}

int EVExporter::ReadOneEvent(int eventIndex, std::string option, int mode, int display) {
  // Started before the lookup, so that a missing event leaves an empty record and not the data of
  // the one read before.
  StartEvent(eventIndex);
  VANT::ReconEvent* reconEvent = EventAt(spill, eventIndex);
  if (reconEvent == nullptr) {
    ReportNotAvailable(eventIndex);
    return 0;
  }
  FillEvent(reconEvent);

  if (option == "exp") {
    if (PassesExportRule(mode, detectorMask)) ExportEvent(display, true);
  } else if (option != "no_exp") {
    // Reached after the event was filled: the record holds its data although the call returns 0.
    std::cerr << "Error! Wrong option passed to EVExporter::ReadEvent! "
              << "Options are 'exp' to export to HepRep or 'no_exp' not to" << std::endl;
    return 0;
  }
  // An event without detector data answers 1, which no mask can equal, and so differs from the 0
  // of a failed call.
  return detectorMask != 0 ? detectorMask : 1;
}

void EVExporter::ProcessTOFEvent() {
  ProcessTOF0();
  ProcessTOF1();
  ProcessTOF2();
}

void EVExporter::ProcessTOF0() {
  if (tofEvent == nullptr) return;
  StoreTofPoints(tofEvent->GetTOFEventSpacePoint().GetTOF0SpacePointArray(), event.tofPoints[0], kTof0Flag,
                 detectorMask);
}

void EVExporter::ProcessTOF1() {
  if (tofEvent == nullptr) return;
  StoreTofPoints(tofEvent->GetTOFEventSpacePoint().GetTOF1SpacePointArray(), event.tofPoints[1], kTof1Flag,
                 detectorMask);
}

void EVExporter::ProcessTOF2() {
  if (tofEvent == nullptr) return;
  StoreTofPoints(tofEvent->GetTOFEventSpacePoint().GetTOF2SpacePointArray(), event.tofPoints[2], kTof2Flag,
                 detectorMask);
}

void EVExporter::ProcessScifiEvent() {
  if (scifiEvent == nullptr) return;
  // Records with a tracker other than 0 or 1, a plane outside 0 to 2 or a
  // station outside 1 to 5 would address slots the record does not have: skipped.
  for (const VANT::SciFiCluster* cluster : scifiEvent->GetClusters()) {
    if (cluster == nullptr || !IsTracker(cluster->GetTracker())) continue;
    const int plane = cluster->GetPlane();
    if (plane < 0 || plane >= EVEvent::kPlanes) continue;
    // The display takes tracker 0 clusters sign-inverted.
    const double sign = cluster->GetTracker() == 0 ? -1.0 : 1.0;
    // A reference, so that the values land in the record and not in a copy.
    auto& info = cluster->GetTracker() == 0 ? event.tkuClusterInfo : event.tkdClusterInfo;
    // Alpha and z are appended together, so index i means the same cluster in both lists. An alpha
    // of 12.5 in tracker 0 is stored as -12.5.
    info[plane][0].push_back(sign * cluster->GetAlpha());
    info[plane][1].push_back(sign * cluster->GetPosition().z());
  }

  // Counted first and turned into flags after the loops, so each tracker's flag is added at most
  // once. Clusters, space points and pattern recognition tracks do not count towards the mask.
  int storedPoints[2] = {0, 0};
  for (const VANT::SciFiTrack* track : scifiEvent->GetTracks()) {
    if (track == nullptr) continue;
    for (const VANT::SciFiTrackPoint* point : track->GetTrackPoints()) {
      if (point == nullptr || !IsTracker(point->GetTracker())) continue;
      const int station = point->GetStation();
      if (station < 1 || station > EVEvent::kTrackerStations) continue;
      // A NaN differs from kNoData, so IsPresent would take such a point for a filled one.
      if (IsVectorNaN(point->GetPosition()) == 1 || IsVectorNaN(point->GetMomentum()) == 1) continue;
      const int tracker = point->GetTracker();
      (tracker == 0 ? event.tkuTrackPointPositions : event.tkdTrackPointPositions)[station - 1] = point->GetPosition();
      (tracker == 0 ? event.tkuTrackPointMomenta : event.tkdTrackPointMomenta)[station - 1] = point->GetMomentum();
      // When several tracks have a point at the same station, the last one stays in the slot,
      // though each is counted.
      ++storedPoints[tracker];
    }
  }
  if (storedPoints[0] != 0) detectorMask += kTracker0Flag;
  if (storedPoints[1] != 0) detectorMask += kTracker1Flag;

  for (const VANT::SciFiSpacePoint* point : scifiEvent->GetSpacePoints()) {
    if (point == nullptr || !IsTracker(point->GetTracker())) continue;
    (point->GetTracker() == 0 ? event.tkuSpacePoints : event.tkdSpacePoints).push_back(point->GetPosition());
  }

  for (const VANT::SciFiStraightPRTrack* track : scifiEvent->GetStraightPRTracks()) {
    if (track == nullptr || !IsTracker(track->GetTracker())) continue;
    const int tracker = track->GetTracker();
    auto& line = tracker == 0 ? event.tkuStraightTrack : event.tkdStraightTrack;
    for (int k = 0; k < 2; ++k) {
      // The line is x = X0 + Mx * z, likewise for y: X0 = 10 and Mx = 0.001 at z = 13908 give x =
      // 23.908. A later track of the same tracker replaces both points.
      const double z = kStraightTrackZ[tracker][k];
      line[k].SetXYZ(track->GetX0() + track->GetMx() * z, track->GetY0() + track->GetMy() * z, z);
    }
  }

  for (const VANT::SciFiHelicalPRTrack* track : scifiEvent->GetHelicalPRTracks()) {
    if (track == nullptr || !IsTracker(track->GetTracker())) continue;
    // The list below follows the order of the record's eight helix parameters, which are told
    // apart by position alone; the last track of a tracker stays.
    const VANT::ThreeVector& reference = track->GetReferencePosition();
    (track->GetTracker() == 0 ? event.tkuHelicalTrack : event.tkdHelicalTrack) = {
        track->GetCircleX0(), track->GetCircleY0(), track->GetRadius(), track->GetDsDz(),
        track->GetLineSzC(),  reference.x(),        reference.y(),      reference.z()};
  }
}

int EVExporter::IsVectorNaN(VANT::ThreeVector v) {
  return (std::isnan(v.x()) || std::isnan(v.y()) || std::isnan(v.z())) ? 1 : 0;
}

void EVExporter::StartEvent(int eventIndex) {
  detectorMask = 0;
  event.Reset();
  // Without a spill the run and spill numbers keep their earlier values, as Reset leaves them
  // alone.
  if (spill != nullptr) {
    event.runNumber = spill->GetRunNumber();
    event.spillNumber = spill->GetSpillNumber();
  }
  event.eventNumber = eventIndex;
}

// The members are set before the steps that read them, and set even when null, so no pointer from
// the previous event remains. reconEvent must not be null.
void EVExporter::FillEvent(VANT::ReconEvent* reconEvent) {
  tofEvent = reconEvent->GetTOFEvent();
  if (tofEvent != nullptr) ProcessTOFEvent();
  scifiEvent = reconEvent->GetSciFiEvent();
  if (scifiEvent != nullptr) ProcessScifiEvent();
}

void EVExporter::ExportEvent(int display, bool verbose) {
  // With a run, its settings decide on the progress line and verbose has no effect.
  if (run) {
    run->EventStarted(event);
  } else if (verbose) {
    WriteEventLine(std::cout, event.spillNumber, event.eventNumber);
  }
  EVHepRepExporter exporter(event, run);
  exporter.Export(display);
}

}  // namespace EventViewer
