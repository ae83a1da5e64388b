/*
 * Checks how a text module-tree file becomes a tree of DrovModule objects, with names, units,
 * global frames, includes and faults. Each test writes its files into a temporary folder that the
 * fixture creates and removes, then reads the top file and either walks the daughters or takes the
 * exception message through FaultOf. An included name is looked up beside the file that names it,
 * so where a test writes each file matters. Expected frames are worked out by hand and compared
 * within a small tolerance.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Geometry/DrovModule.hh"
#include "Utils/Exception.hh"

namespace {

namespace fs = std::filesystem;

// A fresh folder per test for the module-tree files it writes.
class DrovModuleTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "drov-module-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and pattern holds the real
    // folder name afterwards.
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    _dir = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    // The overload with an error code does not throw on a file-system error, so a failed clean-up
    // cannot end the test with an exception.
    fs::remove_all(_dir, ignored);
  }

  // Creates the folders in between, so names such as "geo/sub/Leaf.dat" work, and replaces a file
  // that already exists. The stream is a temporary that closes at the end of its statement, so the
  // text is on disk before the path is returned. Binary mode keeps the bytes as given.
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path path = _dir / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  // The message of the exception reading path throws, or "" with a failure when none is thrown.
  static std::string FaultOf(const std::string& path) {
    try {
      DrovModule module(path);
      ADD_FAILURE() << "no exception for " << path;
    } catch (const VANT::Exceptions::Exception& error) {
      // Checked here so that every fault in these tests must carry the same location and level,
      // whatever its message.
      EXPECT_EQ(error.GetLocation(), "DrovModule::DrovModule");
      EXPECT_EQ(error.GetErrorLevel(), VANT::Exceptions::recoverable);
      return error.GetMessage();
    }
    return "";
  }

  fs::path _dir;
};

const double kTolerance = 1e-9;  // mm, and for matrix elements

void ExpectPosition(const DrovModule& module, double x, double y, double z) {
  EXPECT_NEAR(module.globalPosition().X(), x, kTolerance);
  EXPECT_NEAR(module.globalPosition().Y(), y, kTolerance);
  EXPECT_NEAR(module.globalPosition().Z(), z, kTolerance);
}

// The matrix is flat, row after row: element i is row i / 3, column i % 3. For Rz(90), element 1
// is row 0, column 1, which is -1. The size is asserted first because the loop indexes all nine
// elements.
void ExpectRotation(const DrovModule& module, const std::vector<double>& rows) {
  const std::vector<double> rotation = module.globalRotation();
  ASSERT_EQ(rotation.size(), 9u);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(rotation[i], rows[i], kTolerance) << "element " << i;
}

TEST_F(DrovModuleTest, NestedRotatedTreeHasTheGlobalFrameWorkedOutByHand) {
  // A unit after the three numbers applies to all of them: "0.0 0.0 1 m" is (0, 0, 1000) mm and "1
  // 2 3 cm" is (10, 20, 30) mm. The opening brace may follow the name or stand on its own line,
  // and a comment runs from # or // to the end of the line.
  const std::string path = Write("Tree.dat", R"(# a nested, rotated tree
Module Outer
{
  Position 0.0 0.0 1 m           // 1000 mm
  Rotation 0 0 90 degree
  Dimensions 1 2 3 cm
  Module Inner {
    Position 10 0 0
    Rotation 90 0 0
    Module Core { Position 0 5 0 cm }
  }
}
Module Turned { Rotation 90 90 0 }
)");
  const DrovModule root(path);
  EXPECT_EQ(root.name(), "Tree.dat");
  ExpectPosition(root, 0, 0, 0);
  ExpectRotation(root, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  ASSERT_EQ(root.numberOfDaughters(), 2);

  // By hand: Rz(90) = [[0,-1,0],[1,0,0],[0,0,1]], Rx(90) = [[1,0,0],[0,0,-1],[0,1,0]].
  // Outer: at (0, 0, 1000), rotated by Rz(90).
  // Inner: (0,0,1000) + Rz(90)(10,0,0) = (0, 10, 1000); rotation Rz(90) Rx(90) = [[0,0,1],[1,0,0],[0,1,0]].
  // Core:  (0,10,1000) + [[0,0,1],[1,0,0],[0,1,0]](0,50,0) = (0, 10, 1050), same rotation as Inner.
  const DrovModule* outer = root.daughter(0);
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->name(), "Tree.dat/Outer");
  EXPECT_EQ(outer->mother(), &root);
  ExpectPosition(*outer, 0, 0, 1000);
  ExpectRotation(*outer, {0, -1, 0, 1, 0, 0, 0, 0, 1});
  EXPECT_NEAR(outer->dimensions().X(), 10, kTolerance);
  EXPECT_NEAR(outer->dimensions().Z(), 30, kTolerance);

  const DrovModule* inner = outer->daughter(0);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->name(), "Tree.dat/Outer/Inner");
  ExpectPosition(*inner, 0, 10, 1000);
  ExpectRotation(*inner, {0, 0, 1, 1, 0, 0, 0, 1, 0});

  const DrovModule* core = inner->daughter(0);
  ASSERT_NE(core, nullptr);
  ExpectPosition(*core, 0, 10, 1050);
  ExpectRotation(*core, {0, 0, 1, 1, 0, 0, 0, 1, 0});

  // One module turned about x then y: Ry(90) Rx(90) = [[0,1,0],[0,0,-1],[-1,0,0]] (Rx Ry would differ).
  ExpectRotation(*root.daughter(1), {0, 1, 0, 0, 0, -1, -1, 0, 0});

  // With two daughters the valid indices are 0 and 1; an index past either end gives null and does
  // not throw.
  EXPECT_EQ(root.daughter(2), nullptr);
  EXPECT_EQ(root.daughter(-1), nullptr);
  EXPECT_EQ(core->daughter(0), nullptr);
}

TEST_F(DrovModuleTest, UnitsConvertToMillimetresAndDegrees) {
  // Without a unit, lengths are in mm and angles in degrees. Module A's angle is pi/2 rad, which
  // must come back as 90. Module C shows that a sign and an exponent are accepted, so 6e1 reads as
  // 60.
  const DrovModule root(Write("Units.dat", R"(
Module A { Position 1 2 3 mm  Rotation 0 0 1.5707963267948966 rad }
Module B { Position 1 2 3 cm  Rotation 0 0 90 }
Module C { Position 1 2 3 m   Dimensions +4 -5 6e1 }
)"));
  EXPECT_NEAR(root.daughter(0)->position().X(), 1, kTolerance);
  EXPECT_NEAR(root.daughter(0)->rotation().Z(), 90, kTolerance);
  ExpectRotation(*root.daughter(0), {0, -1, 0, 1, 0, 0, 0, 0, 1});
  ExpectPosition(*root.daughter(1), 10, 20, 30);
  ExpectPosition(*root.daughter(2), 1000, 2000, 3000);
  EXPECT_NEAR(root.daughter(2)->dimensions().Y(), -5, kTolerance);
  EXPECT_NEAR(root.daughter(2)->dimensions().Z(), 60, kTolerance);
}

TEST_F(DrovModuleTest, ModuleWithoutBlockIsReadFromTheNamingFilesFolder) {
  // Tracker0.dat is named twice on purpose: each mention reads the file again and makes its own
  // subtree, as daughters 0 and 2.
  Write("geo/ParentGeometryFile.dat", "Module Tracker0.dat\nModule sub/Box.dat\nModule Tracker0.dat\n");
  Write("geo/Tracker0.dat", "Position 0 0 15109.0 mm\nRotation 0 180 0\nModule Station1 { Position 0 0 100 }\n");
  Write("geo/sub/Box.dat", "Module Leaf.dat\n");
  Write("geo/sub/Leaf.dat", "Dimensions 1 1 1\n");
  Write("geo/Leaf.dat", "Dimensions 9 9 9\n");  // not the one meant: includes are relative to the naming file
  const DrovModule root((_dir / "geo/ParentGeometryFile.dat").string());

  ASSERT_EQ(root.numberOfDaughters(), 3);
  const DrovModule* tracker = root.daughter(0);
  EXPECT_EQ(tracker->name(), "ParentGeometryFile.dat/Tracker0.dat");
  ExpectPosition(*tracker, 0, 0, 15109);
  // Turned half a turn about y, the station's +100 mm along z points upstream.
  ASSERT_EQ(tracker->numberOfDaughters(), 1);
  // The mother's half turn maps (0, 0, 100) to (0, 0, -100), and 15109 - 100 = 15009.
  ExpectPosition(*tracker->daughter(0), 0, 0, 15009);

  const DrovModule* leaf = root.daughter(1)->daughter(0);
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->name(), "ParentGeometryFile.dat/sub/Box.dat/Leaf.dat");
  // A size of 1 shows that geo/sub/Leaf.dat was read; the file of the same name in geo would give
  // 9.
  EXPECT_NEAR(leaf->dimensions().X(), 1, kTolerance);

  // Names are matched in full from the root down. Both stations share one full name, so both are
  // found, in daughter order, while the bare "Station1" matches nothing. The root itself is part
  // of the search.
  const std::vector<const DrovModule*> stations =
      root.findModulesByName("ParentGeometryFile.dat/Tracker0.dat/Station1");
  ASSERT_EQ(stations.size(), 2u);
  EXPECT_EQ(stations[0], tracker->daughter(0));
  EXPECT_EQ(stations[1], root.daughter(2)->daughter(0));
  EXPECT_TRUE(root.findModulesByName("Station1").empty());
  EXPECT_EQ(root.findModulesByName("ParentGeometryFile.dat").size(), 1u);
}

TEST_F(DrovModuleTest, IncludesMayGoSixteenLevelsDeepButNoFurther) {
  const int kLevels = 16;
  // L0.dat to L15.dat each include the next file, so L16.dat sits exactly 16 includes below the
  // root, the deepest level still allowed.
  for (int i = 0; i < kLevels; ++i)
    Write("L" + std::to_string(i) + ".dat", "Module L" + std::to_string(i + 1) + ".dat\n");
  Write("L" + std::to_string(kLevels) + ".dat", "Position 1 2 3\n");
  const DrovModule root((_dir / "L0.dat").string());
  const DrovModule* deepest = &root;
  for (int i = 0; i < kLevels; ++i) deepest = deepest->daughter(0);
  ASSERT_NE(deepest, nullptr);
  ExpectPosition(*deepest, 1, 2, 3);

  // Overwriting the last file adds a seventeenth level. L17.dat exists and is readable, so the
  // only fault left is the depth, reported at the line in L16.dat that names it.
  Write("L" + std::to_string(kLevels) + ".dat", "Module L17.dat\n");
  Write("L17.dat", "\n");
  const std::string fault = FaultOf((_dir / "L0.dat").string());
  EXPECT_NE(fault.find("L16.dat:1: 'L17.dat' is included more than 16 levels deep"), std::string::npos) << fault;
}

TEST_F(DrovModuleTest, FileThatIncludesItselfEndsWithTheDepthError) {
  const std::string path = Write("Self.dat", "# loops\nModule Self.dat\n");
  const std::string fault = FaultOf(path);
  EXPECT_NE(fault.find("Self.dat:2: 'Self.dat' is included more than 16 levels deep"), std::string::npos) << fault;
}

TEST_F(DrovModuleTest, EachFaultNamesFileAndLine) {
  struct Case {
    const char* name;
    const char* text;
    const char* fault;  // after "<path>:"
  } const cases[] = {
      {"unknown word", "Position 0 0 0\nPositon 1 2 3\n", "2: unknown word 'Positon'"},
      {"missing number at the end", "\n\nPosition 1 2", "3: missing number after Position"},
      {"brace for a number", "Module A {\n  Position 1 2 }\n", "2: expected a number after Position, found '}'"},
      {"word for a number", "Dimensions 1 x 3", "1: expected a number after Dimensions, found 'x'"},
      {"not a finite number", "Position nan 0 0", "1: expected a number after Position, found 'nan'"},
      {"two signs", "Position 0 +-1 0", "1: expected a number after Position, found '+-1'"},
      {"out of range", "Position 0 0 1e999", "1: expected a number after Position, found '1e999'"},
      {"unclosed block", "Module A\n{\n  Position 0 0 0\n", "2: the block of module 'Bad.dat/A' is not closed by '}'"},
      {"stray closing brace", "Position 0 0 0\n}\n", "2: '}' without a matching '{'"},
      {"second position", "Module A {\n Position 0 0 0\n Position 1 1 1 }", "3: a second Position in one module"},
      {"length unit on a rotation", "Rotation 0 0 90 mm", "1: unit 'mm' does not fit Rotation"},
      {"angle unit on a position", "Position 0 0 90 rad", "1: unit 'rad' does not fit Position"},
      {"module without a name", "Module", "1: missing module name after Module"},
      {"module name a brace", "Module { }", "1: missing module name after Module"},
      {"included file missing", "# top\n\nModule Missing.dat\n", "3: cannot read module-tree file '"},
      {"binary bytes",
       "\x7f"
       "ELF\x02\x01\x01",
       "1: unknown word '\\x7fELF\\x02\\x01\\x01'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write("Bad.dat", c.text);
    const std::string fault = FaultOf(path);
    // rfind with position 0 tests whether the message starts with this text. What follows may
    // vary, as with the missing file, whose message goes on with a path in the temporary folder.
    EXPECT_EQ(fault.rfind(path + ":" + c.fault, 0), 0u) << fault;
  }
}

TEST_F(DrovModuleTest, FileThatCannotBeReadNamesThePath) {
  const std::string missing = (_dir / "Nowhere.dat").string();
  const std::string folder = _dir.string();
  struct Case {
    const char* name;
    std::string path;
  } const cases[] = {{"empty path", ""}, {"missing file", missing}, {"a folder", folder}};
  // The message must repeat the path exactly as passed, even an empty one, and a folder counts as
  // unreadable just like a missing file.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string fault = FaultOf(c.path);
    EXPECT_NE(fault.find("cannot read module-tree file '" + c.path + "'"), std::string::npos) << fault;
  }
}

TEST_F(DrovModuleTest, OversizedInputIsRefusedWithoutBlowingUp) {
  // 16 << 20 is 16777216 bytes, and one more makes 16777217. The text is only spaces, so nothing
  // but its size can be at fault.
  const std::string huge = Write("Huge.dat", std::string((16u << 20) + 1, ' '));
  EXPECT_NE(FaultOf(huge).find("larger than"), std::string::npos);

  std::string nested;
  // None of the 5000 blocks is closed, so the depth limit has to stop the reading before the end
  // of the file is reached and a missing brace is reported.
  for (int i = 0; i < 5000; ++i) nested += "Module M {\n";
  EXPECT_NE(FaultOf(Write("Deep.dat", nested)).find("nested more than 1000 deep"), std::string::npos);

  // Each include of Fan.dat adds 201 modules: a thousand of them is past any real tree.
  std::string fan;
  for (int i = 0; i < 200; ++i) fan += "Module Leaf { }\n";
  Write("Fan.dat", fan);
  std::string wide;
  // 1000 includes of 201 modules would make 201000. The limit is passed during the 498th, since
  // 497 * 201 = 99897 and 498 * 201 = 100098. Both files are only a few kilobytes, so the size
  // limit does not catch this, and the count has to run across includes.
  for (int i = 0; i < 1000; ++i) wide += "Module Fan.dat\n";
  EXPECT_NE(FaultOf(Write("Wide.dat", wide)).find("more than 100000 modules"), std::string::npos);
}

}  // namespace
