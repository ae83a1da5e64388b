#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>

namespace EventViewer {

// What tells one state of a file from another without reading it: its
// identity, size and the times of its last change. Two equal stamps of a path
// are taken as the same content.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  // The stamp of the file at path; false when it cannot be stat'ed.
  static bool Of(const std::string& path, FileStamp& stamp);
  // The stamp of the file open as descriptor; false when it cannot be stat'ed.
  static bool OfOpenFile(int descriptor, FileStamp& stamp);
  bool operator==(const FileStamp& other) const;
  bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

}  // namespace EventViewer
