/*
 * Gives each reliability test a temporary folder as working folder, runs risky code in a forked
 * child, and builds, exports and checks small spill documents. The sandbox constructor changes the
 * process's working folder and environment, and the destructor moves back and clears them, so
 * sandboxes must not overlap. A test usually passes SpillDocument's text to ExportSpill, often as
 * the body of runChild, then reads the results back from the output folder. ChildResult carries
 * the raw wait status and the captured text back to the parent.
 */
#include "FaultSandbox.hh"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "Converters/JsonCppSpillConverter.hh"
#include "DataStructure/Data.hh"
#include "ReduceCppEVExport.hh"
#include "Utils/JsonWrapper.hh"

namespace fs = std::filesystem;

namespace reliability {

namespace {

// Cleared on both entry and exit of a sandbox. The constructor sets four of them again;
// EV_JAVA_DIR and EV_HEPRAPP_DIR stay unset.
const char* const kVariables[] = {"EV_DEST_DIR", "EV_DETGEOM_FILE", "EV_GEOM_HOME", "VANT_ROOT_DIR",
                                  "EV_JAVA_DIR", "EV_HEPRAPP_DIR"};
const char kRootEnd[] = "</heprep:heprep>\n";
constexpr uid_t kNobody = 65534;

// The sandbox changes the working folder, so a relative EV_SOURCE_DIR would no longer resolve from
// where the suite started.
std::string SourceDir() {
  const char* dir = std::getenv("EV_SOURCE_DIR");
  if (dir == nullptr) throw std::runtime_error("EV_SOURCE_DIR is not set");
  return dir;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One event as the spill document writes it; n is the number text to use everywhere, or empty.
std::string Event(int spacePoints, const std::string& n) {
  // The replacement text goes in unquoted, so it must be a valid JSON value by itself: with n
  // "1e400" the 1.5 becomes 1e400. Tracker, station and plane indices do not pass through here and
  // keep their values.
  const auto num = [&](const char* normal) { return n.empty() ? std::string(normal) : n; };
  const auto vector = [&](const char* x, const char* y, const char* z) {
    return "{\"x\":" + num(x) + ",\"y\":" + num(y) + ",\"z\":" + num(z) + "}";
  };
  std::string points;
  for (int i = 0; i < spacePoints; ++i) {
    if (i > 0) points += ",";
    points += "{\"tracker\":0,\"station\":1,\"position\":" + vector("1.0", "2.0", "13908.0") + "}";
  }
  // The normal values agree with each other: the track point (30, 0) lies on the circle of radius
  // 30 around (0, 0), and its momentum ratio 20 / 200 equals the size of dsdz, 0.1.
  return "{\"tof_event\":{\"tof_space_points\":{\"tof0\":[{\"global_pos_x\":" + num("1.5") +
         ",\"global_pos_y\":" + num("-2.0") + ",\"global_pos_z\":" + num("5000.0") +
         "}]}},\"sci_fi_event\":{\"spacepoints\":[" + points +
         "],\"tracks\":[{\"tracker\":0,\"track_points\":[{\"tracker\":0,\"station\":1,\"plane\":0,"
         "\"position\":" + vector("30.0", "0.0", "13908.0") + ",\"momentum\":" + vector("0.0", "20.0", "200.0") +
         "}]}],\"helical_pr_tracks\":[{\"tracker\":0,\"circle_x0\":" + num("0.0") + ",\"circle_y0\":" + num("0.0") +
         ",\"radius\":" + num("30.0") + ",\"dsdz\":" + num("-0.1") + ",\"line_sz_c\":" + num("0.0") +
         ",\"reference_position\":" + vector("30.0", "0.0", "0.0") + "}]}}";
}

}  // namespace

bool ChildResult::exitedCleanly() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// The exit code and the signal are packed into one integer, so the macros must take it apart: on
// Linux a status of 768 reads "exit 3" and 11 reads "signal 11".
std::string ChildResult::describe() const {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

FaultSandbox::FaultSandbox() {
  const std::string source = SourceDir();  // before anything is made, so a throw leaves nothing
  // mkdtemp replaces the X characters in place, so the string must be writable and afterwards
  // holds the real path.
  std::string pattern = (fs::temp_directory_path() / "ev-reliability-XXXXXX").string();
  if (mkdtemp(&pattern[0]) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  _root = pattern;
  // An unprivileged child must be able to work in the folder.
  chmod(_root.c_str(), 0777);
  // The umask trims the mode of a new folder, hence the explicit chmod after it.
  fs::create_directory(dest());
  chmod(dest().c_str(), 0777);
  // The child's captured streams live outside the folder, which a test may lock.
  std::string logs = (fs::temp_directory_path() / "ev-reliability-logs-XXXXXX").string();
  if (mkdtemp(&logs[0]) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  _logs = logs;
  _previousDir = fs::current_path().string();
  fs::current_path(_root);
  for (const char* variable : kVariables) unsetenv(variable);
  setenv("EV_DEST_DIR", dest().c_str(), 1);
  setenv("EV_DETGEOM_FILE", bundled("DetectorGeometry.heprep").c_str(), 1);
  setenv("EV_GEOM_HOME", bundled("").c_str(), 1);
  setenv("VANT_ROOT_DIR", source.c_str(), 1);
}

// Leaves the folder before deleting it. Every file system call takes an error code, because an
// exception escaping a destructor would end the test program.
FaultSandbox::~FaultSandbox() {
  for (const char* variable : kVariables) unsetenv(variable);
  std::error_code ignored;
  fs::current_path(_previousDir, ignored);
  // Folders a test made unwritable or unreadable are opened up again first.
  for (auto it = fs::recursive_directory_iterator(_root, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    // Done before the iterator advances, since advancing is what enters a subfolder and needs its
    // read and search rights.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(_root, ignored);
  fs::remove_all(_logs, ignored);
}

std::string FaultSandbox::bundled(const std::string& name) {
  return SourceDir() + "/src/utilities/event-viewer" + (name.empty() ? "" : "/" + name);
}

std::string FaultSandbox::write(const std::string& name, const std::string& text) const {
  // The temporary stream closes at the end of this statement, so the text is flushed before the
  // path is handed out.
  std::ofstream(path(name), std::ios::binary) << text;
  return path(name);
}

std::string FaultSandbox::read(const std::string& name) const { return ReadAll(path(name)); }

// Directory order is unspecified, so names are sorted as text: DROVEvent_7_1_10.heprep comes
// before DROVEvent_7_1_2.heprep. A folder that cannot be opened gives an empty list.
std::vector<std::string> FaultSandbox::outputs() const {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(dest(), ignored)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

bool FaultSandbox::exists(const std::string& name) const { return fs::exists(path(name)); }

ChildResult FaultSandbox::runChild(const std::function<void()>& body, rlim_t fileSizeLimit,
                                   bool unprivileged) const {
  const std::string outFile = _logs + "/out";
  const std::string errFile = _logs + "/err";
  // Text still buffered at the fork would be copied into the child and turn up in its captured
  // output as well.
  std::cout.flush();
  std::cerr.flush();
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // Opened before the user changes, because mkdtemp makes the log folder accessible to its owner
    // alone; the descriptors stay usable afterwards.
    const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) _exit(4);
    if (fileSizeLimit > 0) {
      std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
      rlimit limit{};
      getrlimit(RLIMIT_FSIZE, &limit);
      // Lowers the soft limit and keeps the hard one. The limit also covers the two capture files.
      limit.rlim_cur = fileSizeLimit;
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(5);
    }
    // The group goes first: after setuid the process no longer has the right to change it. A suite
    // not running as root keeps its own user. Exit codes 4, 5 and 6 mark a failed setup, apart
    // from 3 for a throwing body.
    if (unprivileged && geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(6);
    int code = 0;
    try {
      body();
    } catch (const std::exception& e) {
      std::cerr << "thrown: " << e.what() << std::endl;
      code = 3;
    }
    // _exit does not flush streams. It is still needed, as a normal return would run the sandbox's
    // destructor in the child and delete the folder the parent is using.
    std::cout.flush();
    std::cerr.flush();
    _exit(code);
  }
  ChildResult result;
  while (waitpid(child, &result.status, 0) < 0) {
  }
  result.out = ReadAll(outFile);
  result.err = ReadAll(errFile);
  return result;
}

// {2, 0} gives two events, the second with an empty space point array; an empty list gives an
// empty recon_events. Run 7 and spill 1 must match the prefix in OutputName.
std::string SpillDocument(const std::vector<int>& spacePoints, const std::string& number) {
  std::string events;
  for (size_t i = 0; i < spacePoints.size(); ++i) {
    if (i > 0) events += ",";
    events += Event(spacePoints[i], number);
  }
  return "{\"daq_event_type\":\"physics_event\",\"run_number\":7,\"spill_number\":1,\"recon_events\":[" + events +
         "]}";
}

void ExportSpill(const std::string& document) {
  const Json::Value json = VANT::JsonWrapper::StringToJson(document);
  // The converter returns a raw pointer that is owned here, and the data outlives both process and
  // death.
  std::unique_ptr<VANT::Data> data(VANT::JsonCppSpillConverter().convert(&json));
  VANT::ReduceCppEVExport reducer;
  reducer.birth("{\"EVOnlineSpillStep\": 1}");
  reducer.process(data.get());
  reducer.death();
}

std::string OutputName(int event) { return "DROVEvent_7_1_" + std::to_string(event) + ".heprep"; }

// The bare geometry file has the same start and end, so the TOFPoints check shows that event data
// was added. The size test keeps the subtraction from wrapping on short content.
bool IsCompleteOutput(const std::string& content) {
  const std::string end = kRootEnd;
  return content.rfind("<?xml", 0) == 0 && content.size() >= end.size() &&
         content.compare(content.size() - end.size(), end.size(), end) == 0 &&
         content.find("name=\"TOFPoints\"") != std::string::npos;
}

long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // Skips the six characters of the label; stol then passes over the blanks and stops before the
    // unit, so "VmHWM:  5120 kB" gives 5120.
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// On Linux, writing 5 here sets the peak back to the current resident size, so a later reading
// covers just what happened since.
void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace reliability
