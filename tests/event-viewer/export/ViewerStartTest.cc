// The viewer start: a fake java records the argument vector it was given.
#include <sys/stat.h>

#include <filesystem>

#include "event-viewer/EVHepRepExporter.hh"
#include "tests/event-viewer/export/ExportFixture.hh"

namespace EventViewer {
namespace testing {
namespace {

// Compared with the whole error stream, so the wording, the blanks between the joined pieces and
// the final newline all count.
const char kJavaWarning[] =
    "WARNING: No java directory selected! HepRApp display unavailable! "
    "Select directory in which your JRE can be found!\n";
const char kHepRAppWarning[] =
    "WARNING: No HepRapp directory selected! HepRApp display unavailable! "
    "Select directory in which your HepRApp.jar can be found!\n";

// Sets up a fake java, a HepRApp folder and an output folder, but leaves EV_JAVA_DIR and
// EV_HEPRAPP_DIR to each test, since which of them is set is what the tests vary.
class ViewerStartTest : public ExportFixture {
 protected:
  void SetUp() override {
    ExportFixture::SetUp();
    // Shell metacharacters and blanks in the paths: a shell would split or run them.
    javaDir = Path("jre $(touch injected); x");
    heprappDir = Path("heprapp dir");
    outputDir = Path("out 'dir'");
    std::filesystem::create_directories(javaDir + "/bin");
    std::filesystem::create_directories(heprappDir);
    std::filesystem::create_directories(outputDir);
    // Records its arguments a moment later, so that a caller that does not wait misses them.
    WriteFile("jre $(touch injected); x/bin/java",
              "#!/bin/sh\nsleep 0.2\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\nexit 3\n");
    // Without the execute bit the script could not be started; FailureToStartIsOneWarning takes
    // the bit away again.
    chmod((javaDir + "/bin/java").c_str(), 0755);
    UseTestGeometry();
    SetEnv("EV_DEST_DIR", outputDir);
  }

  // The script writes to its own path plus ".args", so this file exists only once the fake java
  // has really run.
  std::string Recorded() const { return javaDir + "/bin/java.args"; }
  std::string OutputPath() const { return outputDir + "/DROVEvent_5_10_0.heprep"; }

