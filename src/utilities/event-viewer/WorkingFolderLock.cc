#include "WorkingFolderLock.hh"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace EventViewer {

WorkingFolderLock::WorkingFolderLock() {
  // Close-on-exec: a viewer or any other program started meanwhile must not hold the lock on.
  folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  while (flock(folder, LOCK_EX) != 0) {
    // A signal only interrupts the wait; any other failure (a file system
    // without flock) leaves the export as it was without the lock.
    if (errno != EINTR) {
      Release();
      return;
    }
  }
}

void WorkingFolderLock::Release() {
  if (folder < 0) return;
  close(folder);  // closing the last descriptor of the folder gives the lock up
  folder = -1;
}

}  // namespace EventViewer
