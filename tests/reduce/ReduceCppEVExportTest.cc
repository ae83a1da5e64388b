/*
 * Drives a reducer that exports chosen spills as one heprep file per event. A test gives the step
 * to birth as datacards, passes Data records to the hook _process or to the guarded process, then
 * compares the captured streams and the files found in an ExportSandbox. The step stays in the
 * reducer between calls, so the cases build a reducer of their own, and birth has to come before
 * _process for a spill to be selected.
 */
#include "ReduceCppEVExport/ReduceCppEVExport.hh"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Utils/Exception.hh"
#include "errors/NullInputException.hh"
#include "tests/event-viewer/reader/MergedOutput.hh"
#include "tests/event-viewer/reader/RecordBuilders.hh"
#include "tests/support/ExportSandbox.hh"

namespace {

using namespace evtest;
using testsupport::ExportSandbox;

// Opens the hooks and the state that the host pipeline reaches, for the tests.
class TestableReducer : public VANT::ReduceCppEVExport {
 public:
  using ReduceCppEVExport::_exporter;
  using ReduceCppEVExport::_output_data;
  using ReduceCppEVExport::_process;
};

// Cards(5) gives {"EVOnlineSpillStep": 5}.
std::string Cards(int step) { return "{\"EVOnlineSpillStep\": " + std::to_string(step) + "}"; }

// A Data record owning a spill with the given events (null allowed).
std::unique_ptr<VANT::Data> MakeData(const std::string& type, int spillNumber, VANT::ReconEventPArray* events) {
  // The run number is fixed at 9, which is why the expected file names begin with DROVEvent_9_. A
  // null events pointer gives a spill without a list, which the reducer treats differently from a
  // spill with an empty list.
  auto data = std::make_unique<VANT::Data>();
  data->SetSpill(new VANT::Spill(MakeSpill(type, 9, spillNumber, events)));
  return data;
}

// One event without detector data is enough for a selected spill to write exactly one file, so
// counting files tells whether the spill was exported.
std::unique_ptr<VANT::Data> OneEventSpill(int spillNumber) {
  return MakeData("physics_event", spillNumber, new VANT::ReconEventPArray{MakeReconEvent(nullptr, nullptr)});
}

// Checks level and full text of a framework exception. An exception of another type is not caught
// here and fails the test through gtest; a call that returns normally is reported as a failure
// too.
void ExpectFrameworkError(const std::function<void()>& call, int level, const std::string& what) {
  try {
    call();
    ADD_FAILURE() << "no exception; expected: " << what;
  } catch (const VANT::Exceptions::Exception& e) {
    EXPECT_EQ(e.GetErrorLevel(), level);
    EXPECT_EQ(std::string(e.what()), what);
  }
}

// A spill is taken when its number is not 0 and divides by the step without remainder, the signs
// of both being ignored: step -3 takes 6 and -6 but not 4. The extreme values are there because
// INT_MIN % -1 and the negation of INT_MIN both overflow an int. With step INT_MAX, INT_MIN is
// passed over, as it equals -INT_MAX - 1 and leaves a remainder of -1.
TEST(ReduceCppEVExport, SelectsNonZeroMultiplesOfTheStep) {
  struct Case {
    const char* name;
    int step;
    std::vector<int> selected, passed;
  } const cases[] = {
      {"step 5", 5, {5, 10, -5}, {0, 1, 2, 3, 4, 6, 7, 8, 9, 11}},
      {"step -3 like step 3", -3, {3, 6, -6, -3}, {0, 1, 4, 5}},
      {"step 3 with negative spills", 3, {-6, -3}, {-4, 0}},
      {"step 1", 1, {1, -1, INT_MAX, INT_MIN}, {0}},
      {"step -1 with INT_MIN", -1, {INT_MIN, INT_MAX}, {0}},
      {"step INT_MIN", INT_MIN, {INT_MIN}, {0, 1, -1, INT_MAX}},
      {"step INT_MAX", INT_MAX, {INT_MAX, -INT_MAX}, {INT_MIN, 1}},
      {"step 0 selects nothing", 0, {}, {0, 1, 5, INT_MIN}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestableReducer reducer;
    // Birth prints a notice for step 0. It is dropped here, and its text is checked in
    // StepZeroIsAnnouncedAtBirth.
    testing::internal::CaptureStderr();
    reducer.birth(Cards(c.step));
    testing::internal::GetCapturedStderr();
    // The first pass runs the spills expected to be exported, the second those expected to be
    // passed over.
    for (bool selected : {true, false}) {
      for (int n : selected ? c.selected : c.passed) {
        SCOPED_TRACE("spill " + std::to_string(n));
        // A new sandbox for each spill, so that the file count below belongs to that spill alone.
        ExportSandbox sandbox;
        auto data = OneEventSpill(n);
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        reducer._process(data.get());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  selected ? "Exporting spill no: " + std::to_string(n) + "\n" : "");
        EXPECT_EQ(sandbox.OutputFiles().size(), selected ? 1u : 0u);
      }
    }
  }
}

// A missing step card counts as step 0 and brings the same notice, so a job that will export
// nothing says so at its start. A usable step prints nothing.
TEST(ReduceCppEVExport, StepZeroIsAnnouncedAtBirth) {
  struct Case {
    const char* name;
    std::string cards;
    const char* err;
  } const cases[] = {
      {"step 0", Cards(0), "ReduceCppEVExport: EVOnlineSpillStep is 0, so no spill will be exported\n"},
      {"no step card", "{\"other\": 4}", "ReduceCppEVExport: EVOnlineSpillStep is 0, so no spill will be exported\n"},
      {"step 4", Cards(4), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestableReducer reducer;
    testing::internal::CaptureStderr();
    reducer.birth(c.cards);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
  }
}

// Without a birth the reducer behaves as with step 0, but gives no notice. Spill 0 and INT_MIN are
// included since a remainder by zero is undefined in C++, so the selection must not compute one
// here.
TEST(ReduceCppEVExport, ProcessBeforeBirthSelectsNothing) {
  ExportSandbox sandbox;
  TestableReducer reducer;
  for (int n : {0, 1, 5, INT_MIN}) {
    auto data = OneEventSpill(n);
    testing::internal::CaptureStderr();
    reducer._process(data.get());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
  EXPECT_TRUE(sandbox.OutputFiles().empty());
}

// The type has to equal "physics_event" exactly: other capitals, a trailing space or a mere prefix
// do not count. Step 1 would select spill 5, so the type alone keeps it back. The type is also
// looked at before the event list, as a null list raises no error for these spills.
TEST(ReduceCppEVExport, NonPhysicsSpillsArePassedOverSilently) {
  const char* types[] = {"", "Physics_event", "PHYSICS_EVENT", "physics_event ", "start_of_run", "physics"};
  for (const char* type : types) {
    for (bool nullList : {false, true}) {
      SCOPED_TRACE(std::string("type '") + type + "'" + (nullList ? ", null event list" : ""));
      ExportSandbox sandbox;
      TestableReducer reducer;
      reducer.birth(Cards(1));
      auto data = MakeData(type, 5, nullList ? nullptr : new VANT::ReconEventPArray{MakeFullEvent()});
      // Captures both standard streams, so the empty result also rules out progress lines on
      // stdout.
      MergedOutput output;
      EXPECT_NO_THROW(reducer._process(data.get()));
      EXPECT_EQ(output.Take(), "");
      EXPECT_TRUE(sandbox.OutputFiles().empty());
    }
  }
}

// The null checks come before the selection: with step 5, spills 7, 0 and INT_MIN would not be
// exported, yet a physics spill without an event list still throws. Nothing is printed before the
// exception, not even the line announcing the spill.
TEST(ReduceCppEVExport, RejectsMissingInputBeforeAnyOutput) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<VANT::Data>()> make;
    const char* what;
  } const cases[] = {
      {"no spill", [] { return std::make_unique<VANT::Data>(); }, "Spill was NULL at ReduceCppEVExport::_process"},
      {"null events, spill 5", [] { return MakeData("physics_event", 5, nullptr); },
       "ReconEvents were NULL at ReduceCppEVExport::_process"},
      {"null events, spill 7", [] { return MakeData("physics_event", 7, nullptr); },
       "ReconEvents were NULL at ReduceCppEVExport::_process"},
      {"null events, spill 0", [] { return MakeData("physics_event", 0, nullptr); },
       "ReconEvents were NULL at ReduceCppEVExport::_process"},
      {"null events, spill INT_MIN", [] { return MakeData("physics_event", INT_MIN, nullptr); },
       "ReconEvents were NULL at ReduceCppEVExport::_process"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestableReducer reducer;
    reducer.birth(Cards(5));
    auto data = c.make();
    MergedOutput output;
    ExpectFrameworkError([&] { reducer._process(data.get()); }, 0, c.what);
    EXPECT_EQ(output.Take(), "");
  }

  // Null Data is tested apart from the table and has its own message, so the three levels (Data,
  // Spill, ReconEvents) can be told apart by their text.
  TestableReducer reducer;
  reducer.birth(Cards(5));
  ExpectFrameworkError([&] { reducer._process(nullptr); }, 0, "Data was NULL at ReduceCppEVExport::_process");
}

TEST(ReduceCppEVExport, GuardedProcessNamesTheModuleForNullInput) {
  TestableReducer reducer;
  reducer.birth(Cards(5));
  // Called through the interface, as a host does. The guard in process refuses null with a
  // NullInputException naming the module, so the hook's own "Data was NULL" error is not what the
  // caller gets.
  VANT::IReduce<VANT::Data, VANT::ImageData>& module = reducer;
  try {
    module.process(nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const VANT::NullInputException& e) {
    EXPECT_NE(std::string(e.what()).find("ReduceCppEVExport"), std::string::npos) << e.what();
  }
}

// The public process leads to the same result as the hook: 20 is a multiple of 10, and the file
// name is made of run 9, spill 20 and event 0.
TEST(ReduceCppEVExport, GuardedProcessExportsLikeTheHook) {
  ExportSandbox sandbox;
  TestableReducer reducer;
  reducer.birth(Cards(10));
  auto data = OneEventSpill(20);
  testing::internal::CaptureStderr();
  reducer.process(data.get());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Exporting spill no: 20\n");
  EXPECT_EQ(sandbox.OutputFiles(), std::vector<std::string>{"DROVEvent_9_20_0.heprep"});
}

TEST(ReduceCppEVExport, SpillLineComesBeforeTheProgressLines) {
  ExportSandbox sandbox;
  TestableReducer reducer;
  reducer.birth(Cards(40));
  auto data = MakeData("physics_event", 120, new VANT::ReconEventPArray{MakeFullEvent(), MakeFullEvent()});
  // The spill line goes to stderr and the progress lines to stdout. Two separate captures could
  // not show which came first, so this test needs the merged one.
  MergedOutput output;
  reducer._process(data.get());
  EXPECT_EQ(output.Take(),
            "Exporting spill no: 120\n"
            "EVExporter: processing spill 120   event: 0\n"
            "EVExporter: processing spill 120   event: 1\n");
  EXPECT_EQ(sandbox.OutputFiles(), (std::vector<std::string>{"DROVEvent_9_120_0.heprep", "DROVEvent_9_120_1.heprep"}));
  EXPECT_EQ(reducer._exporter, nullptr) << "the spill reader must not outlive the spill";
}

// An empty event list is valid input, unlike a null one: spill 9 is a multiple of 3 and is
// announced, but there is no event to write.
TEST(ReduceCppEVExport, SelectedSpillWithoutEventsWritesOnlyTheSpillLine) {
  ExportSandbox sandbox;
  TestableReducer reducer;
  reducer.birth(Cards(3));
  auto data = MakeData("physics_event", 9, new VANT::ReconEventPArray{});
  MergedOutput output;
  reducer._process(data.get());
  EXPECT_EQ(output.Take(), "Exporting spill no: 9\n");
  EXPECT_TRUE(sandbox.OutputFiles().empty());
}

// Narrowing applies on top of the step; spill 20 already passes step 10. Its three parts are a
// test on run and spill number, a mode (0 takes events whatever the detectors saw, 1 only those no
// detector saw) and an optional event index. An empty test lets the spill through. If the wanted
// event is null or out of range, a message replaces the announcement. If it exists but fails the
// mode, as event 0 does under mode 1, the spill is announced and no file is written.
TEST(ReduceCppEVExport, NarrowingExportsOnlyWhatItTakes) {
  // Spill 20 of run 9: event 0 seen by every detector, event 1 by none, event 2 null.
  const auto spill = [] {
    return MakeData("physics_event", 20,
                    new VANT::ReconEventPArray{MakeFullEvent(), MakeReconEvent(nullptr, nullptr), nullptr});
  };
  using Narrowing = VANT::ReduceCppEVExport::Narrowing;
  const auto takes = [](int run, int spillNumber) { return run == 9 && spillNumber == 20; };
  const auto other = [](int run, int) { return run == 8; };
  struct Case {
    const char* name;
    Narrowing narrowing;
    const char* told;
    std::vector<std::string> files;
  } const cases[] = {
      // Reading the whole spill, the reader tells of its null event.
      {"a spill taken",
       {takes, 0, std::nullopt},
       "Exporting spill no: 20\nEvent 2 not available in current spill!\n",
       {"DROVEvent_9_20_0.heprep", "DROVEvent_9_20_1.heprep"}},
      {"a spill not taken: not even announced", {other, 0, std::nullopt}, "", {}},
      {"the mode of events no detector saw",
       {{}, 1, std::nullopt},
       "Exporting spill no: 20\nEvent 2 not available in current spill!\n",
       {"DROVEvent_9_20_1.heprep"}},
      {"one event", {{}, 0, 1}, "Exporting spill no: 20\n", {"DROVEvent_9_20_1.heprep"}},
      {"one event and a mode it fails", {{}, 1, 0}, "Exporting spill no: 20\n", {}},
      {"an event beyond the spill",
       {{}, 0, 3},
       "ReduceCppEVExport: spill 20 has 3 events (0 to 2), so no event 3 to export\n",
       {}},
      {"a null event", {{}, 0, 2}, "ReduceCppEVExport: spill 20: its event 2 is null, so no event 2 to export\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExportSandbox sandbox;
    TestableReducer reducer;
    reducer.birth(Cards(10));
    // Called after birth, so the narrowing joins a step that is already set.
    reducer.Narrow(c.narrowing);
    auto data = spill();
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    reducer._process(data.get());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.told);
    EXPECT_EQ(sandbox.OutputFiles(), c.files);
  }
}

TEST(ReduceCppEVExport, SpillReaderIsReleasedWhenTheExportThrows) {
  ExportSandbox sandbox;
  // No module-tree file anywhere: the fallback construction throws out of the export.
  sandbox.SetVariable("EV_GEOM_HOME", sandbox.Folder());
  // Both places have to fail: EV_GEOM_HOME points to a folder without the file, and without
  // VANT_ROOT_DIR there is no bundled tree to fall back on.
  sandbox.UnsetVariable("VANT_ROOT_DIR");
  TestableReducer reducer;
  reducer.birth(Cards(1));
  auto data = OneEventSpill(4);
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_THROW(reducer._process(data.get()), VANT::Exceptions::Exception);
  testing::internal::GetCapturedStdout();
  // rfind with position 0 returns 0 only if the text starts with this line. The messages of the
  // failed construction may follow it.
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("Exporting spill no: 4\n", 0), 0u);
  EXPECT_EQ(reducer._exporter, nullptr);
  EXPECT_TRUE(sandbox.OutputFiles().empty());
}

// The first birth fills the empty output record; later births, processing and death keep that same
// image. The pointers are compared, not the contents, so replacing the image by an equal one would
// fail as well.
TEST(ReduceCppEVExport, BirthGivesTheOutputAnImageOnce) {
  ExportSandbox sandbox;
  TestableReducer reducer;
  VANT::ImageData* const output = reducer._output_data;
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->GetImage(), nullptr);

  reducer.birth(Cards(2));
  VANT::Image* const image = output->GetImage();
  ASSERT_NE(image, nullptr);
  reducer.birth(Cards(3));
  EXPECT_EQ(output->GetImage(), image);

  // The second birth set step 3, so spill 3 is exported and spill 4 passed over; neither path may
  // touch the output record.
  for (int n : {3, 4}) {
    auto data = OneEventSpill(n);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    reducer._process(data.get());
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
  }
  EXPECT_EQ(reducer._output_data, output);
  EXPECT_EQ(output->GetImage(), image);
  reducer.death();
  EXPECT_EQ(output->GetImage(), image);
}

// Among these are text that is not JSON, and valid JSON whose step is a string or an array instead
// of a number.
const char* const kBadDatacards[] = {"not json", "{\"EVOnlineSpillStep\": \"five\"}", "{\"EVOnlineSpillStep\": [5]}",
                                     ""};

TEST(ReduceCppEVExport, BadDatacardsKeepThePreviousStep) {
  for (const char* cards : kBadDatacards) {
    SCOPED_TRACE(cards);
    ExportSandbox sandbox;
    TestableReducer reducer;
    reducer.birth(Cards(5));
    // The step may be replaced only once the new cards have been read in full. Here the 5 of the
    // first birth must survive, which is why spill 10 is still exported.
    EXPECT_ANY_THROW(reducer.birth(cards));
    auto data = OneEventSpill(10);
    testing::internal::CaptureStderr();
    reducer._process(data.get());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Exporting spill no: 10\n");
  }
}

// The image comes before the datacards are read, so bad datacards do not cost it.
TEST(ReduceCppEVExport, AFirstBirthWithBadDatacardsStillGivesTheImage) {
  for (const char* cards : kBadDatacards) {
    SCOPED_TRACE(cards);
    TestableReducer reducer;
    EXPECT_ANY_THROW(reducer.birth(cards));
    EXPECT_NE(reducer._output_data->GetImage(), nullptr);
  }
}

TEST(ReduceCppEVExport, BirthFailsWhenTheOutputIsDisconnected) {
  TestableReducer reducer;
  VANT::ImageData* const output = reducer._output_data;
  // Cuts the reducer off from its record to reach the error, which has level 1 where the input
  // errors have 0. The pointer is put back at the end, so the reducer is destroyed in the state it
  // was built in.
  reducer._output_data = nullptr;
  ExpectFrameworkError([&] { reducer.birth(Cards(1)); }, 1, "The output is disconnected. at ReduceCppEVExport::_birth");
  reducer._output_data = output;
}

TEST(ReduceCppEVExport, ThousandEventSpillWritesThousandCompleteFiles) {
  ExportSandbox sandbox;
  TestableReducer reducer;
  reducer.birth(Cards(1));
  // The list is handed to MakeData and from there to the spill, so the test does not delete it.
  auto* events = new VANT::ReconEventPArray;
  for (int i = 0; i < 1000; ++i) events->push_back(MakeFullEvent());
  auto data = MakeData("physics_event", 77, events);
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  reducer._process(data.get());
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Exporting spill no: 77\n");

  const std::vector<std::string> files = sandbox.OutputFiles();
  ASSERT_EQ(files.size(), 1000u);
  // This tag ends a heprep document, so a file cut short while being written would not end with
  // it.
  const std::string closing = "</heprep:heprep>\n";
  for (int i = 0; i < 1000; ++i) {
    const std::string name = "DROVEvent_9_77_" + std::to_string(i) + ".heprep";
    const std::string text = sandbox.ReadOutput(name);
    // The sizes are unsigned: for a text shorter than the tag the subtraction below would wrap to
    // a huge position and substr would throw. The assertion stops the test first and names the
    // file.
    ASSERT_GT(text.size(), closing.size()) << name;
    ASSERT_EQ(text.substr(text.size() - closing.size()), closing) << name;
  }
  // data.heprep is the intermediate file of the export and must not remain once the events are
  // written.
  EXPECT_FALSE(sandbox.WorkingFileExists("data.heprep"));
}

}  // namespace
