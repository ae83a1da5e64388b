/*
 * Loops over write or pwrite, chosen by the sign of offset, moving past the bytes taken.
 */
#include "WriteAll.hh"

#include <unistd.h>

#include <cerrno>

namespace EventForms {

bool WriteAll(int descriptor, const char* data, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t written = offset < 0 ? write(descriptor, data, size) : pwrite(descriptor, data, size, offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Zero bytes written sets no errno, so EIO is supplied and the loop ends.
    if (written == 0) {
      errno = EIO;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
    if (offset >= 0) offset += written;
  }
  return true;
}

}  // namespace EventForms
