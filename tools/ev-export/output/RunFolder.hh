#pragma once

#include <sys/types.h>

#include <string>

namespace EvExport {

// The run's own hidden folder inside the output folder: a working folder for
// every exporter (where the exporter's data.heprep lives, apart from every
// other export and from the user's folders), a staging folder for every
// spill (where its files wait to be published) and, when other forms than the
// plain files are written, a forms folder for every spill (where what those
// forms are made of waits). Removed, with everything in it, when the run ends.
class RunFolder {
 public:
  // Throws std::runtime_error when the folder cannot be made.
  explicit RunFolder(const std::string& destPath);
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  // Only in the process that made it: a worker forked from it leaves it alone.
  ~RunFolder();

  const std::string& path() const { return _path; }
  // Folders of one exporter and of one spill; made by MakeFolder.
  std::string WorkingFolder(int exporter) const;
  std::string SpillFolder(long sequence) const;
  std::string FormsFolder(long sequence) const;

  // Makes the folder; throws std::runtime_error saying why it cannot.
  static void MakeFolder(const std::string& folder);
  // Removes the folder and all it holds, as far as it can.
  static void Remove(const std::string& folder);

 private:
  std::string _path;  // owned: removed by the destructor
  pid_t _owner;       // the process that made it
};

}  // namespace EvExport
