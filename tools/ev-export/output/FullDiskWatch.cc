#include "ev-export/output/FullDiskWatch.hh"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "file-io/FileDescriptor.hh"
#include "file-io/WriteAll.hh"

namespace EvExport {
namespace {

// Room for about ten events: less than that left is a full disk for an export.
constexpr off_t kRoom = 1 << 20;

// An unnamed file in folder, gone once closed; none, with errno, when it cannot be made.
FileIO::FileDescriptor ScratchFile(const std::string& folder) {
  FileIO::FileDescriptor file(open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (file || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return file;
  std::string pattern = folder + "/room-XXXXXX";
  FileIO::FileDescriptor named(mkostemp(pattern.data(), O_CLOEXEC));
  if (named) unlink(pattern.c_str());
  return named;
}

// 0 when kRoom bytes could be taken in the file, else the error number.
int TakeRoom(const FileIO::FileDescriptor& file) {
  const int taken = posix_fallocate(file.get(), 0, kRoom);
  if (taken != EOPNOTSUPP && taken != EINVAL) return taken;
  // A file system that cannot reserve: the bytes written.
  static const char zeros[1 << 16] = {};
  for (off_t at = 0; at < kRoom; at += static_cast<off_t>(sizeof zeros)) {
    if (!FileIO::WriteAll(file, zeros, sizeof zeros, at)) return errno;
  }
  return fdatasync(file.get()) == 0 ? 0 : errno;
}

// Whether error says the file system is full.
bool Full(int error) { return error == ENOSPC || error == EDQUOT; }

}  // namespace

bool FullDiskWatch::Check(int error) {
  if (full()) return true;
  if (Full(error)) _error = error;
  return full() || TryRoom();
}

std::string FullDiskWatch::cause() const { return full() ? std::strerror(_error) : ""; }

bool FullDiskWatch::TryRoom() {
  if (_tried) return false;
  _tried = true;
  const FileIO::FileDescriptor file = ScratchFile(_folder);
  const int error = file ? TakeRoom(file) : errno;
  if (Full(error)) _error = error;
  return full();
}

}  // namespace EvExport
