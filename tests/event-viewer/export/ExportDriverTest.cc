// Export's files, environment variables, module-tree fallback and the
// presence test of points.
#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>

#include "Geometry/DrovModule.hh"
#include "Utils/Exception.hh"
#include "event-viewer/EVHepRepExporter.hh"
#include "tests/event-viewer/export/ExportFixture.hh"

namespace EventViewer {
namespace testing {
namespace {

using VANT::ThreeVector;

// Compared with the whole of stderr, so the spelling has to stay as the exporter prints it.
const char kGeometryWarning[] =
    "WARNING: Detector geometry file not defined! Modify and source configure.sh or choose geometry file "
    "using selection button (if using GUI). Not writting output heprep file!\n";

// Text from the start line of the named type to the next type's start line.
std::string TypeBlock(const std::string& heprep, const std::string& type) {
  const size_t begin = heprep.find("<heprep:type version=\"null\" name=\"" + type + "\">");
  if (begin == std::string::npos) return "";
  // For the last type find gives npos; npos - begin is still longer than what is left, and substr
  // stops at the end of the text.
  return heprep.substr(begin, heprep.find("<heprep:type ", begin + 1) - begin);
}

// Moves on by one character after a hit, so overlapping hits count as well: aa occurs twice in
// aaa.
size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// What the module tree raises for the file at path; "" when it reads it.
std::string TreeError(const std::string& path) {
  // Takes the message from the module code itself, so the expected errors follow its wording.
  // Exceptions of other types pass through and fail the test.
  try {
    DrovModule tree(path);
  } catch (VANT::Exceptions::Exception& exception) {
    return exception.what();
  }
  return "";
}

// Adds nothing to the fixture but its own suite name in the test report.
class ExportDriverTest : public ExportFixture {};

// The path is the destination, a slash, and a file name with the three numbers joined by
// underscores; null counts as a dot. The slash is added whatever the destination holds, so the
// empty string leads to the root folder and a trailing slash is doubled.
TEST(ComposeOutputPath, FollowsDestinationAndNumbers) {
  struct Case {
    const char* name;
    const char* destDir;
    int run, spill, eventNumber;
    const char* path;
  } const cases[] = {
      {"unset", nullptr, 5, 10, 0, "./DROVEvent_5_10_0.heprep"},
      {"set", "/data/ev", 512, 40, 7, "/data/ev/DROVEvent_512_40_7.heprep"},
      {"empty is the root folder", "", 5, 10, 0, "/DROVEvent_5_10_0.heprep"},
      {"trailing slash kept", "/data/ev/", 5, 10, 0, "/data/ev//DROVEvent_5_10_0.heprep"},
      {"relative", "out", 1, 2, 3, "out/DROVEvent_1_2_3.heprep"},
      {"negative numbers", nullptr, -1, -10, -3, "./DROVEvent_-1_-10_-3.heprep"},
      {"extremes", nullptr, INT_MIN, INT_MAX, 0, "./DROVEvent_-2147483648_2147483647_0.heprep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EVHepRepExporter::ComposeOutputPath(c.destDir, c.run, c.spill, c.eventNumber), c.path);
  }
}

TEST_F(ExportDriverTest, WritesTheOutputWhereTheDestinationSays) {
  struct Case {
    const char* name;
    const char* destDir;  // below the test folder; null: EV_DEST_DIR unset
    int run;
    const char* file;  // below the test folder
  } const cases[] = {
      {"unset: working folder", nullptr, 5, "DROVEvent_5_10_0.heprep"},
      {"set", "out", 5, "out/DROVEvent_5_10_0.heprep"},
      {"trailing slash", "out/", 6, "out/DROVEvent_6_10_0.heprep"},
      {"negative run", "out", -1, "out/DROVEvent_-1_10_0.heprep"},
  };
  std::filesystem::create_directory(Path("out"));
  UseTestGeometry();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.destDir) {
      SetEnv("EV_DEST_DIR", Path(c.destDir));
    } else {
      // Without a destination the file goes to the working folder, yet it is looked up below the
      // test folder, so the fixture has to make that the working folder.
      unsetenv("EV_DEST_DIR");
    }
    EVHepRepExporter exporter(EmptyEvent(c.run, 10, 0));
    const Captured captured = Capture([&] { exporter.Export(0); });
    EXPECT_EQ(captured.out, "");
    EXPECT_EQ(captured.err, "");
    ASSERT_TRUE(FileExists(Path(c.file)));
    // data.heprep holds the event until it is merged with the geometry; after a successful export
    // it must be gone.
    EXPECT_FALSE(FileExists(Path("data.heprep")));
    ExpectValidHepRep(Path(c.file));
    std::filesystem::remove(Path(c.file));
  }
}

// Unset and empty differ: unset ends the export with a warning, while an empty value counts as a
// path and fails when the geometry is opened. Neither may leave an output or a data file.
TEST_F(ExportDriverTest, DetectorGeometryVariable) {
  struct Case {
    const char* name;
    bool set;
    const char* err;
  } const cases[] = {
      {"unset", false, kGeometryWarning},
      {"empty", true, "ERROR: Could not open geometry file needed for output to heprep!\n"},
  };
  UseTestGeometry();
  SetEnv("EV_DEST_DIR", folder);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.set) {
      SetEnv("EV_DETGEOM_FILE", "");
    } else {
      unsetenv("EV_DETGEOM_FILE");
    }
    EVHepRepExporter exporter(EmptyEvent(5, 10, 0));
    const Captured captured = Capture([&] { exporter.Export(0); });
    EXPECT_EQ(captured.err, c.err);
    EXPECT_EQ(captured.out, "");
    EXPECT_FALSE(FileExists(Path("DROVEvent_5_10_0.heprep")));
    EXPECT_FALSE(FileExists(Path("data.heprep")));
  }
}

