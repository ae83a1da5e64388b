#include "FolderLock.hh"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace EventViewer {

FolderLock::FolderLock(const std::string& path) {
  // Close-on-exec: a viewer or any other program started meanwhile must not hold the lock on.
  folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  while (flock(folder, LOCK_EX) != 0) {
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

void FolderLock::Release() {
  if (folder < 0) return;
  close(folder);  // closing the last descriptor of the folder gives the lock up
  folder = -1;
}

}  // namespace EventViewer
