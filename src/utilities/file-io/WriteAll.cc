#include "file-io/WriteAll.hh"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace FileIO {
namespace {

// One write at the position: send to a socket, so that a peer gone shows as
// EPIPE; anything else is no socket and is written to as a file.
ssize_t WriteOnce(int descriptor, const char* data, std::size_t size, bool& socket) {
  if (socket) {
    const ssize_t sent = send(descriptor, data, size, MSG_NOSIGNAL);
    if (sent >= 0 || errno != ENOTSOCK) return sent;
    socket = false;
  }
  return write(descriptor, data, size);
}

}  // namespace

bool WriteAll(const FileDescriptor& file, const char* data, std::size_t size, off_t offset) {
  bool socket = offset < 0;
  while (size > 0) {
    const ssize_t written =
        offset < 0 ? WriteOnce(file.get(), data, size, socket) : pwrite(file.get(), data, size, offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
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

}  // namespace FileIO
