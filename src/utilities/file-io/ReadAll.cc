/*
 * Reads from a descriptor at its own position or, for an offset of 0 or more, at that offset;
 * ReadAll repeats ReadSome until size is met.
 */
#include "file-io/ReadAll.hh"

#include <unistd.h>

#include <cerrno>

namespace FileIO {

ssize_t ReadSome(const FileDescriptor& file, char* buffer, std::size_t size, off_t offset) {
  for (;;) {
    const ssize_t got = offset < 0 ? read(file.get(), buffer, size) : pread(file.get(), buffer, size, offset);
    if (got >= 0 || errno != EINTR) return got;
  }
}

bool ReadAll(const FileDescriptor& file, char* buffer, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t got = ReadSome(file, buffer, size, offset);
    if (got <= 0) {
      if (got == 0) errno = EIO;
      return false;
    }
    buffer += got;
    size -= static_cast<std::size_t>(got);
    // pread does not move the descriptor's position, so the offset must advance here.
    if (offset >= 0) offset += got;
  }
  return true;
}

}  // namespace FileIO