TEST_F(ExportDriverTest, StaleDataFileIsOverwrittenThenRemoved) {
  UseTestGeometry();
  SetEnv("EV_DEST_DIR", folder);
  // The merge skips three lines of the data file, so the stale text stands on the fourth, where it
  // would reach the output if the export appended to this file instead of replacing it.
  WriteFile("data.heprep", "<?xml version=\"1.0\" ?>\n\n\nstale line from an earlier export\n");
  EVHepRepExporter exporter(EmptyEvent(5, 10, 0));
  Capture([&] { exporter.Export(0); });
  const std::string output = ReadFile(Path("DROVEvent_5_10_0.heprep"));
  EXPECT_EQ(output.find("stale"), std::string::npos);
  EXPECT_NE(output.find("TKDHelicalTrackTest"), std::string::npos);
  EXPECT_FALSE(FileExists(Path("data.heprep")));
}

// Which module tree is read shows in the upstream helix: reference z 290 gives
// 10 samples in the test tree (L 300, step 1) and 228 in the bundled one
// (L 1201, step 4: z = 294 ... 1202).
TEST_F(ExportDriverTest, ModuleTreeSource) {
  const std::string bundledHome = SourceFolder() + "/src/utilities/event-viewer";
  const std::string defaultRoot = Path("root");
  std::filesystem::create_directories(defaultRoot + "/files/geometry/download");
  // Puts the small test tree where Export looks when EV_GEOM_HOME is unset:
  // files/geometry/download below VANT_ROOT_DIR.
  std::filesystem::copy_file(TestDataFolder() + "/tree/ParentGeometryFile.dat",
                             defaultRoot + "/files/geometry/download/ParentGeometryFile.dat");
  std::filesystem::create_directory(Path("empty"));
  // The fallback case expects this message on stderr, from the first tree, before the second one
  // is read. If it were empty, that case couldn't tell a failed first read, hence the assertion.
  const std::string missingTreeError = TreeError(Path("empty") + "/ParentGeometryFile.dat");
  ASSERT_FALSE(missingTreeError.empty()) << "the module tree reads a missing file without complaint";

  struct Case {
    const char* name;
    std::optional<std::string> geometryHome;  // nullopt: EV_GEOM_HOME unset
    std::string vantRoot;
    std::string err;
    size_t samples;
  } const cases[] = {
      {"EV_GEOM_HOME", TestDataFolder() + "/tree", SourceFolder(), "", 10},
      {"bundled tree and its includes", bundledHome, SourceFolder(), "", 228},
      {"default under VANT_ROOT_DIR", std::nullopt, defaultRoot, "", 10},
      {"fallback under VANT_ROOT_DIR", Path("empty"), SourceFolder(),
       "Caught exception while building DrovModules\n" + missingTreeError + "\n", 228},
  };
  SetEnv("EV_DEST_DIR", folder);
  SetEnv("EV_DETGEOM_FILE", bundledHome + "/DetectorGeometry.heprep");
  EVEvent event = EmptyEvent(5, 10, 0);
  event.tkuHelicalTrack = {10, -5, 80, 0.2, 0.5, 0, 0, 290};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.geometryHome) {
      SetEnv("EV_GEOM_HOME", *c.geometryHome);
    } else {
      unsetenv("EV_GEOM_HOME");
    }
    SetEnv("VANT_ROOT_DIR", c.vantRoot);
    EVHepRepExporter exporter(event);
    const Captured captured = Capture([&] { exporter.Export(0); });
    EXPECT_EQ(captured.err, c.err);
    const std::string output = Path("DROVEvent_5_10_0.heprep");
    // The expected counts alternate, 10, 228, 10, 228, while the output name stays the same, so a
    // file left over from the case before would fail here.
    EXPECT_EQ(PointsOfType(ReadFile(output), "TKUHelicalTrackTest").size(), c.samples);
    ExpectValidHepRep(output);
  }
}

