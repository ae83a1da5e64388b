// The quick-look picture byte for byte: an event of the bundled sample drawn
// with the bundled detector's outline, and events drawn without an outline
// (frames fitted to their points) holding coordinates whose page numbers are
// easy to print subtly wrong. The expected files below tests/data/event-forms/
// are pictures as ev-export writes them; a change of the picture is a change
// of these files.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "event-forms/DetectorOutline.hh"
#include "event-forms/EventPicture.hh"
#include "event-viewer/EVHepRepExporter.hh"
#include "event-viewer/HelixSampler.hh"
#include "tests/event-forms/ExportedEvents.hh"
#include "tests/support/EnvironmentSandbox.hh"

namespace EventForms {
namespace {

using EventViewer::DrawnEvent;
using EventViewer::EVEvent;
using EventViewer::HelixPoint;

std::string Expected(const std::string& name) {
  return formstest::ReadFile(testsupport::SourceDir() + "/tests/data/event-forms/" + name);
}

// Where two texts first differ, as "line N: ... against ...", for a readable failure.
std::string FirstDifference(const std::string& drawn, const std::string& expected) {
  const auto [a, b] = std::mismatch(drawn.begin(), drawn.end(), expected.begin(), expected.end());
  const auto line = 1 + std::count(drawn.begin(), a, '\n');
  const auto lineOf = [](const std::string& text, std::string::const_iterator at) {
    const auto begin = std::find(std::make_reverse_iterator(at), text.rend(), '\n').base();
    return std::string(begin, std::find(at, text.end(), '\n'));
  };
  return "line " + std::to_string(line) + ": drawn\n" + lineOf(drawn, a) + "\nexpected\n" + lineOf(expected, b);
}

void ExpectPicture(const std::string& drawn, const std::string& expectedFile) {
  const std::string expected = Expected(expectedFile);
  EXPECT_TRUE(drawn == expected) << expectedFile << ", " << FirstDifference(drawn, expected);
}

TEST(EventPictureGoldenTest, ASampleEventWithTheBundledOutline) {
  const testsupport::ExportSandbox sandbox;
  const EventPicture picture(ReadDetectorOutline(testsupport::ExportSandbox::Bundled("DetectorGeometry.heprep")));
  const std::unique_ptr<DrovModule> tree = EventViewer::EVHepRepExporter::ReadModuleTree();
  const EventViewer::HelixSampler helices(*tree);
  for (const formstest::ExportedEvent& event : formstest::ExportEvents(formstest::BundledSample(), sandbox)) {
    if (event.name != "DROVEvent_1862_2_1.heprep") continue;
    DrawnEvent drawn{event.record, {}};
    for (const EventViewer::Tracker tracker : EventViewer::kTrackers) {
      helices.Sample(tracker, EventViewer::ViewOf(event.record, tracker).helicalTrack,
                     drawn.helices[static_cast<int>(tracker)]);
    }
    ASSERT_FALSE(drawn.helices[0].empty());
    ExpectPicture(picture.Svg(drawn), "picture_1862_2_1.svg");
    return;
  }
  FAIL() << "the bundled sample has no event 1862_2_1";
}

// Points spread over metres set the frames; the tracks reach far beyond them,
// to page numbers of every size, some past 2^53, and through values that are
// no number.
DrawnEvent EdgeEvent() {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  DrawnEvent drawn;
  EVEvent& event = drawn.record;
  event.Reset();
  event.runNumber = -3;
  event.spillNumber = 0;
  event.eventNumber = 2147483647;
  event.tofPoints[0].SetXYZ(-0.0, 0.25, 5000.05);
  event.tofPoints[1].SetXYZ(120.75, -333.3, 12500.25);
  event.tofPoints[2].SetXYZ(nan, 1, 21000);  // not drawn
  event.tkuTrackPointPositions[0].SetXYZ(-412.5, 0.125, 13908);
  event.tkuTrackPointPositions[3].SetXYZ(1e-300, -4.9e-324, 14508.5);
  event.tkdSpacePoints = {VANT::ThreeVector(7.45, -7.55, 19104.45), VANT::ThreeVector(inf, 0, 19000)};
  event.tkuStraightTrack[0].SetXYZ(0, 0, 13908);
  event.tkuStraightTrack[1].SetXYZ(1e20, -1e20, 3e21);
  event.tkdStraightTrack[0].SetXYZ(-2.5e15, 9.007199254740993e15, -1e16);
  event.tkdStraightTrack[1].SetXYZ(0.05, 0.15, 18804.35);
  drawn.helices[0] = {{1, 2, 14000}, {nan, 0, 14001}, {-1e300, 1e300, 1e300}, {3.75, -2.25, 14002.5}};
  for (int i = 0; i < 40; ++i) {
    const double d = i * 0.0125;
    drawn.helices[1].push_back(HelixPoint{-d * 1e3, d * 1e2 - 0.25, 19000 + d * 1e4});
  }
  return drawn;
}

TEST(EventPictureGoldenTest, EventsWithoutAnOutline) {
  const EventPicture picture({});
  ExpectPicture(picture.Svg(EdgeEvent()), "picture_edges.svg");
  EVEvent nothing;
  nothing.Reset();
  ExpectPicture(picture.Svg({nothing, {}}), "picture_nothing.svg");
}

}  // namespace
}  // namespace EventForms
