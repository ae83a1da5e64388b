#include "file-io/FileDescriptor.hh"

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace FileIO {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) reset(other.release());
  return *this;
}

int FileDescriptor::release() noexcept { return std::exchange(_descriptor, -1); }

void FileDescriptor::reset(int descriptor) noexcept {
  const int previous = std::exchange(_descriptor, descriptor < 0 ? -1 : descriptor);
  // Not retried on EINTR: on Linux the descriptor is closed whatever close returns.
  if (previous >= 0) ::close(previous);
}

bool FileDescriptor::Close() noexcept {
  const int descriptor = release();
  if (descriptor < 0) {
    errno = EBADF;
    return false;
  }
  return ::close(descriptor) == 0;
}

}  // namespace FileIO
