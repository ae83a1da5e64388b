#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file-io/FileDescriptor.hh"

namespace EvExport {

// The run's own hidden folder inside the output folder, locked (flock) from
// the moment it has its name, so no other run ever sees it unlocked while the
// run lives; it holds a file naming the run's host and process: a working folder for
// every exporter (where the exporter's data.heprep lives, apart from every
// other export and from the user's folders), a staging folder for every
// spill (where its files wait to be published) and, when other forms than the
// plain files are written, a forms folder for every spill (where what those
// forms are made of waits). Removed, with everything in it, when the run ends.
class RunFolder {
 public:
  // Throws std::runtime_error when the folder cannot be made.
  explicit RunFolder(const std::string& destPath);
  // The folder at path, which the run's command made, as a worker of the run
  // works in it: neither locked nor removed by this object.
  struct MadeByTheCommand {};
  RunFolder(std::string path, MadeByTheCommand);
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  // Removes the folder it made.
  ~RunFolder();

  const std::string& path() const { return _path; }
  // Folders of one exporter and of one spill; made by MakeFolder.
  std::string WorkingFolder(int exporter) const;
  std::string SpillFolder(long sequence) const;
  std::string FormsFolder(long sequence) const;

  // Makes the folder; throws EventForms::FormError saying why it cannot.
  static void MakeFolder(const std::string& folder);
  // Removes the folder and all it holds, as far as it can.
  static void Remove(const std::string& folder);

  // Says that this run has put its shares of the run's shared files where
  // the run that joins them finds them (OthersStillWriting).
  void MarkPublished() const;

 private:
  std::string _path;
  bool _owned;                   // made here, so removed by the destructor
  FileIO::FileDescriptor _lock;  // the folder opened and locked (unlocked where the file system has no flock)
};

// A working folder of a run that is no more, removed from the output folder.
struct StaleRunFolder {
  std::string name;          // in the output folder
  std::uintmax_t bytes = 0;  // of the files it held

  // "removed DEST/NAME, WHAT (18.2 MB)"; by default what it is, the working folder of a run that was killed.
  std::string Told(std::string destShown,
                   const std::string& what = "the working folder of a run that was killed") const;
};

// Removes from the output folder every run's hidden folder that no live run
// holds locked, and says which. A folder whose lock cannot be tried (a file
// system without flock) is left alone: whether its run lives is unknown.
std::vector<StaleRunFolder> RemoveStaleRunFolders(const std::string& destPath);

// Whether any live run other than the one of ownFolder works in the output folder.
bool OthersLive(const std::string& destPath, const std::string& ownFolder);

// Removes from the output folder the temporary files beside a run's archive
// and Phoenix file that an interrupted run of an earlier release left; only
// when no run lives there to be writing them.
std::vector<StaleRunFolder> RemoveEarlierTemporaries(const std::string& destPath);

// Whether a live run other than the one of ownFolder works in the output
// folder and has not yet published its shares (a run being started counts).
bool OthersStillWriting(const std::string& destPath, const std::string& ownFolder);

// "ev-export on HOST, process PID": the live run whose working folder holds
// the file marker; empty when none does.
std::string RunHoldingMarker(const std::string& destPath, const std::string& marker);

}  // namespace EvExport
