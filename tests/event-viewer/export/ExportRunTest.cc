// Exports through a run (the data in memory, the module tree and geometry
// kept from one event to the next) write the files of exports without one,
// say the same when they fail, and read a changed file again.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>

#include "event-viewer/EVExportObserver.hh"
#include "event-viewer/EVExportRun.hh"
#include "event-viewer/EVHepRepExporter.hh"
#include "tests/event-viewer/export/ExportFixture.hh"

namespace EventViewer {
namespace testing {
namespace {

namespace fs = std::filesystem;

class ExportRunTest : public ExportFixture {
 protected:
  // Exports the golden event numbered eventNumber, with run or without; returns what it said.
  Captured ExportEvent(EVExportRun* run, int eventNumber) {
    EVHepRepExporter exporter(GoldenEvent(512, eventNumber), run);
    return Capture([&] { exporter.Export(0); });
  }
  std::string Output(int eventNumber) const {
    return ReadFile(Path("out/DROVEvent_512_40_" + std::to_string(eventNumber) + ".heprep"));
  }
};

TEST_F(ExportRunTest, WritesTheGoldenFileAndNoDataFile) {
  UseTestGeometry();
  SetEnv("EV_DEST_DIR", Path("out"));
  fs::create_directory(Path("out"));
  // Another program's data file in the working folder is not the run's to touch.
  WriteFile("data.heprep", "not ours\n");
  EVExportRun run(EVExportSettings::FromEnvironment());
  for (int eventNumber : {7, 8}) {
    SCOPED_TRACE(eventNumber);
    const Captured captured = ExportEvent(&run, eventNumber);
    EXPECT_EQ(captured.out, "");
    EXPECT_EQ(captured.err, "");
  }
  const std::string golden = ReadFile(TestDataFolder() + "/full_event.heprep");
  EXPECT_TRUE(Output(7) == golden) << "the file differs from the golden file";
  EXPECT_TRUE(Output(8) == golden) << "the second event of the run differs";
  EXPECT_EQ(ReadFile(Path("data.heprep")), "not ours\n");
}

// A file changed between two events of a run is read again: each export
// writes what an export without a run writes at that moment.
TEST_F(ExportRunTest, AChangedGeometryOrModuleTreeIsReadAgain) {
  UseTestGeometry();
  fs::create_directory(Path("out"));
  fs::create_directory(Path("tree"));
  SetEnv("EV_DEST_DIR", Path("out"));
  SetEnv("EV_GEOM_HOME", Path("tree"));
  SetEnv("EV_DETGEOM_FILE", Path("geometry.heprep"));
  const std::string tree = ReadFile(TestDataFolder() + "/tree/ParentGeometryFile.dat");
  const std::string geometry = ReadFile(TestDataFolder() + "/geometry.heprep");
  WriteFile("tree/ParentGeometryFile.dat", tree);
  WriteFile("geometry.heprep", geometry);

  struct Change {
    const char* name;
    std::function<void()> apply;
  } const changes[] = {
      {"unchanged", [] {}},
      {"geometry rewritten, longer",
       [&] { WriteFile("geometry.heprep", "<!-- a comment line first -->\n" + geometry); }},
      {"module tree rewritten, same size",
       [&] {
         std::string moved = tree;
         const size_t at = moved.find("Position   100 200");
         ASSERT_NE(at, std::string::npos);
         moved.replace(at, 18, "Position   900 200");  // the upstream tracker moved, in as many bytes
         const std::string file = WriteFile("tree/ParentGeometryFile.dat", moved);
         // File times tick with a coarse clock: the edit is dated a moment later, as a
         // person's would be, so that it cannot share the first reading's time.
         fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(1));
       }},
      {"geometry replaced by another file",
       [&] {
         WriteFile("other.heprep", geometry);
         fs::rename(Path("other.heprep"), Path("geometry.heprep"));
       }},
  };
  EVExportRun run(EVExportSettings::FromEnvironment());
  std::string previous;
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    change.apply();
    ExportEvent(nullptr, 1);
    const Captured captured = ExportEvent(&run, 2);
    EXPECT_EQ(captured.err, "");
    const std::string expected = Output(1);
    EXPECT_TRUE(Output(2) == expected) << "the files differ";
    if (!previous.empty() && std::string(change.name) != "geometry replaced by another file") {
      EXPECT_FALSE(expected == previous) << "the change did not show";
    }
    previous = expected;
  }
}

// What goes wrong is said in the same words, and leaves the same files, with a run or without.
TEST_F(ExportRunTest, FailuresAreReportedAsWithoutARun) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
  } const cases[] = {
      {"no geometry variable",
       [this] {
         UseTestGeometry();
         unsetenv("EV_DETGEOM_FILE");
       }},
      {"missing geometry file",
       [this] {
         UseTestGeometry();
         SetEnv("EV_DETGEOM_FILE", Path("absent.heprep"));
       }},
      {"output folder missing",
       [this] {
         UseTestGeometry();
         SetEnv("EV_DEST_DIR", Path("absent"));
       }},
      {"output is the geometry file",
       [this] {
         UseTestGeometry();
         WriteFile("out/DROVEvent_512_40_3.heprep", ReadFile(TestDataFolder() + "/geometry.heprep"));
         SetEnv("EV_DETGEOM_FILE", Path("out/DROVEvent_512_40_3.heprep"));
       }},
      {"module tree missing: the fallback",
       [this] {
         UseTestGeometry();
         SetEnv("EV_GEOM_HOME", Path("absent"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Path("out"));
    fs::create_directory(Path("out"));
    SetEnv("EV_DEST_DIR", Path("out"));
    c.setUp();
    const Captured alone = ExportEvent(nullptr, 3);
    const std::string aloneFile = FileExists(Path("out/DROVEvent_512_40_3.heprep")) ? Output(3) : "(none)";
    c.setUp();
    EVExportRun run(EVExportSettings::FromEnvironment());
    const Captured withRun = ExportEvent(&run, 3);
    const std::string runFile = FileExists(Path("out/DROVEvent_512_40_3.heprep")) ? Output(3) : "(none)";
    EXPECT_EQ(withRun.out, alone.out);
    EXPECT_EQ(withRun.err, alone.err);
    EXPECT_TRUE(runFile == aloneFile) << "the output files differ";
  }
}

// Writes a mark on standard error at each call, so that a test sees where the
// calls fall among the messages, and keeps what it was told.
class Recorder : public EVExportObserver {
 public:
  struct Finished {
    std::string fileName;
    bool written;
    int error;
    std::vector<HelixPoint> upstream;
    std::string upstreamText;
  };
  std::vector<int> selected;
  std::vector<int> started;
  std::vector<Finished> finished;

 private:
  void SpillSelected(int spillNumber) override { selected.push_back(spillNumber); }
  void EventStarted(const EVEvent& record) override { started.push_back(record.eventNumber); }
  void EventFinished(const DrawnEvent& event, const ExportReport& report) override {
    finished.push_back({report.fileName, report.written, report.error, event.Helix(Tracker::upstream),
                        event.HelixText(Tracker::upstream)});
    std::cerr << "<told>" << std::endl;
  }
};

EVExportSettings TestSettings(const std::string& destination) {
  EVExportSettings settings;
  settings.destination = destination;
  settings.geometryFile = TestDataFolder() + "/geometry.heprep";
  settings.moduleTree = TestDataFolder() + "/tree/ParentGeometryFile.dat";
  settings.fallbackModuleTree = SourceFolder() + "/src/utilities/event-viewer/ParentGeometryFile.dat";
  return settings;
}

// The observer hears how each file came out, with the errno of a failed call,
// before the message for a person is written.
TEST_F(ExportRunTest, TheObserverIsToldHowEachFileCameOutBeforeItsMessage) {
  fs::create_directory(Path("out"));
  struct Case {
    const char* name;
    std::function<void(EVExportSettings&)> change;
    bool written;
    int error;
    const char* messageAfterMark;  // the start of what follows the mark on standard error
  } const cases[] = {
      {"written", [](EVExportSettings&) {}, true, 0, ""},
      {"output folder missing", [this](EVExportSettings& s) { s.destination = Path("absent"); }, false, ENOENT,
       "ERROR: Could not open temporary file needed for output to heprep!"},
      {"geometry missing", [this](EVExportSettings& s) { s.geometryFile = Path("absent.heprep"); }, false, ENOENT,
       "ERROR: Could not open geometry file needed for output to heprep!"},
      {"no geometry", [](EVExportSettings& s) { s.geometryFile.reset(); }, false, 0,
       "WARNING: Detector geometry file not defined!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EVExportSettings settings = TestSettings(Path("out"));
    c.change(settings);
    Recorder recorder;
    EVExportRun run(settings, &recorder);
    const Captured captured = ExportEvent(&run, 3);
    ASSERT_EQ(recorder.finished.size(), 1u);
    EXPECT_EQ(recorder.finished[0].fileName, "DROVEvent_512_40_3.heprep");
    EXPECT_EQ(recorder.finished[0].written, c.written);
    EXPECT_EQ(recorder.finished[0].error, c.error);
    EXPECT_EQ(captured.err.rfind(std::string("<told>\n") + c.messageAfterMark, 0), 0u) << captured.err;
  }
}

// The settings, not the environment, say where a run writes and what it reads;
// the helix samples the observer is handed are the points of the file.
TEST_F(ExportRunTest, ARunWritesAsItsSettingsSayAndHandsOverTheFilesHelix) {
  SetEnv("EV_DEST_DIR", Path("elsewhere"));
  SetEnv("EV_DETGEOM_FILE", Path("absent.heprep"));
  SetEnv("EV_GEOM_HOME", Path("absent"));
  fs::create_directory(Path("out"));
  fs::create_directory(Path("elsewhere"));
  Recorder recorder;
  EVExportRun run(TestSettings(Path("out")), &recorder);
  const Captured captured = ExportEvent(&run, 7);
  EXPECT_EQ(captured.err, "<told>\n");
  EXPECT_TRUE(Output(7) == ReadFile(TestDataFolder() + "/full_event.heprep")) << "not the golden file";
  EXPECT_TRUE(fs::is_empty(Path("elsewhere")));
  ASSERT_EQ(recorder.finished.size(), 1u);
  const std::vector<Point> written = PointsOfType(Output(7), "TKUHelicalTrackTest");
  const std::vector<HelixPoint>& handed = recorder.finished[0].upstream;
  ASSERT_EQ(handed.size(), written.size());
  ASSERT_FALSE(handed.empty());
  for (std::size_t i = 0; i < handed.size(); ++i) {
    // The file holds six significant digits of each.
    EXPECT_NEAR(handed[i].x, written[i].x, 1e-5 * (1 + std::fabs(written[i].x)));
    EXPECT_NEAR(handed[i].z, written[i].z, 1e-5 * (1 + std::fabs(written[i].z)));
  }
}

// Asked for, the observer's event carries the numbers of its helix as the
// file writes them, the very texts; otherwise none.
TEST_F(ExportRunTest, TheHelixNumbersAsWrittenComeWhenTheSettingsAskForThem) {
  fs::create_directory(Path("out"));
  for (const bool asked : {true, false}) {
    SCOPED_TRACE(asked ? "asked" : "not asked");
    EVExportSettings settings = TestSettings(Path("out"));
    settings.helixText = asked;
    Recorder recorder;
    EVExportRun run(settings, &recorder);
    ExportEvent(&run, 7);
    ASSERT_EQ(recorder.finished.size(), 1u);
    const std::string written = NumbersOfType(Output(7), "TKUHelicalTrackTest");
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(recorder.finished[0].upstreamText, asked ? written : "");
    EXPECT_TRUE(Output(7) == ReadFile(TestDataFolder() + "/full_event.heprep")) << "not the golden file";
  }
}

// The reducer's and the reader's lines come from the run, as its settings say,
// with the observer's calls.
TEST_F(ExportRunTest, ProgressLinesAndCallsForEverySpillAndEvent) {
  fs::create_directory(Path("out"));
  for (const bool lines : {true, false}) {
    SCOPED_TRACE(lines ? "progress lines" : "no progress lines");
    EVExportSettings settings = TestSettings(Path("out"));
    settings.progressLines = lines;
    Recorder recorder;
    EVExportRun run(settings, &recorder);
    const Captured captured = Capture([&] {
      run.SpillSelected(40);
      run.EventStarted(GoldenEvent(512, 2));
    });
    EXPECT_EQ(recorder.selected, std::vector<int>{40});
    EXPECT_EQ(recorder.started, std::vector<int>{2});
    EXPECT_EQ(captured.err, lines ? "Exporting spill no: 40\n" : "");
    EXPECT_EQ(captured.out, lines ? "EVExporter: processing spill 40   event: 2\n" : "");
  }
}

}  // namespace
}  // namespace testing
}  // namespace EventViewer
