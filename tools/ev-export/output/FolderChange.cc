#include "FolderChange.hh"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "RunFolder.hh"

namespace EvExport {

FolderChange::FolderChange(const std::string& folder) {
  RunFolder::MakeFolder(folder);
  _previous = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (chdir(folder.c_str()) != 0) {
    const int error = errno;
    if (_previous >= 0) close(_previous);
    throw std::runtime_error("cannot enter the working folder " + folder + ": " + std::strerror(error));
  }
}

FolderChange::~FolderChange() {
  if (_previous < 0) return;
  // Every path of the run is absolute: going back is tidiness, and a folder gone meanwhile is no fault.
  [[maybe_unused]] const int back = fchdir(_previous);
  close(_previous);
}

}  // namespace EvExport
