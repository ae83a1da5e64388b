#pragma once

#include <sys/resource.h>

#include <functional>
#include <string>
#include <vector>

namespace reliability {

// What a child process left behind: how it ended and what it printed.
struct ChildResult {
  int status = 0;  // as waitpid gives it
  std::string out;
  std::string err;

  bool exitedCleanly() const;
  std::string describe() const;  // "exit 0", "signal 11", ...
};

// A fresh folder per test, made the working folder (the exporter writes
// "data.heprep" there), with the exporter's variables pointing at the bundled
// geometry and an output folder "out" inside it. Removed, with everything in
// it, when the test ends.
class FaultSandbox {
 public:
  FaultSandbox();
  ~FaultSandbox();
  FaultSandbox(const FaultSandbox&) = delete;
  FaultSandbox& operator=(const FaultSandbox&) = delete;

  const std::string& root() const { return _root; }
  std::string path(const std::string& name) const { return _root + "/" + name; }
  std::string dest() const { return path("out"); }
  static std::string bundled(const std::string& name);  // a file of the bundled geometry

  std::string write(const std::string& name, const std::string& text) const;
  std::string read(const std::string& name) const;
  std::vector<std::string> outputs() const;  // file names in dest(), sorted
  bool exists(const std::string& name) const;

  // Runs body in a forked child with its standard streams captured, the
  // file-size limit (bytes, 0 for none) applied with SIGXFSZ ignored, and, when
  // unprivileged is set, as the user nobody (so that permissions hold even
  // when the suite runs as root). The child ends with 0 when body returns, 3
  // when it throws.
  ChildResult runChild(const std::function<void()>& body, rlim_t fileSizeLimit = 0,
                       bool unprivileged = false) const;

 private:
  std::string _root;
  std::string _logs;  // the child's captured streams
  std::string _previousDir;
};

// A spill document of run 7, spill 1, whose events each hold a TOF0 point, a
// tracker-0 track point and a helical track, and spacePoints[i] tracker-0
// space points for event i. number replaces every number of the events when
// not empty.
std::string SpillDocument(const std::vector<int>& spacePoints, const std::string& number = "");

// Exports one spill document through the spill converter and the reducer, as
// the framework does: birth with step 1, then process.
void ExportSpill(const std::string& document);

// The output file name of event i of the documents above.
std::string OutputName(int event);

// A complete output: the geometry file's declaration first, the root end last.
bool IsCompleteOutput(const std::string& content);

// Peak resident memory of this process in kB, and a fresh start for the peak.
long PeakResidentKb();
void ResetPeakResident();

}  // namespace reliability
