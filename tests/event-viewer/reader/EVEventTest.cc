/*
 * Checks the life of an event record: zeros when fresh, kNoData after a reset, and full
 * independence between copies. The fixed-size vectors are reached through one table of member
 * pointers, which the filling and the checking helpers share, so a vector added to the table is
 * covered by both. The tests fill a record with values that differ from the reset state, call
 * Reset, and compare against the expected shapes. The run, spill and event numbers stand apart,
 * because a reset leaves them alone.
 */
#include "event-viewer/EVEvent.hh"

#include <gtest/gtest.h>

#include <vector>

namespace {

using EventViewer::EVEvent;
using EventViewer::kNoData;
using VANT::ThreeVector;

// The member pointer lets one loop visit the same vector in whichever record it is applied to, as
// in e.*f.field; size is the length the vector must have both fresh and after a reset.
struct SlotField {
  const char* name;
  std::vector<ThreeVector> EVEvent::*field;
  size_t size;
};

const SlotField kSlotFields[] = {
    {"tofPoints", &EVEvent::tofPoints, 3},
    {"tkuTrackPointPositions", &EVEvent::tkuTrackPointPositions, 5},
    {"tkuTrackPointMomenta", &EVEvent::tkuTrackPointMomenta, 5},
    {"tkuStraightTrack", &EVEvent::tkuStraightTrack, 2},
    {"tkdTrackPointPositions", &EVEvent::tkdTrackPointPositions, 5},
    {"tkdTrackPointMomenta", &EVEvent::tkdTrackPointMomenta, 5},
    {"tkdStraightTrack", &EVEvent::tkdStraightTrack, 2},
};

using ClusterInfo = std::vector<std::vector<std::vector<double>>>;
// Three planes, each with two empty lists; a plane without its two lists does not compare equal to
// this.
const ClusterInfo kEmptyClusterInfo(3, std::vector<std::vector<double>>(2));

// Every slot, list and parameter of the record holds something other than its reset state.
void FillEverything(EVEvent& e) {
  // Writes into the existing slots and adds none, so on a record whose slots were lost it would
  // fill nothing.
  for (const SlotField& f : kSlotFields)
    for (ThreeVector& v : e.*f.field) v.SetXYZ(1.0, 2.0, 3.0);
  e.tkuSpacePoints.assign(4, ThreeVector(1.0, 1.0, 1.0));
  e.tkdSpacePoints.assign(2, ThreeVector(2.0, 2.0, 2.0));
  e.tkuClusterInfo[1][0] = {-0.25, -0.5};
  e.tkuClusterInfo[1][1] = {-1200.0, -1201.0};
  e.tkdClusterInfo[2][0] = {0.75};
  e.tkdClusterInfo[2][1] = {19000.0};
  e.tkuHelicalTrack.assign(8, 7.0);
  e.tkdHelicalTrack.assign(8, 9.0);
}

// Fixed slots keep their length and hold kNoData, while space points and cluster lists, whose
// length varies, are empty instead.
void ExpectResetState(const EVEvent& e) {
  const ThreeVector none(kNoData, kNoData, kNoData);
  for (const SlotField& f : kSlotFields) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ((e.*f.field), std::vector<ThreeVector>(f.size, none));
  }
  EXPECT_TRUE(e.tkuSpacePoints.empty());
  EXPECT_TRUE(e.tkdSpacePoints.empty());
  EXPECT_EQ(e.tkuClusterInfo, kEmptyClusterInfo);
  EXPECT_EQ(e.tkdClusterInfo, kEmptyClusterInfo);
  EXPECT_EQ(e.tkuHelicalTrack, std::vector<double>(8, kNoData));
  EXPECT_EQ(e.tkdHelicalTrack, std::vector<double>(8, kNoData));
}