  std::string javaDir, heprappDir, outputDir;
};

TEST_F(ViewerStartTest, StartsJavaWithTheArgumentVectorAndWaits) {
  SetEnv("EV_JAVA_DIR", javaDir);
  SetEnv("EV_HEPRAPP_DIR", heprappDir);
  EVHepRepExporter exporter(EmptyEvent(5, 10, 0));
  // The argument 7 is expected back as the first line of the output, ahead of the command line.
  const Captured captured = Capture([&] { exporter.Export(7); });

  const std::string java = javaDir + "/bin/java";
  const std::string archive = heprappDir + "/HepRApp.jar";
  // The printed line joins the arguments with blanks and without quotes, so it cannot show where
  // one argument ends; the recorded vector below does.
  EXPECT_EQ(captured.out, "7\n" + java + " -jar " + archive + " -file " + OutputPath() + "\n");
  // The fake java exits with status 3, and that is not reported.
  EXPECT_EQ(captured.err, "");
  ASSERT_TRUE(FileExists(Recorded())) << "the viewer was not started, or not waited for";
  // One line per argument: a path with a blank that was split on the way would show up as two
  // lines.
  EXPECT_EQ(Lines(ReadFile(Recorded())), (std::vector<std::string>{"-jar", archive, "-file", OutputPath()}));
  // Had a shell expanded the java path, its touch command would have created this file.
  EXPECT_FALSE(FileExists(Path("injected")));
  EXPECT_TRUE(FileExists(OutputPath()));
  EXPECT_FALSE(FileExists(Path("data.heprep")));
}

// With no geometry named no output file is written, yet the viewer still starts and is handed the
// path the file would have had.
TEST_F(ViewerStartTest, StartsEvenWithoutAnOutputFile) {
  SetEnv("EV_JAVA_DIR", javaDir);
  SetEnv("EV_HEPRAPP_DIR", heprappDir);
  unsetenv("EV_DETGEOM_FILE");
  EVHepRepExporter exporter(EmptyEvent(5, 10, 0));
  Capture([&] { exporter.Export(1); });
  EXPECT_FALSE(FileExists(OutputPath()));
  ASSERT_TRUE(FileExists(Recorded()));
  EXPECT_EQ(Lines(ReadFile(Recorded())).back(), OutputPath());
}

// Expected lines simply lose the part that belongs to the unset folder: without java the line
// begins at the archive, without HepRApp "-jar" is followed directly by the output path, and
// without both only the output path is left.
TEST_F(ViewerStartTest, UnsetDirectoriesWarnAndStartNothing) {
  const std::string java = javaDir + "/bin/java -jar ";
  const std::string archive = heprappDir + "/HepRApp.jar -file ";
  struct Case {
    const char* name;
    bool java, heprapp;
    std::string err, invocation;
  } const cases[] = {
      {"java unset", false, true, kJavaWarning, archive + OutputPath()},
      {"HepRApp unset", true, false, kHepRAppWarning, java + OutputPath()},
      {"both unset", false, false, std::string(kJavaWarning) + kHepRAppWarning, OutputPath()},
  };
  // Each pass sets or unsets both variables, because the values of the pass before are still in
  // the environment.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.java) {
      SetEnv("EV_JAVA_DIR", javaDir);
    } else {
      unsetenv("EV_JAVA_DIR");
    }
    if (c.heprapp) {
      SetEnv("EV_HEPRAPP_DIR", heprappDir);
    } else {
      unsetenv("EV_HEPRAPP_DIR");
    }
    EVHepRepExporter exporter(EmptyEvent(5, 10, 0));
    const Captured captured = Capture([&] { exporter.Export(1); });
    EXPECT_EQ(captured.err, c.err);
    EXPECT_EQ(captured.out, "1\n" + c.invocation + "\n");
    EXPECT_FALSE(FileExists(Recorded()));
  }
}

// A java that is missing and one without execute permission must look the same to the user: one
// line of warning, with the output file written all the same.
TEST_F(ViewerStartTest, FailureToStartIsOneWarning) {
  struct Case {
    const char* name;
    std::string javaDir;
  } const cases[] = {
      {"no java there", Path("no-jre")},
      {"java not executable", javaDir},
  };
  chmod((javaDir + "/bin/java").c_str(), 0644);
  SetEnv("EV_HEPRAPP_DIR", heprappDir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetEnv("EV_JAVA_DIR", c.javaDir);
    EVHepRepExporter exporter(EmptyEvent(5, 10, 0));
    const Captured captured = Capture([&] { exporter.Export(1); });
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // "WARNING: ".
    EXPECT_EQ(captured.err.rfind("WARNING: ", 0), 0u) << captured.err;
    EXPECT_EQ(Lines(captured.err).size(), 1u) << captured.err;
    EXPECT_FALSE(FileExists(Recorded()));
    EXPECT_TRUE(FileExists(OutputPath()));
  }
}

// Both folders are set, so it is the argument 0 alone that keeps the viewer from starting and the
// output silent.
TEST_F(ViewerStartTest, NoViewerAndNoOutputLinesForDisplayZero) {
  SetEnv("EV_JAVA_DIR", javaDir);
  SetEnv("EV_HEPRAPP_DIR", heprappDir);
  EVHepRepExporter exporter(EmptyEvent(5, 10, 0));
  const Captured captured = Capture([&] { exporter.Export(0); });
  EXPECT_EQ(captured.out, "");
  EXPECT_EQ(captured.err, "");
  EXPECT_FALSE(FileExists(Recorded()));
  ExpectValidHepRep(OutputPath());
}

}  // namespace
}  // namespace testing
}  // namespace EventViewer
