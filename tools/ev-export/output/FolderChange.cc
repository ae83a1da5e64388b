#include "ev-export/output/FolderChange.hh"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "ev-export/output/RunFolder.hh"

namespace EvExport {

FolderChange::FolderChange(const std::string& folder) {
  RunFolder::MakeFolder(folder);
  _previous.reset(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (chdir(folder.c_str()) != 0) {
    throw std::system_error(errno, std::generic_category(), "cannot enter the working folder " + folder);
  }
}

FolderChange::~FolderChange() {
  if (!_previous) return;
  // Every path of the run is absolute: going back is tidiness, and a folder gone meanwhile is no fault.
  [[maybe_unused]] const int back = fchdir(_previous.get());
}

}  // namespace EvExport
