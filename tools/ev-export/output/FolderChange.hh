#pragma once

#include <string>

#include "file-io/FileDescriptor.hh"

namespace EvExport {

// Makes a folder (when missing) the process's working folder for the life of
// the object, and goes back to the one before at the end.
class FolderChange {
 public:
  // Throws std::runtime_error when the folder cannot be made or entered.
  explicit FolderChange(const std::string& folder);
  FolderChange(const FolderChange&) = delete;
  FolderChange& operator=(const FolderChange&) = delete;
  ~FolderChange();

 private:
  FileIO::FileDescriptor _previous;  // the working folder before
};

}  // namespace EvExport
