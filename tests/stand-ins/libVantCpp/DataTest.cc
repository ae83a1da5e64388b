/*
 * Checks that copying and assigning spill data and image data duplicates the whole tree. The tests
 * convert a full document, copy it, then change or destroy one side and compare the other with
 * fixed values. Scribble and ExpectFullSpill work as a pair: each field that Scribble alters is
 * one that ExpectFullSpill reads, so a pointer shared at any of those levels makes the check fail.
 */
#include <gtest/gtest.h>

#include <memory>

#include "DataStructure/Data.hh"
#include "DataStructure/ImageData.hh"
#include "tests/stand-ins/libVantCpp/SpillDocuments.hh"

namespace VANT {
namespace {

// The fields of the full spill document that the copies are checked against.
void ExpectFullSpill(const Data& data) {
  // A failed ASSERT returns from this helper only; the calling test carries on.
  const Spill* spill = data.GetSpill();
  ASSERT_NE(spill, nullptr);
  EXPECT_EQ(spill->GetRunNumber(), 512);
  ASSERT_NE(spill->GetReconEvents(), nullptr);
  ASSERT_EQ(spill->GetReconEvents()->size(), 3u);
  // The middle event is null, and a copy must keep that gap: the size stays 3 and the later events
  // keep their index.
  EXPECT_EQ((*spill->GetReconEvents())[1], nullptr);
  const ReconEvent* event = (*spill->GetReconEvents())[0];
  ASSERT_NE(event, nullptr);
  ASSERT_NE(event->GetTOFEvent(), nullptr);
  EXPECT_EQ(event->GetTOFEvent()->GetTOFEventSpacePoint().GetTOF0SpacePointArray().size(), 2u);
  ASSERT_NE(event->GetSciFiEvent(), nullptr);
  const SciFiEvent& scifi = *event->GetSciFiEvent();
  ASSERT_EQ(scifi.GetClusters().size(), 1u);
  EXPECT_DOUBLE_EQ(scifi.GetClusters()[0]->GetAlpha(), 0.25);
  EXPECT_EQ(scifi.GetSpacePoints().size(), 1u);
  EXPECT_EQ(scifi.GetStraightPRTracks().size(), 1u);
  ASSERT_EQ(scifi.GetHelicalPRTracks().size(), 1u);
  EXPECT_DOUBLE_EQ(scifi.GetHelicalPRTracks()[0]->GetRadius(), 80.0);
  ASSERT_EQ(scifi.GetTracks().size(), 1u);
  ASSERT_EQ(scifi.GetTracks()[0]->GetTrackPoints().size(), 2u);
  EXPECT_DOUBLE_EQ(scifi.GetTracks()[0]->GetTrackPoints()[1]->GetMomentum().Z(), 199.5);
}

// Changes the source's fields at every level, so that a shallow copy would show it.
void Scribble(Data& data) {
  Spill* spill = data.GetSpill();
  spill->SetRunNumber(-1);
  ReconEvent* event = (*spill->GetReconEvents())[0];
  event->SetTOFEvent(nullptr);
  SciFiEvent* scifi = event->GetSciFiEvent();
  scifi->GetClusters()[0]->SetAlpha(99.0);
  scifi->GetHelicalPRTracks()[0]->SetRadius(-1.0);
  // Gives the track a third point, where ExpectFullSpill demands exactly two.
  scifi->GetTracks()[0]->AddTrackPoint(new SciFiTrackPoint());
}

TEST(DataTest, CopyIsIndependentOfItsSource) {
  std::unique_ptr<Data> source = SpillDocuments::Convert(SpillDocuments::Full());
  const Data copy(*source);
  EXPECT_NE(copy.GetSpill(), source->GetSpill());
  Scribble(*source);
  ExpectFullSpill(copy);
  // The second check runs with the source gone, so a copy that still pointed into it would read
  // freed memory.
  source.reset();
  ExpectFullSpill(copy);
}

TEST(DataTest, SourceIsIntactWhenTheCopyChangesOrGoes) {
  const std::unique_ptr<Data> source = SpillDocuments::Convert(SpillDocuments::Full());
  auto copy = std::make_unique<Data>(*source);
  Scribble(*copy);
  copy.reset();
  ExpectFullSpill(*source);
}

TEST(DataTest, AssignmentCopiesDeeplyAndSurvivesSelfAssignment) {
  const std::unique_ptr<Data> source = SpillDocuments::Convert(SpillDocuments::Full());
  Data target;
  // The target starts with a spill of its own, so the assignment has to replace an existing child
  // and not just fill an empty slot.
  target.SetSpill(new Spill());
  target = *source;
  Scribble(*source);
  ExpectFullSpill(target);

  Data& same = target;
  // An operator that freed its old spill before copying would read freed memory here, since both
  // sides are the same object.
  target = same;
  ExpectFullSpill(target);

  target = Data();
  EXPECT_EQ(target.GetSpill(), nullptr);
}

TEST(DataTest, SettingTheOwnedChildAgainKeepsIt) {
  Data data;
  Spill* spill = new Spill();
  spill->SetRunNumber(3);
  data.SetSpill(spill);
  // Passing the pointer already held must not delete it first, or data would keep a dangling
  // child.
  data.SetSpill(spill);
  ASSERT_EQ(data.GetSpill(), spill);
  EXPECT_EQ(data.GetSpill()->GetRunNumber(), 3);
}

TEST(DataTest, SpillAndEventAssignmentCopyDeeply) {
  const std::unique_ptr<Data> source = SpillDocuments::Convert(SpillDocuments::Full());
  Spill spill;
  spill = *source->GetSpill();
  ReconEvent event;
  // Assigns a single event taken out of the tree, so ReconEvent's own operator is tested apart
  // from the one in Spill. Both targets are filled before the source is scribbled on.
  event = *(*source->GetSpill()->GetReconEvents())[0];
  Scribble(*source);
  EXPECT_EQ(spill.GetRunNumber(), 512);
  ASSERT_EQ(spill.GetReconEvents()->size(), 3u);
  EXPECT_DOUBLE_EQ((*spill.GetReconEvents())[0]->GetSciFiEvent()->GetClusters()[0]->GetAlpha(), 0.25);
  ASSERT_NE(event.GetTOFEvent(), nullptr);
  EXPECT_DOUBLE_EQ(event.GetSciFiEvent()->GetHelicalPRTracks()[0]->GetRadius(), 80.0);
  EXPECT_EQ(event.GetSciFiEvent()->GetTracks()[0]->GetTrackPoints().size(), 2u);
}

TEST(ImageDataTest, CopyOwnsItsOwnImage) {
  auto source = std::make_unique<ImageData>();
  // Copying without an image must give null and not dereference the missing one.
  EXPECT_EQ(ImageData(*source).GetImage(), nullptr);
  source->SetImage(new Image());
  ImageData copy(*source);
  ImageData assigned;
  assigned = *source;
  ASSERT_NE(copy.GetImage(), nullptr);
  EXPECT_NE(copy.GetImage(), source->GetImage());
  EXPECT_NE(assigned.GetImage(), source->GetImage());
  // With the source destroyed, the copy's image must still be there, and the copy can then drop it
  // on its own.
  source.reset();
  EXPECT_NE(copy.GetImage(), nullptr);
  copy.SetImage(nullptr);
  EXPECT_EQ(copy.GetImage(), nullptr);
}

}  // namespace
}  // namespace VANT