// Without a tree at either path, the fallback's error leaves Export and the
// data file stays. Unset, VANT_ROOT_DIR makes each path empty, suffix and all.
TEST_F(ExportDriverTest, NoModuleTreeAnywhereLeavesExportWithTheDataFile) {
  const std::string nowhere = Path("nowhere");
  struct Case {
    const char* name;
    std::optional<std::string> geometryHome, vantRoot;  // nullopt: unset
    std::string firstPath, fallbackPath;
  } const cases[] = {
      {"both set, no file", nowhere, nowhere, nowhere + "/ParentGeometryFile.dat",
       nowhere + "/src/utilities/event-viewer/ParentGeometryFile.dat"},
      {"both unset: empty paths", std::nullopt, std::nullopt, "", ""},
  };
  // The errors name their path, so they show which path was read.
  ASSERT_NE(TreeError(""), TreeError("/files/geometry/download/ParentGeometryFile.dat"));
  // A usable geometry file takes the export past its check of EV_DETGEOM_FILE and on to the module
  // trees.
  SetEnv("EV_DETGEOM_FILE", TestDataFolder() + "/geometry.heprep");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Pairs each variable with its optional value. nullopt has to unset the variable, since a
    // value from the case before or from the caller's environment would otherwise stay.
    for (const auto& [variable, value] :
         {std::pair("EV_GEOM_HOME", c.geometryHome), std::pair("VANT_ROOT_DIR", c.vantRoot)}) {
      if (value) {
        SetEnv(variable, *value);
      } else {
        unsetenv(variable);
      }
    }
    EVHepRepExporter exporter(EmptyEvent(5, 10, 0));
    std::string thrown;
    const Captured captured = Capture([&] {
      // Caught inside the captured call, so that Capture returns as usual and both stderr and the
      // exception's text can be checked.
      try {
        exporter.Export(0);
      } catch (VANT::Exceptions::Exception& exception) {
        thrown = exception.what();
      }
    });
    // The first tree's error is printed and the export goes on to the fallback, whose error is
    // thrown to the caller. With both variables unset the two paths are empty and the two texts
    // equal.
    EXPECT_EQ(captured.err, "Caught exception while building DrovModules\n" + TreeError(c.firstPath) + "\n");
    EXPECT_EQ(thrown, TreeError(c.fallbackPath));
    EXPECT_TRUE(FileExists(Path("data.heprep")));
    EXPECT_FALSE(FileExists(Path("DROVEvent_5_10_0.heprep")));
    // Removed so that the next case finds a data file only if its own export wrote one.
    std::filesystem::remove(Path("data.heprep"));
  }
}

