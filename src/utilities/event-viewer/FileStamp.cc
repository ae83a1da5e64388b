/*
 * Copies file metadata from stat or fstat into a stamp through one shared helper, so stamps from a
 * path and a descriptor compare field by field.
 */
#include "event-viewer/FileStamp.hh"

#include <sys/stat.h>

namespace EventViewer {

namespace {

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

void Take(const struct stat& info, FileStamp& stamp) {
  stamp.device = info.st_dev;
  stamp.inode = info.st_ino;
  stamp.size = info.st_size;
  stamp.modified = info.st_mtim;
  stamp.changed = info.st_ctim;
}

}  // namespace

bool FileStamp::Of(const std::string& path, FileStamp& stamp) {
  struct stat info;
  // Follows symbolic links, so the target is stamped; on failure stamp keeps its old values.
  if (stat(path.c_str(), &info) != 0) return false;
  Take(info, stamp);
  return true;
}

bool FileStamp::OfOpenFile(int descriptor, FileStamp& stamp) {
  struct stat info;
  if (fstat(descriptor, &info) != 0) return false;
  Take(info, stamp);
  return true;
}

bool FileStamp::operator==(const FileStamp& other) const {
  // A chmod alone moves the changed time, so unequal stamps can have equal content.
  return device == other.device && inode == other.inode && size == other.size && SameTime(modified, other.modified) &&
         SameTime(changed, other.changed);
}

}  // namespace EventViewer
