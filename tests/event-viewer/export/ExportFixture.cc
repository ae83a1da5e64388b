/*
 * Gives the export tests a private folder, a cleared environment, sample events and the means to
 * read what was exported. SetUp records the state that TearDown puts back, and SetEnv checks the
 * same saved map so that a test changes only what will be restored. Output is read whole as text,
 * from which a search by type name cuts the points, as numbers or as the characters written.
 * Schema checks run xmllint in a child process, its output kept in a log beside the file checked.
 */
#include "tests/event-viewer/export/ExportFixture.hh"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

extern char** environ;

namespace EventViewer {
namespace testing {

namespace {

// SetUp saves and clears exactly these, and SetEnv accepts no others, so a further variable must
// be listed here before a test can set it.
const char* const kExporterVariables[] = {"EV_DEST_DIR",     "EV_GEOM_HOME", "VANT_ROOT_DIR",
                                          "EV_DETGEOM_FILE", "EV_JAVA_DIR",  "EV_HEPRAPP_DIR"};

// Runs argv[0] (looked up in PATH) with its output in logPath; the exit
// status, or -1 when it could not start.
int Run(const std::vector<std::string>& arguments, const std::string& logPath) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Descriptor 1 must already be the log when it is copied to 2; in the other order, errors would
  // still go to the parent's standard error.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t child = 0;
  const int failure = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) return -1;
  int status = 0;
  // A signal can interrupt the wait while the child still runs, so EINTR means wait again.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A child ended by a signal has no exit status and also gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

void ExportFixture::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ev-export-XXXXXX").string();
  // mkdtemp writes the final name over the X's in place, so the buffer must be writable and is
  // read back afterwards.
  ASSERT_NE(mkdtemp(&pattern[0]), nullptr) << "cannot make a temporary folder";
  folder = pattern;
  previousFolder = std::filesystem::current_path().string();
  ASSERT_EQ(chdir(folder.c_str()), 0);
  for (const char* name : kExporterVariables) {
    const char* value = std::getenv(name);
    // The value is copied before unsetenv, which may invalidate getenv's pointer; nullopt records
    // a variable that was not set, as distinct from one set to empty text.
    savedEnv[name] = value ? std::optional<std::string>(value) : std::nullopt;
    unsetenv(name);
  }
}

void ExportFixture::TearDown() {
  for (const auto& [name, value] : savedEnv) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  // Either name is still empty if SetUp stopped early. The working folder is left before it is
  // removed.
  if (!previousFolder.empty()) {
    EXPECT_EQ(chdir(previousFolder.c_str()), 0);
  }
  if (!folder.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
}

void ExportFixture::SetEnv(const char* name, const std::string& value) {
  // A failed assertion returns from SetEnv alone, leaving the variable untouched while the test
  // goes on.
  ASSERT_TRUE(savedEnv.count(name)) << name << " is not one of the exporter's variables";
  setenv(name, value.c_str(), 1);
}

void ExportFixture::UseTestGeometry() {
  SetEnv("EV_GEOM_HOME", TestDataFolder() + "/tree");
  SetEnv("EV_DETGEOM_FILE", TestDataFolder() + "/geometry.heprep");
  SetEnv("VANT_ROOT_DIR", SourceFolder());
}

std::string ExportFixture::WriteFile(const std::string& name, const std::string& content) const {
  const std::string path = Path(name);
  // The temporary stream closes at the end of this statement, so the content is written out before
  // the path is returned. Subfolders in name must already exist.
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

EVEvent EmptyEvent(int run, int spill, int eventNumber) {
  EVEvent event;
  event.Reset();
  event.runNumber = run;
  event.spillNumber = spill;
  event.eventNumber = eventNumber;
  return event;
}

EVEvent GoldenEvent(int run, int eventNumber) {
  using VANT::ThreeVector;
  EVEvent event = EmptyEvent(run, 40, eventNumber);
  event.tofPoints = {ThreeVector(1, 2, 5000), ThreeVector(-3.5, 4.25, 12500), ThreeVector(10, -20, 21000)};

  // Stations 1 and 3 hold a track point; station 4 has a momentum but no position.
  event.tkuTrackPointPositions[0] = ThreeVector(1, 2, 13908);
  event.tkuTrackPointMomenta[0] = ThreeVector(0.5, -0.25, 200);
  event.tkuTrackPointPositions[2] = ThreeVector(1.5, 2.5, 14508.5);
  event.tkuTrackPointMomenta[2] = ThreeVector(0.4, -0.2, 199.5);
  event.tkuTrackPointMomenta[3] = ThreeVector(0.3, 0.1, 198);
  event.tkdTrackPointPositions[1] = ThreeVector(-4, 6, 19104.75);
  event.tkdTrackPointMomenta[1] = ThreeVector(-0.125, 0.75, 180);

  // Planes of unequal fill: space point 1 finds clusters in some planes only.
  event.tkuSpacePoints = {ThreeVector(1, 2, 13908), ThreeVector(3, 4, 14208.25)};
  event.tkuClusterInfo[0] = {{-0.5, -1.25}, {-13908, -14208.25}};
  event.tkuClusterInfo[1] = {{-2}, {-13908.5}};
  event.tkdSpacePoints = {ThreeVector(7, 8, 18804), ThreeVector(9, -10, 19104.75)};
  event.tkdClusterInfo[0] = {{3.5}, {18804}};
  // Plane 0 has one entry and plane 2 has two, so the second space point has a cluster in plane 2
  // only; plane 1 stays empty.
  event.tkdClusterInfo[2] = {{4.75, 5}, {18804.5, 19104.75}};

  event.tkuStraightTrack = {ThreeVector(1, 2, 13908), ThreeVector(3.25, 1.75, 15109)};
  event.tkdStraightTrack = {ThreeVector(-1, 0.5, 18804), ThreeVector(-2.5, 1, 20005)};

  // The third number is the radius and the last the reference z. With a length of 300 and a step
  // of 1, samples run from 291 to 300, ten in all; the downstream 285 gives fifteen.
  event.tkuHelicalTrack = {10, -5, 80, 0.2, 0.5, 0, 0, 290};
  event.tkdHelicalTrack = {20, 15, 50, -0.1, 1.0, 0, 0, 285};
  return event;
}

// A missing file reads as empty text, so tests that must tell the two apart ask FileExists too.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string TestDataFolder() { return EV_EXPORT_TEST_DATA; }
std::string SourceFolder() { return EV_SOURCE_TREE; }

void ExpectValidHepRep(const std::string& path) {
  const std::string schema = EV_HEPREP_SCHEMA;
  // Skipping returns from this function only: the caller's later checks still run, though the test
  // is marked skipped.
  if (!FileExists(schema)) GTEST_SKIP() << "HepRep schema not found at " << schema << ": output not validated";
  const std::string log = path + ".xmllint.log";
  const int status = Run({"xmllint", "--noout", "--schema", schema, path}, log);
  if (status < 0) GTEST_SKIP() << "xmllint could not be run: output not validated";
  EXPECT_EQ(status, 0) << path << " is not valid HepRep:\n" << ReadFile(log);
  std::filesystem::remove(log);
}

namespace {

// Calls use with the x, y and z texts of each point of the type's first primitive, in order.
void ForEachPointOfType(const std::string& heprep, const std::string& typeName,
                        const std::function<void(const std::string&, const std::string&, const std::string&)>& use) {
  const std::string start = "<heprep:type version=\"null\" name=\"" + typeName + "\">";
  size_t begin = heprep.find(start);
  if (begin == std::string::npos) return;
  // Stopping at the first closing tag keeps the points of later types out.
  const size_t end = heprep.find("</heprep:primitive>", begin);
  const std::string body = heprep.substr(begin, end - begin);
  static const std::regex point(R"re(<heprep:point x="([^"]*)" y="([^"]*)" z="([^"]*)">)re");
  for (auto it = std::sregex_iterator(body.begin(), body.end(), point); it != std::sregex_iterator(); ++it) {
    use((*it)[1], (*it)[2], (*it)[3]);
  }
}

}  // namespace

std::vector<Point> PointsOfType(const std::string& heprep, const std::string& typeName) {
  std::vector<Point> points;
  ForEachPointOfType(heprep, typeName, [&](const std::string& x, const std::string& y, const std::string& z) {
    points.push_back({std::stod(x), std::stod(y), std::stod(z)});
  });
  return points;
}

std::string NumbersOfType(const std::string& heprep, const std::string& typeName) {
  std::string numbers;
  // Texts are joined unparsed, so 1000 and 1e+03 differ here though PointsOfType reads them as
  // equal.
  ForEachPointOfType(heprep, typeName, [&](const std::string& x, const std::string& y, const std::string& z) {
    numbers += x + " " + y + " " + z + " ";
  });
  return numbers;
}

}  // namespace testing
}  // namespace EventViewer
