/*
 * Checks what the reader takes from a reconstructed event into the event record, and which
 * detector flags it raises. Each test builds TOF or tracker data by hand, passes it to Extract,
 * which wraps it in a spill with one event and reads that, and then compares the record and the
 * mask with the expected ones. Expected records start from the reset state, so anything written to
 * a wrong place shows as a difference. The cases fix which of several entries wins, which entries
 * are ignored, and where NaN is dropped or kept.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "event-viewer/EVExporter.hh"
#include "tests/event-viewer/reader/RecordBuilders.hh"

namespace {

using EventViewer::EVEvent;
using EventViewer::EVExporter;
using EventViewer::kNoData;
using VANT::ThreeVector;
using namespace evtest;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
// A slot that nothing was written to. It is an ordinary value and not NaN, so it can be compared
// with ==.
const ThreeVector kNone(kNoData, kNoData, kNoData);

// Holds the record by value, so it outlives the reader and the spill it was read from.
struct Extracted {
  EVEvent event;
  int mask;
};

// Reads the spill's only event without exporting it; owns tof and scifi.
Extracted Extract(VANT::TOFEvent* tof, VANT::SciFiEvent* scifi) {
  // Either argument may be null, for an event that lacks that detector.
  VANT::Spill spill = MakeSpill("physics_event", 1, 2, new VANT::ReconEventPArray{MakeReconEvent(tof, scifi)});
  EVExporter reader(&spill);
  const int result = reader.ReadOneEvent(0, "no_exp", 0, 0);
  // The return value is the mask, except that an event with no flag gives 1 instead of 0: a point
  // in TOF1 alone returns 4, an empty event returns 1. No flag has the value 1, so the two cannot
  // be confused.
  EXPECT_EQ(result, reader.GetDetectorMask() == 0 ? 1 : reader.GetDetectorMask());
  return {reader.GetEvent(), reader.GetDetectorMask()};
}

// Starting point for expected records; a fresh EVEvent would not do, as it holds zeros instead of
// kNoData.
EVEvent ResetRecord() {
  EVEvent e;
  e.Reset();
  return e;
}

// Field-by-field, so that a failure names what differs.
void ExpectSameContent(const EVEvent& actual, const EVEvent& expected) {
  // These comparisons are exact, and NaN is unequal to itself, so records expected to hold NaN are
  // checked value by value elsewhere.
  EXPECT_EQ(actual.tofPoints, expected.tofPoints);
  EXPECT_EQ(actual.tkuTrackPointPositions, expected.tkuTrackPointPositions);
  EXPECT_EQ(actual.tkuTrackPointMomenta, expected.tkuTrackPointMomenta);
  EXPECT_EQ(actual.tkuSpacePoints, expected.tkuSpacePoints);
  EXPECT_EQ(actual.tkuStraightTrack, expected.tkuStraightTrack);
  EXPECT_EQ(actual.tkuClusterInfo, expected.tkuClusterInfo);
  EXPECT_EQ(actual.tkuHelicalTrack, expected.tkuHelicalTrack);
  EXPECT_EQ(actual.tkdTrackPointPositions, expected.tkdTrackPointPositions);
  EXPECT_EQ(actual.tkdTrackPointMomenta, expected.tkdTrackPointMomenta);
  EXPECT_EQ(actual.tkdSpacePoints, expected.tkdSpacePoints);
  EXPECT_EQ(actual.tkdStraightTrack, expected.tkdStraightTrack);
  EXPECT_EQ(actual.tkdClusterInfo, expected.tkdClusterInfo);
  EXPECT_EQ(actual.tkdHelicalTrack, expected.tkdHelicalTrack);
}

// The flags are 2 for TOF0, 4 for TOF1 and 32 for TOF2. All three stations give 2 + 4 + 32 = 38,
// and the two points in TOF2 add its 32 just once.
TEST(TofExtraction, LastPointPerStationAndOneFlagPerStation) {
  const ThreeVector a(1, 2, 3), b(4, 5, 6), c(7, 8, 9);
  struct Case {
    const char* name;
    std::vector<ThreeVector> tof0, tof1, tof2;
    std::vector<ThreeVector> expected;
    int mask;
  } const cases[] = {
      {"no points", {}, {}, {}, {kNone, kNone, kNone}, 0},
      {"one point in TOF1", {}, {b}, {}, {kNone, b, kNone}, 4},
      {"three points in TOF0: last wins, flag once", {a, b, c}, {}, {}, {c, kNone, kNone}, 2},
      {"TOF2 only", {}, {}, {a}, {kNone, kNone, a}, 32},
      {"all three stations", {a}, {b}, {c, a}, {a, b, a}, 38},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Extracted x = Extract(MakeTofEvent(c.tof0, c.tof1, c.tof2), nullptr);
    EXPECT_EQ(x.event.tofPoints, c.expected);
    EXPECT_EQ(x.mask, c.mask);
  }
}

// Unlike track points, a TOF point with NaN is stored and still raises its flag, here 2 for TOF0.
TEST(TofExtraction, PositionsAreCopiedUnchecked) {
  const Extracted x = Extract(MakeTofEvent({{kNaN, 1.0, kNoData}}, {}, {}), nullptr);
  EXPECT_TRUE(std::isnan(x.event.tofPoints[0].x()));
  EXPECT_EQ(x.event.tofPoints[0].y(), 1.0);
  EXPECT_EQ(x.mask, 2);
}

// The TOF event is null here and the tracker event is present but empty; neither may disturb the
// reset record.
TEST(TrackerExtraction, EmptyTrackerEventChangesNothing) {
  const Extracted x = Extract(nullptr, new VANT::SciFiEvent());
  ExpectSameContent(x.event, ResetRecord());
  EXPECT_EQ(x.mask, 0);
}

// For tracker 0 both numbers of a cluster change sign, for tracker 1 neither does. In plane 0, the
// clusters (-1.5, 14000) and (2.0, -14001) become the lists {1.5, -2.0} and {-14000, 14001}, in
// the order they were added, so equal positions in the two lists belong to one cluster.
TEST(TrackerExtraction, ClustersGoToTheirPlaneTracker0SignInverted) {
  auto* scifi = new VANT::SciFiEvent();
  scifi->AddCluster(MakeCluster(0, 2, 0.25, 1200.0));
  scifi->AddCluster(MakeCluster(1, 2, 0.25, 1200.0));
  scifi->AddCluster(MakeCluster(0, 0, -1.5, 14000.0));
  scifi->AddCluster(MakeCluster(0, 0, 2.0, -14001.0));
  const Extracted x = Extract(nullptr, scifi);

  EVEvent expected = ResetRecord();
  expected.tkuClusterInfo[2] = {{-0.25}, {-1200.0}};
  expected.tkdClusterInfo[2] = {{0.25}, {1200.0}};
  expected.tkuClusterInfo[0] = {{1.5, -2.0}, {-14000.0, 14001.0}};
  ExpectSameContent(x.event, expected);
  EXPECT_EQ(x.mask, 0);  // clusters carry no flag
}

TEST(TrackerExtraction, RecordsOutsideTheShapesAreIgnored) {
  auto* scifi = new VANT::SciFiEvent();
  // Planes run from 0 to 2; the values just outside and the extremes of int must all be turned
  // away before they serve as an index.
  for (int plane : {-1, 3, INT_MIN, INT_MAX}) scifi->AddCluster(MakeCluster(0, plane, 1.0, 1.0));
  // Only trackers 0 and 1 exist. Plane 1 is valid, so these clusters are ignored for their tracker
  // number alone.
  for (int tracker : {-1, 2}) {
    scifi->AddCluster(MakeCluster(tracker, 1, 1.0, 1.0));
    scifi->AddSpacePoint(MakeSpacePoint(tracker, {1, 1, 1}));
    scifi->AddStraightPRTrack(MakeStraightTrack(tracker, 1, 1, 1, 1));
    scifi->AddHelicalPRTrack(MakeHelicalTrack(tracker, {1, 1, 1, 1, 1, 1, 1, 1}));
  }
  std::vector<VANT::SciFiTrackPoint*> points;
  // Stations run from 1 to 5 and fill slots 0 to 4. INT_MIN is among them because subtracting 1
  // from it overflows, so the range has to be checked on the station itself.
  for (int station : {0, 6, -1, INT_MIN, INT_MAX}) points.push_back(MakeTrackPoint(0, station, {1, 1, 1}, {1, 1, 1}));
  // A valid station in a tracker that does not exist.
  points.push_back(MakeTrackPoint(2, 3, {1, 1, 1}, {1, 1, 1}));
  scifi->AddTrack(MakeTrack(points));

  const Extracted x = Extract(nullptr, scifi);
  ExpectSameContent(x.event, ResetRecord());
  EXPECT_EQ(x.mask, 0);
}

// The slot is the station number less one, and later tracks overwrite earlier ones slot by slot:
// the second track replaces station 3 of tracker 1, while station 1 of tracker 0 keeps the point
// of the first track.
TEST(TrackerExtraction, TrackPointsFillStationSlotsLastValidPointWins) {
  const ThreeVector p1(1, 1, 1), p2(2, 2, 2), p3(3, 3, 3), m1(0, 0, 100), m2(0, 0, 200), m3(0, 0, 300);
  auto* scifi = new VANT::SciFiEvent();
  scifi->AddTrack(MakeTrack({MakeTrackPoint(1, 3, p1, m1), MakeTrackPoint(0, 1, p1, m1)}));
  // The two later station-1 points have NaN in the position of one and in the momentum of the
  // other. Each is dropped whole, so its valid half does not replace the stored one either.
  scifi->AddTrack(MakeTrack({MakeTrackPoint(1, 3, p2, m2), MakeTrackPoint(0, 5, p3, m3),
                             MakeTrackPoint(0, 1, {kNaN, 0, 0}, m2), MakeTrackPoint(0, 1, p2, {0, 0, kNaN})}));
  const Extracted x = Extract(nullptr, scifi);

  EVEvent expected = ResetRecord();
  expected.tkdTrackPointPositions[2] = p2;  // second of two station-3 points, from another track
  expected.tkdTrackPointMomenta[2] = m2;
  expected.tkuTrackPointPositions[0] = p1;  // the later station-1 points carry NaN: dropped
  expected.tkuTrackPointMomenta[0] = m1;
  expected.tkuTrackPointPositions[4] = p3;
  expected.tkuTrackPointMomenta[4] = m3;
  ExpectSameContent(x.event, expected);
  // 8 for tracker 0 and 16 for tracker 1, each counted once although each tracker has two valid
  // points.
  EXPECT_EQ(x.mask, 8 + 16);
}

// One NaN component anywhere in position or momentum drops the point, and a tracker whose points
// are all dropped raises no flag.
TEST(TrackerExtraction, PointsWithNaNCountForNoFlag) {
  struct Case {
    const char* name;
    ThreeVector position, momentum;
  } const cases[] = {
      {"NaN momentum z", {1, 2, 3}, {0, 0, kNaN}},
      {"NaN position x", {kNaN, 2, 3}, {0, 0, 200}},
      {"NaN position y", {1, kNaN, 3}, {0, 0, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, since Extract takes the event over.
    auto* scifi = new VANT::SciFiEvent();
    scifi->AddTrack(MakeTrack({MakeTrackPoint(0, 2, c.position, c.momentum)}));
    const Extracted x = Extract(nullptr, scifi);
    ExpectSameContent(x.event, ResetRecord());
    EXPECT_EQ(x.mask, 0);
  }
}

// Space points get no NaN check, and points of the two trackers may be mixed: each list keeps the
// order of its own tracker. They raise no flag.
TEST(TrackerExtraction, SpacePointsAreAppendedInOrderUnfiltered) {
  auto* scifi = new VANT::SciFiEvent();
  scifi->AddSpacePoint(MakeSpacePoint(0, {1, 2, 3}));
  scifi->AddSpacePoint(MakeSpacePoint(1, {4, 5, 6}));
  scifi->AddSpacePoint(MakeSpacePoint(0, {kNaN, 8, 9}));
  const Extracted x = Extract(nullptr, scifi);
  ASSERT_EQ(x.event.tkuSpacePoints.size(), 2u);
  EXPECT_EQ(x.event.tkuSpacePoints[0], ThreeVector(1, 2, 3));
  EXPECT_TRUE(std::isnan(x.event.tkuSpacePoints[1].x()));
  EXPECT_EQ(x.event.tkuSpacePoints[1].z(), 9.0);
  EXPECT_EQ(x.event.tkdSpacePoints, std::vector<ThreeVector>{ThreeVector(4, 5, 6)});
  EXPECT_EQ(x.mask, 0);
}

// Each coordinate is the intercept plus the slope times the plane's z. Upstream, x = 1.0 + 0.001 *
// 13908 = 14.908 at the first plane and 1.0 + 0.001 * 15109 = 16.109 at the second; downstream, y
// = 3.0 + 0.002 * 18804 = 40.608 at the first.
TEST(TrackerExtraction, StraightTracksAreEvaluatedAtTheFixedPlanes) {
  struct Case {
    const char* name;
    int tracker;
    double x0, mx, y0, my;
    ThreeVector first, second;
  } const cases[] = {
      {"upstream", 0, 1.0, 0.001, -2.0, 0.0, {14.908, -2.0, 13908.0}, {16.109, -2.0, 15109.0}},
      {"downstream", 1, 0.0, -0.01, 3.0, 0.002, {-188.04, 40.608, 18804.0}, {-200.05, 43.01, 20005.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* scifi = new VANT::SciFiEvent();
    scifi->AddStraightPRTrack(MakeStraightTrack(c.tracker, 99, 99, 99, 99));  // replaced by the later one
    scifi->AddStraightPRTrack(MakeStraightTrack(c.tracker, c.x0, c.mx, c.y0, c.my));
    const Extracted x = Extract(nullptr, scifi);
    const auto& line = c.tracker == 0 ? x.event.tkuStraightTrack : x.event.tkdStraightTrack;
    const auto& other = c.tracker == 0 ? x.event.tkdStraightTrack : x.event.tkuStraightTrack;
    ASSERT_EQ(line.size(), 2u);
    const ThreeVector expected[] = {c.first, c.second};
    for (int k = 0; k < 2; ++k) {
      // x and y are calculated and so allowed a rounding error; z is the fixed plane itself and
      // must match exactly.
      EXPECT_NEAR(line[k].x(), expected[k].x(), 1e-9);
      EXPECT_NEAR(line[k].y(), expected[k].y(), 1e-9);
      EXPECT_EQ(line[k].z(), expected[k].z());
    }
    // The track of one tracker must leave the other tracker's slots unfilled.
    EXPECT_EQ(other, std::vector<ThreeVector>(2, kNone));
  }
}

// The eight parameters are stored in the order given. The track of tracker 0 lies between the two
// of tracker 1, so the last track of each tracker is kept and not just the last of the event.
TEST(TrackerExtraction, LastHelicalTrackOfEachTrackerWins) {
  auto* scifi = new VANT::SciFiEvent();
  scifi->AddHelicalPRTrack(MakeHelicalTrack(1, {1, 2, 3, 4, 5, 6, 7, 8}));
  scifi->AddHelicalPRTrack(MakeHelicalTrack(0, {10, -5, 80, 0.2, 0.5, 0, 0, 0}));
  scifi->AddHelicalPRTrack(MakeHelicalTrack(1, {11, 12, 13, 14, 15, 16, 17, 18}));
  const Extracted x = Extract(nullptr, scifi);
  EXPECT_EQ(x.event.tkdHelicalTrack, (std::vector<double>{11, 12, 13, 14, 15, 16, 17, 18}));
  EXPECT_EQ(x.event.tkuHelicalTrack, (std::vector<double>{10, -5, 80, 0.2, 0.5, 0, 0, 0}));
  // A helical track from pattern recognition raises no tracker flag; that takes a valid track
  // point.
  EXPECT_EQ(x.mask, 0);
}

// Lays the points out as x, y, z in turn, so that straight and helical tracks can be compared by
// the same loop, one number at a time.
std::vector<double> Flat(const std::vector<ThreeVector>& points) {
  std::vector<double> values;
  for (const ThreeVector& p : points) values.insert(values.end(), {p.x(), p.y(), p.z()});
  return values;
}

// Pattern-recognition tracks are taken as they come: a NaN parameter is kept,
// and the track still replaces the one before it.
TEST(TrackerExtraction, PatternRecognitionTracksAreTakenWithNaN) {
  using Field = std::function<std::vector<double>(const EVEvent&)>;
  // Each field returns its values as a copy, which stays valid after the extracted record is gone.
  const Field tkuStraight = [](const EVEvent& e) { return Flat(e.tkuStraightTrack); };
  const Field tkdStraight = [](const EVEvent& e) { return Flat(e.tkdStraightTrack); };
  const Field tkuHelical = [](const EVEvent& e) { return e.tkuHelicalTrack; };
  const Field tkdHelical = [](const EVEvent& e) { return e.tkdHelicalTrack; };
  struct Case {
    const char* name;
    std::function<void(VANT::SciFiEvent&)> add;  // after a track of the same tracker with no NaN
    Field field;
    // A NaN spreads only to what is calculated from it: a NaN x0 or mx makes x NaN at both planes,
    // while y and z keep their usual values.
    std::vector<double> expected;
  } const cases[] = {
      {"straight, tracker 0, NaN x0",
       [](VANT::SciFiEvent& s) { s.AddStraightPRTrack(MakeStraightTrack(0, kNaN, 0.001, -2.0, 0.0)); },
       tkuStraight,
       {kNaN, -2.0, 13908.0, kNaN, -2.0, 15109.0}},
      {"straight, tracker 1, NaN mx",
       [](VANT::SciFiEvent& s) { s.AddStraightPRTrack(MakeStraightTrack(1, 1.0, kNaN, 3.0, 0.002)); },
       tkdStraight,
       {kNaN, 40.608, 18804.0, kNaN, 43.01, 20005.0}},
      {"helical, tracker 0, NaN radius",
       [](VANT::SciFiEvent& s) {
         s.AddHelicalPRTrack(MakeHelicalTrack(0, {10, -5, kNaN, 0.2, 0.5, 0, 0, 0}));
       },
       tkuHelical,
       {10, -5, kNaN, 0.2, 0.5, 0, 0, 0}},
      {"helical, tracker 1, NaN reference z",
       [](VANT::SciFiEvent& s) {
         s.AddHelicalPRTrack(MakeHelicalTrack(1, {20, 15, 50, -0.1, 1, 1, 2, kNaN}));
       },
       tkdHelical,
       {20, 15, 50, -0.1, 1, 1, 2, kNaN}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* scifi = new VANT::SciFiEvent();
    // The clean tracks come first, so a NaN track that was skipped would leave their values
    // behind: x = 5 and y = 6 at both planes for the straight one, 1 to 8 for the helical one.
    for (int tracker : {0, 1}) {
      scifi->AddStraightPRTrack(MakeStraightTrack(tracker, 5, 0, 6, 0));
      scifi->AddHelicalPRTrack(MakeHelicalTrack(tracker, {1, 2, 3, 4, 5, 6, 7, 8}));
    }
    c.add(*scifi);
    const std::vector<double> taken = c.field(Extract(nullptr, scifi).event);
    ASSERT_EQ(taken.size(), c.expected.size());
    for (size_t i = 0; i < taken.size(); ++i) {
      SCOPED_TRACE("value " + std::to_string(i));
      // NaN is unequal to itself and fails EXPECT_NEAR as well, so it needs a check of its own.
      if (std::isnan(c.expected[i])) {
        EXPECT_TRUE(std::isnan(taken[i])) << taken[i];
      } else {
        EXPECT_NEAR(taken[i], c.expected[i], 1e-9);
      }
    }
  }
}

// The flags are separate bits, so the sum tells which detectors were hit: tracker 1 with all of
// TOF gives 16 + 2 + 4 + 32 = 54, and TOF0, TOF1 and tracker 0 give 2 + 4 + 8 = 14.
TEST(TrackerExtraction, MaskSumsTofAndTrackerFlags) {
  struct Case {
    const char* name;
    bool tof0, tof1, tof2, tracker0, tracker1;
    int mask;
  } const cases[] = {
      {"tracker 1 and all TOF", true, true, true, false, true, 54},
      {"TOF0, TOF1, tracker 0", true, true, false, true, false, 14},
      {"everything", true, true, true, true, true, 62},
      {"trackers only", false, false, false, true, true, 24},
  };
  const std::vector<ThreeVector> one = {{0, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* scifi = new VANT::SciFiEvent();
    // Stations 1 and 5 are the two ends of the valid range, and a point at either is enough for
    // its tracker's flag.
    if (c.tracker0) scifi->AddTrack(MakeTrack({MakeTrackPoint(0, 1, {1, 1, 1}, {0, 0, 1})}));
    if (c.tracker1) scifi->AddTrack(MakeTrack({MakeTrackPoint(1, 5, {1, 1, 1}, {0, 0, 1})}));
    // A station that was not hit is an empty list, so the TOF event itself is there in every case,
    // even for trackers only.
    auto* tof = MakeTofEvent(c.tof0 ? one : std::vector<ThreeVector>{}, c.tof1 ? one : std::vector<ThreeVector>{},
                             c.tof2 ? one : std::vector<ThreeVector>{});
    EXPECT_EQ(Extract(tof, scifi).mask, c.mask);
  }
}

// Only NaN counts: infinities and the kNoData of an unfilled slot pass as ordinary numbers. The
// result is an int, and it is 1 even when all three components are NaN.
TEST(TrackerExtraction, IsVectorNaNFlagsAnyNaNComponent) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    ThreeVector v;
    int expected;
  } const cases[] = {
      {"zeros", {0, 0, 0}, 0},
      {"unfilled", kNone, 0},
      {"infinities", {inf, -inf, inf}, 0},
      {"NaN x", {kNaN, 0, 0}, 1},
      {"NaN y", {0, kNaN, 0}, 1},
      {"NaN z", {0, 0, kNaN}, 1},
      {"all NaN", {kNaN, kNaN, kNaN}, 1},
  };
  // No spill is needed, because the check works on its argument alone.
  EVExporter reader(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(reader.IsVectorNaN(c.v), c.expected);
  }
}

}  // namespace