// A point is drawn when its z is anything but kNoData: NaN included, and
// whatever x and y hold.
TEST_F(ExportDriverTest, PresenceIsDecidedByZAlone) {
  // Each case below sets one point in an otherwise empty event and names the type whose block
  // should show it. NaN counts as present because it compares unequal to kNoData. As x or y,
  // kNoData is drawn like other numbers and appears as 5.67339e+06, rounded to six digits.
  const double nan = std::nan("");
  struct Case {
    const char* name;
    std::function<void(EVEvent&)> fill;
    const char* type;
    size_t points;
    const char* pointLine;  // expected when points > 0
  } const cases[] = {
      {"TOF1 only", [](EVEvent& e) { e.tofPoints[1] = ThreeVector(1, 2, 12500); }, "TOFPoints", 1,
       "<heprep:point x=\"1\" y=\"2\" z=\"12500\">"},
      {"TOF z kNoData", [](EVEvent& e) { e.tofPoints[0] = ThreeVector(1, 2, kNoData); }, "TOFPoints", 0, ""},
      {"TOF x and y kNoData", [](EVEvent& e) { e.tofPoints[2] = ThreeVector(kNoData, kNoData, 0); }, "TOFPoints", 1,
       "<heprep:point x=\"5.67339e+06\" y=\"5.67339e+06\" z=\"0\">"},
      {"TOF z NaN", [&](EVEvent& e) { e.tofPoints[0] = ThreeVector(1, 2, nan); }, "TOFPoints", 1,
       "<heprep:point x=\"1\" y=\"2\" z=\"NaN\">"},
      {"track point station 3", [](EVEvent& e) { e.tkuTrackPointPositions[2] = ThreeVector(3, 4, 14500); },
       "TKUTrackPoint", 1, "<heprep:point x=\"3\" y=\"4\" z=\"14500\">"},
      {"track point z NaN", [&](EVEvent& e) { e.tkdTrackPointPositions[4] = ThreeVector(3, 4, nan); }, "TKDTrackPoint",
       1, "<heprep:point x=\"3\" y=\"4\" z=\"NaN\">"},
      {"space point z kNoData", [](EVEvent& e) { e.tkuSpacePoints = {ThreeVector(3, 4, kNoData)}; }, "TKUSpacePoint", 0,
       ""},
      {"space point z NaN", [&](EVEvent& e) { e.tkdSpacePoints = {ThreeVector(3, 4, nan)}; }, "TKDSpacePoint", 1,
       "<heprep:point x=\"3\" y=\"4\" z=\"NaN\">"},
      {"straight track one end", [](EVEvent& e) { e.tkuStraightTrack[1] = ThreeVector(3, 4, 15109); },
       "TKUStraightTrack", 1, "<heprep:point x=\"3\" y=\"4\" z=\"15109\">"},
      {"straight track z NaN", [&](EVEvent& e) { e.tkdStraightTrack[0] = ThreeVector(3, 4, nan); }, "TKDStraightTrack",
       1, "<heprep:point x=\"3\" y=\"4\" z=\"NaN\">"},
  };
  UseTestGeometry();
  SetEnv("EV_DEST_DIR", folder);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EVEvent event = EmptyEvent(5, 10, 0);
    c.fill(event);
    EVHepRepExporter exporter(event);
    Capture([&] { exporter.Export(0); });
    const std::string output = Path("DROVEvent_5_10_0.heprep");
    // Limits the count to one type, so a point written under another type can't stand in for a
    // missing one.
    const std::string block = TypeBlock(ReadFile(output), c.type);
    // A type without points is still written. Without this check a missing block would also count
    // 0 points and pass the cases that expect none.
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(Count(block, "<heprep:point "), c.points);
    if (c.points > 0) {
      EXPECT_NE(block.find(c.pointLine), std::string::npos) << block;
    }
    ExpectValidHepRep(output);
  }
}

}  // namespace
}  // namespace testing
}  // namespace EventViewer
