#pragma once

#include <string>

#include "file-io/FileDescriptor.hh"

namespace EventViewer {

// An exclusive advisory lock (flock) on a folder, for as long as the object
// holds it: writers of a file in that folder, in other processes or on other
// threads, then take turns instead of writing into one another's file. The
// lock is on the folder itself, so it leaves no file behind; each object opens
// the folder anew, so two objects exclude each other even within one process.
// Waits as long as another holder has it. Where the folder cannot be opened or
// locked (no descriptor left, a file system without flock), the writer goes on
// unlocked, silently, as it did before the lock existed.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder);
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock() { Release(); }

  // The folder that holds the file at path: what a writer of that file locks.
  static std::string FolderOf(const std::string& path);

  // Whether the lock is held (false after Release, or when it could not be taken).
  bool held() const { return static_cast<bool>(folder); }
  // Gives the lock up; a second call does nothing.
  void Release();

 private:
  FileIO::FileDescriptor folder;  // the folder, opened to be locked; none when not held
};

}  // namespace EventViewer
