// The output file of an event, on both roads (a run's merge from memory and
// the merge of the data file): a path that names the detector geometry,
// however it names it, leaves the geometry as it is and says so; any other
// file there becomes the merged file.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

#include "event-viewer/EVExportRun.hh"
#include "event-viewer/EVHepRepExporter.hh"
#include "tests/event-viewer/export/ExportFixture.hh"

extern char** environ;

namespace EventViewer {
namespace testing {
namespace {

namespace fs = std::filesystem;

const char kOutput[] = "out/DROVEvent_512_40_3.heprep";

class OutputFileIdentityTest : public ExportFixture {
 protected:
  void SetUp() override {
    ExportFixture::SetUp();
    UseTestGeometry();
  }

  // A fresh output folder, the exporter pointed at it.
  void FreshOutputFolder() {
    fs::remove_all(Path("out"));
    fs::create_directory(Path("out"));
    SetEnv("EV_DEST_DIR", Path("out"));
  }

  // Exports the golden event numbered eventNumber through run, or without one
  // when it is null; what it said.
  static Captured ExportEvent(EVExportRun* run, int eventNumber) {
    EVHepRepExporter exporter(GoldenEvent(512, eventNumber), run);
    return Capture([&] { exporter.Export(0); });
  }

  std::string Refusal() const { return "ERROR: Output heprep file " + Path(kOutput) + " is one of its input files!\n"; }
};

// Exports event 3 on both roads in turn, with the geometry set up anew by
// place before each; checks after each what check says.
template <typename Place, typename Check>
void OnBothRoads(Place place, Check check) {
  for (const bool withRun : {true, false}) {
    SCOPED_TRACE(withRun ? "through a run" : "through the data file");
    place();
    std::unique_ptr<EVExportRun> run;
    if (withRun) run = std::make_unique<EVExportRun>(EVExportSettings::FromEnvironment());
    EVHepRepExporter exporter(GoldenEvent(512, 3), run.get());
    check(Capture([&] { exporter.Export(0); }), run.get());
  }
}

// The geometry named by the output path directly, through a link of either
// kind, or read-only to its owner, is kept byte for byte; the path still is
// what it was, and the run goes on merging from the geometry it read.
TEST_F(OutputFileIdentityTest, AnOutputPathThatNamesTheGeometryLeavesItAsItIs) {
  const std::string geometry = ReadFile(TestDataFolder() + "/geometry.heprep");
  const std::string golden = ReadFile(TestDataFolder() + "/full_event.heprep");
  struct Case {
    const char* name;
    std::function<std::string()> place;  // puts the geometry in place; its path
    fs::file_type outputType;            // what the output path is, before and after
  } const cases[] = {
      {"the output path is the geometry", [&] { return WriteFile(kOutput, geometry); }, fs::file_type::regular},
      {"a symbolic link to the geometry",
       [&] {
         const std::string file = WriteFile("geometry.heprep", geometry);
         fs::create_symlink("../geometry.heprep", Path(kOutput));
         return file;
       },
       fs::file_type::symlink},
      {"a hard link of the geometry",
       [&] {
         const std::string file = WriteFile("geometry.heprep", geometry);
         fs::create_hard_link(file, Path(kOutput));
         return file;
       },
       fs::file_type::regular},
      {"the geometry read-only to its owner",
       [&] {
         const std::string file = WriteFile(kOutput, geometry);
         fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         return file;
       },
       fs::file_type::regular},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file;
    const auto place = [&] {
      fs::remove(Path("geometry.heprep"));
      FreshOutputFolder();
      file = c.place();
      SetEnv("EV_DETGEOM_FILE", file);
    };
    OnBothRoads(place, [&](const Captured& captured, EVExportRun* run) {
      EXPECT_EQ(captured.err, Refusal());
      EXPECT_TRUE(ReadFile(file) == geometry) << "the geometry was changed";
      EXPECT_EQ(fs::symlink_status(Path(kOutput)).type(), c.outputType);
      if (run == nullptr) return;
      const Captured next = ExportEvent(run, 4);
      EXPECT_EQ(next.err, "");
      EXPECT_TRUE(ReadFile(Path("out/DROVEvent_512_40_4.heprep")) == golden) << "the next event's file is not golden";
    });
  }
}

// The path of the executable named name in PATH; empty when there is none.
std::string InPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = folder + "/" + name;
    if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// A copy of sleep, running from its own file for as long as this lives: a
// file that the system will not open for writing (ETXTBSY), whatever the
// privileges of the process that asks.
class RunningProgram {
 public:
  explicit RunningProgram(const std::string& path) {
    const std::string sleep = InPath("sleep");
    if (sleep.empty()) {
      whyNot = "no sleep program in PATH";
      return;
    }
    fs::copy_file(sleep, path);
    fs::permissions(path, fs::perms::owner_all);
    char* const argv[] = {const_cast<char*>("sleep"), const_cast<char*>("600"), nullptr};
    const int failure = posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, environ);
    if (failure != 0) {
      child = -1;
      whyNot = "cannot start a program from the test folder: " + std::string(std::strerror(failure));
    }
  }
  ~RunningProgram() {
    if (child <= 0) return;
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  std::string whyNot;  // empty when it runs

 private:
  pid_t child = -1;
};

// A geometry that cannot be opened for writing at all is told from the output
// by its path: the export says the output is an input, as it does for one it
// can open, rather than that the file could not be opened.
TEST_F(OutputFileIdentityTest, AGeometryThatCannotBeOpenedForWritingIsToldByItsPath) {
  FreshOutputFolder();
  const RunningProgram program(Path(kOutput));
  if (!program.whyNot.empty()) GTEST_SKIP() << program.whyNot;
  const int probe = open(Path(kOutput).c_str(), O_WRONLY | O_CLOEXEC);  // never truncates
  const int probeError = errno;
  if (probe >= 0) close(probe);
  if (probe >= 0) GTEST_SKIP() << "this system opens the file of a running program for writing";
  ASSERT_EQ(probeError, ETXTBSY) << std::strerror(probeError);
  SetEnv("EV_DETGEOM_FILE", Path(kOutput));
  const std::string geometry = ReadFile(Path(kOutput));
  ASSERT_FALSE(geometry.empty());
  OnBothRoads([] {},
              [&](const Captured& captured, EVExportRun*) {
                EXPECT_EQ(captured.err, Refusal());
                EXPECT_TRUE(ReadFile(Path(kOutput)) == geometry) << "the geometry was changed";
              });
}

// Any other file the output path names is emptied and becomes the merged
// file, written through a link as into the file itself.
TEST_F(OutputFileIdentityTest, AnyOtherFileThereBecomesTheMergedFile) {
  const std::string golden = ReadFile(TestDataFolder() + "/full_event.heprep");
  const std::string older = golden + golden;  // longer than the merged file: a left-over tail shows
  struct Case {
    const char* name;
    std::function<std::string()> place;  // puts the old file in place; the path of the file written
    fs::file_type outputType;            // what the output path is afterwards
  } const cases[] = {
      {"an older, longer file", [&] { return WriteFile(kOutput, older); }, fs::file_type::regular},
      {"a symbolic link to another file",
       [&] {
         const std::string file = WriteFile("other.heprep", older);
         fs::create_symlink("../other.heprep", Path(kOutput));
         return file;
       },
       fs::file_type::symlink},
      {"a hard link of another file",
       [&] {
         const std::string file = WriteFile("other.heprep", older);
         fs::create_hard_link(file, Path(kOutput));
         return file;
       },
       fs::file_type::regular},
      {"an empty file", [&] { return WriteFile(kOutput, ""); }, fs::file_type::regular},
      {"no file", [&] { return Path(kOutput); }, fs::file_type::regular},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file;
    const auto place = [&] {
      fs::remove(Path("other.heprep"));
      FreshOutputFolder();
      file = c.place();
    };
    OnBothRoads(place, [&](const Captured& captured, EVExportRun*) {
      EXPECT_EQ(captured.err, "");
      EXPECT_TRUE(ReadFile(file) == golden) << "the file written is not the golden file";
      EXPECT_EQ(fs::symlink_status(Path(kOutput)).type(), c.outputType);
    });
  }
}

}  // namespace
}  // namespace testing
}  // namespace EventViewer
