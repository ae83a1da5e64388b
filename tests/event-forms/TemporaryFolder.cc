/*
 * Makes a uniquely named folder under the system's temporary directory, and the destructor deletes
 * it with its content.
 */
#include "TemporaryFolder.hh"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace formstest {

TemporaryFolder::TemporaryFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "forms-XXXXXX").string();
  // mkdtemp replaces the six X in place, so pattern holds the folder's real name after this call.
  if (mkdtemp(&pattern[0]) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  _path = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  // With the error code a failed removal does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(_path, ignored);
}

std::vector<std::string> TemporaryFolder::Files() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(_path)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace formstest
