/*
 * Checks which events EVExporter picks from a spill, what it prints and returns, and what it
 * leaves in its current record. Tests build a spill by hand, pass its address to a reader, call
 * ReadAllEvents or ReadOneEvent, then compare captured output, files in the sandbox folder or the
 * record. Many expectations rest on the detector mask, a sum in which TOF0 counts 2, TOF1 4,
 * tracker 0 8, tracker 1 16 and TOF2 32. Tests that export files create an ExportSandbox first, so
 * the output lands in a folder of their own.
 */
#include "event-viewer/EVExporter.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/event-viewer/reader/MergedOutput.hh"
#include "tests/event-viewer/reader/RecordBuilders.hh"
#include "tests/support/ExportSandbox.hh"

namespace {

using EventViewer::EVExporter;
using EventViewer::kNoData;
using VANT::ThreeVector;
using namespace evtest;
using testsupport::ExportSandbox;

// Compared with the whole of standard error, so the trailing newline counts and no other message
// may come with it.
const char kWrongOption[] =
    "Error! Wrong option passed to EVExporter::ReadEvent! Options are 'exp' to export to HepRep or 'no_exp' not to\n";

// The last number is the event's index in the spill's list: FileName(512, 40, 3) gives
// DROVEvent_512_40_3.heprep.
std::string FileName(int run, int spill, int event) {
  return "DROVEvent_" + std::to_string(run) + "_" + std::to_string(spill) + "_" + std::to_string(event) + ".heprep";
}

// One point each in TOF0 and TOF1 and a tracker 0 track point give 2 + 4 + 8 = 14. The empty third
// list keeps TOF2's 32 out of the sum.
VANT::ReconEvent* TofAndTracker0Event() {  // mask 14
  auto* scifi = new VANT::SciFiEvent();
  scifi->AddTrack(MakeTrack({MakeTrackPoint(0, 2, {1, 1, 14200}, {0, 0, 200})}));
  return MakeReconEvent(MakeTofEvent({{0, 0, 5000}}, {{0, 0, 12000}}, {}), scifi);
}

// With no SciFi event at all the trackers add nothing, so the mask is 2 + 4 = 6.
VANT::ReconEvent* TofOnlyEvent() {  // mask 6
  return MakeReconEvent(MakeTofEvent({{0, 0, 5000}}, {{0, 0, 12000}}, {}), nullptr);
}

// The null TOF event leaves only the tracker 1 track point, which counts 16.
VANT::ReconEvent* Tracker1Event() {  // mask 16
  auto* scifi = new VANT::SciFiEvent();
  scifi->AddTrack(MakeTrack({MakeTrackPoint(1, 4, {1, 1, 19700}, {0, 0, 180})}));
  return MakeReconEvent(nullptr, scifi);
}

// Events 0 to 4 with masks 0, 14, 62, 6 and 16.
VANT::Spill MixedSpill() {
  // The position in this list is the event index that the tests expect in messages and file names,
  // so inserting an event anywhere but at the end renumbers the cases below.
  return MakeSpill("physics_event", 512, 40,
                   new VANT::ReconEventPArray{MakeReconEvent(nullptr, nullptr), TofAndTracker0Event(), MakeFullEvent(),
                                              TofOnlyEvent(), Tracker1Event()});
}

// A mode above 1 must equal the mask, not just be contained in it: mode 6 exports event 3 alone,
// although masks 14 and 62 also include 2 and 4. Mode 1 stands for mask 0, since 0 already means
// every event.
TEST(EVExporterRule, ModeSelectsEventsByExactMask) {
  struct Case {
    const char* name;
    int mode;
    std::set<int> exported;
  } const cases[] = {
      {"mode 0: every event", 0, {0, 1, 2, 3, 4}}, {"mode 1: no detector", 1, {0}},
      {"mode 14: TOF0, TOF1, tracker 0", 14, {1}}, {"mode 62: all five", 62, {2}},
      {"mode 6: TOF0 and TOF1", 6, {3}},           {"mode 16: tracker 1", 16, {4}},
      {"mode 2: no event has TOF0 alone", 2, {}},  {"mode -1", -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new sandbox for each case keeps files exported under one mode from being counted under the
    // next.
    ExportSandbox sandbox;
    VANT::Spill spill = MixedSpill();
    EVExporter reader(&spill);
    testing::internal::CaptureStdout();
    reader.ReadAllEvents(c.mode, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    std::vector<std::string> expected;
    for (int i : c.exported) expected.push_back(FileName(512, 40, i));
    // OutputFiles sorts names as text, while the set runs in numeric order. The two agree for
    // indices 0 to 4 but would part at 10, which sorts before 2 as text.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sandbox.OutputFiles(), expected);
    EXPECT_FALSE(sandbox.WorkingFileExists("data.heprep"));
  }
}

TEST(EVExporterReadAll, VerboseWritesOneProgressLinePerExportedEvent) {
  ExportSandbox sandbox;
  VANT::Spill spill =
      MakeSpill("physics_event", 7, 120, new VANT::ReconEventPArray{MakeFullEvent(), MakeReconEvent(nullptr, nullptr)});
  EVExporter reader(&spill);
  testing::internal::CaptureStdout();
  reader.ReadAllEvents(0, true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "EVExporter: processing spill 120   event: 0\n"
            "EVExporter: processing spill 120   event: 1\n");
  // Event 1 has no detector data and still gets a file, because mode 0 does not look at the mask.
  EXPECT_EQ(sandbox.OutputFiles(), (std::vector<std::string>{FileName(7, 120, 0), FileName(7, 120, 1)}));
  // The geometry first, then the event's own types, closed once.
  const std::string file = sandbox.ReadOutput(FileName(7, 120, 0));
  // A reverse search limited to position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(file.rfind("<?xml", 0), 0u);
  EXPECT_NE(file.find("TKUTrackPoint"), std::string::npos);
  const std::string closing = "</heprep:heprep>\n";
  // Stops the test before the subtraction below, which would wrap round to a huge offset for a
  // file shorter than the closing tag.
  ASSERT_GE(file.size(), closing.size());
  EXPECT_EQ(file.substr(file.size() - closing.size()), closing);
}

// The export's own warning (no detector geometry file) shows where each
// event's export runs: after that event's progress line.
TEST(EVExporterProgress, EachLineComesBeforeItsEventsExport) {
  const std::string noGeometry =
      "WARNING: Detector geometry file not defined! Modify and source configure.sh or choose geometry file "
      "using selection button (if using GUI). Not writting output heprep file!\n";
  const auto progress = [](int event) {
    return "EVExporter: processing spill 120   event: " + std::to_string(event) + "\n";
  };
  struct Case {
    const char* name;
    // Holding the call as a function lets both entry points go through the same ordering check.
    std::function<void(EVExporter&)> read;
    std::string printed;
  } const cases[] = {
      {"every event", [](EVExporter& r) { r.ReadAllEvents(0, true); },
       progress(0) + noGeometry + progress(1) + noGeometry},
      {"one event", [](EVExporter& r) { r.ReadOneEvent(1, "exp", 0, 0); }, progress(1) + noGeometry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExportSandbox sandbox;
    // Must follow the sandbox's constructor, which sets this variable. The sandbox still restores
    // the value from before the test, as it saved that one first.
    sandbox.UnsetVariable("EV_DETGEOM_FILE");
    VANT::Spill spill = MakeSpill("physics_event", 7, 120,
                                  new VANT::ReconEventPArray{MakeFullEvent(), MakeReconEvent(nullptr, nullptr)});
    EVExporter reader(&spill);
    // Merging the two streams is what makes the order visible; separate captures would show the
    // lines but not which came first. Capture starts here and ends at Take, which may be called
    // only once because it closes the saved descriptor.
    MergedOutput output;
    c.read(reader);
    EXPECT_EQ(output.Take(), c.printed);
  }
}

// An empty list is not an error: event 0 must not be reported as unavailable, even with verbose
// output on.
TEST(EVExporterReadAll, EmptySpillExportsAndPrintsNothing) {
  ExportSandbox sandbox;
  VANT::Spill spill = MakeSpill("physics_event", 1, 5, new VANT::ReconEventPArray{});
  EVExporter reader(&spill);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  reader.ReadAllEvents(0, true);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(sandbox.OutputFiles().empty());
}

// A null entry neither stops the loop nor shifts the numbering: the event after the first gap is
// still exported as 2. The reports appear although verbose is false.
TEST(EVExporterReadAll, NullEntriesAreReportedAndSkipped) {
  ExportSandbox sandbox;
  VANT::Spill spill =
      MakeSpill("physics_event", 3, 9, new VANT::ReconEventPArray{MakeFullEvent(), nullptr, TofOnlyEvent(), nullptr});
  EVExporter reader(&spill);
  testing::internal::CaptureStderr();
  reader.ReadAllEvents(0, false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Event 1 not available in current spill!\n"
            "Event 3 not available in current spill!\n");
  EXPECT_EQ(sandbox.OutputFiles(), (std::vector<std::string>{FileName(3, 9, 0), FileName(3, 9, 2)}));
}

TEST(EVExporterReadOne, ResultsAndMessages) {
  struct Case {
    const char* name;
    int index;
    std::string option;
    int mode;
    int result;
    const char* err;
    const char* out;
    bool exported;
  } const cases[] = {
      {"no_exp reports the mask", 2, "no_exp", 0, 62, "", "", false},
      {"no_exp reports 1 for mask 0", 0, "no_exp", 0, 1, "", "", false},
      {"exp, mode 0", 1, "exp", 0, 14, "", "EVExporter: processing spill 40   event: 1\n", true},
      {"exp, mode 1 and mask 0", 0, "exp", 1, 1, "", "EVExporter: processing spill 40   event: 0\n", true},
      {"exp, mode matches", 3, "exp", 6, 6, "", "EVExporter: processing spill 40   event: 3\n", true},
      {"exp, mode does not match", 1, "exp", 62, 14, "", "", false},
      {"exp, mode 1 and mask not 0", 4, "exp", 1, 16, "", "", false},
      {"empty option", 2, "", 0, 0, kWrongOption, "", false},
      {"upper-case EXP", 2, "EXP", 0, 0, kWrongOption, "", false},
      {"index past the end", 5, "exp", 0, 0, "Event 5 not available in current spill!\n", "", false},
      {"negative index", -1, "no_exp", 0, 0, "Event -1 not available in current spill!\n", "", false},
      {"INT_MIN index", INT_MIN, "exp", 0, 0, "Event -2147483648 not available in current spill!\n", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExportSandbox sandbox;
    VANT::Spill spill = MixedSpill();
    EVExporter reader(&spill);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int result = reader.ReadOneEvent(c.index, c.option, c.mode, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(sandbox.OutputFiles(),
              c.exported ? std::vector<std::string>{FileName(512, 40, c.index)} : std::vector<std::string>{});
    // The record names the requested event even when the read fails, so -1 and INT_MIN are
    // expected here unchanged, together with the spill's run and spill numbers.
    EXPECT_EQ(reader.GetEvent().eventNumber, c.index);
    EXPECT_EQ(reader.GetEvent().runNumber, 512);
    EXPECT_EQ(reader.GetEvent().spillNumber, 40);
  }
}

// The record is filled even though the option is refused, so the call returns 0 while
// GetDetectorMask gives 62. Callers cannot take a 0 result to mean an empty record.
TEST(EVExporterReadOne, WrongOptionStillFillsTheRecord) {
  VANT::Spill spill = MixedSpill();
  EVExporter reader(&spill);
  testing::internal::CaptureStderr();
  EXPECT_EQ(reader.ReadOneEvent(2, "Exp", 0, 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), kWrongOption);
  EXPECT_EQ(reader.GetDetectorMask(), 62);
  EXPECT_EQ(reader.GetEvent().tofPoints[2], ThreeVector(0, 0, 21000));
}

TEST(EVExporterReadOne, MissingEventLeavesAResetRecord) {
  struct Case {
    const char* name;
    // Each list is built once with the table and then handed to that case's spill, which owns it
    // from there.
    VANT::ReconEventPArray* events;
    int index;
  } const cases[] = {
      {"null entry", new VANT::ReconEventPArray{MakeFullEvent(), nullptr}, 1},
      {"index past the end", new VANT::ReconEventPArray{MakeFullEvent()}, 1},
      {"no event list", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VANT::Spill spill = MakeSpill("physics_event", 8, 16, c.events);
    EVExporter reader(&spill);
    // In the case without an event list this read fails too. Its message is printed before the
    // capture starts, so it does not disturb the comparison below.
    reader.ReadOneEvent(0, "no_exp", 0, 0);  // fill the record first
    testing::internal::CaptureStderr();
    EXPECT_EQ(reader.ReadOneEvent(c.index, "exp", 0, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Event " + std::to_string(c.index) + " not available in current spill!\n");
    EXPECT_EQ(reader.GetDetectorMask(), 0);
    // A reset keeps the three station slots and fills them with kNoData, whereas the space point
    // list becomes empty.
    EXPECT_EQ(reader.GetEvent().tofPoints, std::vector<ThreeVector>(3, ThreeVector(kNoData, kNoData, kNoData)));
    EXPECT_TRUE(reader.GetEvent().tkuSpacePoints.empty());
    EXPECT_EQ(reader.GetEvent().eventNumber, c.index);
    EXPECT_EQ(reader.GetEvent().runNumber, 8);
  }
}

// Reads the fullest event and then one without TOF2 or tracker data. Anything left from the first,
// such as its TOF2 point or the eight helix parameters, would show up as belonging to the second.
TEST(EVExporterReadOne, EachReadStartsFromAClearRecord) {
  VANT::Spill spill = MixedSpill();
  EVExporter reader(&spill);
  EXPECT_EQ(reader.ReadOneEvent(2, "no_exp", 0, 0), 62);
  EXPECT_EQ(reader.ReadOneEvent(3, "no_exp", 0, 0), 6);
  EXPECT_TRUE(reader.GetEvent().tkuSpacePoints.empty());
  EXPECT_EQ(reader.GetEvent().tofPoints[2], ThreeVector(kNoData, kNoData, kNoData));
  EXPECT_EQ(reader.GetEvent().tkuHelicalTrack, std::vector<double>(8, kNoData));
}

}  // namespace
