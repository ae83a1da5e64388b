#pragma once

namespace EventViewer {

// An exclusive advisory lock (flock) on the process's working folder, taken
// for as long as an export's data file lives there: exporters that share the
// folder, in other processes or on other threads, then take turns instead of
// writing into one another's data file. The lock is on the folder itself, so
// it leaves no file behind. Waits as long as another exporter holds it.
// Where the folder cannot be opened or locked, the export goes on unlocked,
// silently, as it did before the lock existed.
class WorkingFolderLock {
 public:
  WorkingFolderLock();
  WorkingFolderLock(const WorkingFolderLock&) = delete;
  WorkingFolderLock& operator=(const WorkingFolderLock&) = delete;
  ~WorkingFolderLock() { Release(); }

  // Whether the lock is held (false after Release, or when it could not be taken).
  bool held() const { return folder >= 0; }
  // Gives the lock up; a second call does nothing.
  void Release();

 private:
  int folder = -1;  // owned: the working folder, opened to be locked; -1 when not held
};

}  // namespace EventViewer
