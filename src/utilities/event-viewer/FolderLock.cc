#include "event-viewer/FolderLock.hh"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace EventViewer {

FolderLock::FolderLock(const std::string& path) {
  // Close-on-exec: a viewer or any other program started meanwhile must not hold the lock on.
  folder.reset(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return;
  while (flock(folder.get(), LOCK_EX) != 0) {
    // A signal only interrupts the wait; any other failure leaves the writer
    // as it was without the lock.
    if (errno != EINTR) {
      Release();
      return;
    }
  }
}

std::string FolderLock::FolderOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Closing the last descriptor of the folder gives the lock up.
void FolderLock::Release() { folder.reset(); }

}  // namespace EventViewer
