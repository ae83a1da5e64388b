#pragma once

#include <string>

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
  int _previous = -1;  // owned: the working folder before
};

}  // namespace EvExport
