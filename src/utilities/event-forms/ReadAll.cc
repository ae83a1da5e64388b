/*
 * Loops over pread, which leaves the descriptor's own position alone, moving buffer and offset on
 * by what each call got; size zero succeeds unread.
 */
#include "ReadAll.hh"

#include <unistd.h>

#include <cerrno>

namespace EventForms {

bool ReadAll(int descriptor, char* buffer, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t got = pread(descriptor, buffer, size, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got == 0) errno = EIO;
      return false;
    }
    buffer += got;
    size -= static_cast<std::size_t>(got);
    offset += got;
  }
  return true;
}

}  // namespace EventForms