TEST(EVEvent, FreshRecordHoldsZerosInTheFixedShapes) {
  const EVEvent e;
  for (const SlotField& f : kSlotFields) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ((e.*f.field), std::vector<ThreeVector>(f.size, ThreeVector(0.0, 0.0, 0.0)));
  }
  EXPECT_TRUE(e.tkuSpacePoints.empty());
  EXPECT_TRUE(e.tkdSpacePoints.empty());
  EXPECT_EQ(e.tkuClusterInfo, kEmptyClusterInfo);
  EXPECT_EQ(e.tkdClusterInfo, kEmptyClusterInfo);
  EXPECT_EQ(e.tkuHelicalTrack, std::vector<double>(8, 0.0));
  EXPECT_EQ(e.tkdHelicalTrack, std::vector<double>(8, 0.0));
}

TEST(EVEvent, ResetRestoresShapesAndMarksEverySlotUnfilled) {
  EVEvent e;
  // The first reset starts from zeros and the second from a filled record, so neither starting
  // state may show through.
  e.Reset();
  ExpectResetState(e);

  FillEverything(e);
  e.Reset();
  ExpectResetState(e);
}

TEST(EVEvent, ResetRestoresClusterShapeEvenWhenPlanesWereRemoved) {
  EVEvent e;
  // This leaves two planes in one tracker and a plane with no lists in the other; emptying only
  // the innermost lists would not repair either.
  e.tkuClusterInfo.pop_back();
  e.tkdClusterInfo[0].clear();
  e.Reset();
  EXPECT_EQ(e.tkuClusterInfo, kEmptyClusterInfo);
  EXPECT_EQ(e.tkdClusterInfo, kEmptyClusterInfo);
}

TEST(EVEvent, ResetKeepsTheThreeNumbers) {
  EVEvent e;
  e.runNumber = -7;
  e.spillNumber = 120;
  e.eventNumber = 3;
  FillEverything(e);
  e.Reset();
  EXPECT_EQ(e.runNumber, -7);
  EXPECT_EQ(e.spillNumber, 120);
  EXPECT_EQ(e.eventNumber, 3);
}

TEST(EVEvent, CopiesAreDeepAndIndependent) {
  EVEvent source;
  source.Reset();
  source.runNumber = 512;
  source.spillNumber = 40;
  source.eventNumber = 7;
  FillEverything(source);
  // Kept to compare source with after the copy has been changed.
  const EVEvent snapshot = source;

  EVEvent copy(source);
  EXPECT_EQ(copy.runNumber, 512);
  EXPECT_EQ(copy.spillNumber, 40);
  EXPECT_EQ(copy.eventNumber, 7);
  EXPECT_EQ(copy.tkuClusterInfo, source.tkuClusterInfo);
  EXPECT_EQ(copy.tkuSpacePoints, source.tkuSpacePoints);

  // Grows a nested list, grows a flat list, overwrites a slot in place and then resets: each would
  // reach source if the two shared storage.
  copy.tkuClusterInfo[1][0].push_back(1.0);
  copy.tkdSpacePoints.push_back(ThreeVector(5.0, 5.0, 5.0));
  copy.tofPoints[0].SetXYZ(9.0, 9.0, 9.0);
  copy.Reset();
  EXPECT_EQ(source.tkuClusterInfo, snapshot.tkuClusterInfo);
  EXPECT_EQ(source.tkdSpacePoints, snapshot.tkdSpacePoints);
  EXPECT_EQ(source.tofPoints, snapshot.tofPoints);
  // Compared with literal values, since a snapshot that shared storage with source would have
  // changed along with it.
  EXPECT_EQ(source.tkuHelicalTrack, std::vector<double>(8, 7.0));

  EVEvent assigned;
  assigned = source;
  // Here the original is the one reset, and the assigned record must keep its values.
  source.Reset();
  EXPECT_EQ(assigned.tkuClusterInfo[1][1], (std::vector<double>{-1200.0, -1201.0}));
  EXPECT_EQ(assigned.tkdHelicalTrack, std::vector<double>(8, 9.0));
  EXPECT_EQ(assigned.eventNumber, 7);
}

}  // namespace
