#include "RunFolder.hh"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace EvExport {

RunFolder::RunFolder(const std::string& destPath) : _owner(getpid()) {
  std::string pattern = destPath + "/.ev-export-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a folder in " + destPath + ": " + std::strerror(errno));
  }
  _path = pattern;
}

RunFolder::~RunFolder() {
  if (getpid() == _owner) Remove(_path);
}

std::string RunFolder::WorkingFolder(int exporter) const { return _path + "/work-" + std::to_string(exporter); }

std::string RunFolder::SpillFolder(long sequence) const { return _path + "/spill-" + std::to_string(sequence); }

std::string RunFolder::FormsFolder(long sequence) const { return _path + "/forms-" + std::to_string(sequence); }

void RunFolder::MakeFolder(const std::string& folder) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    throw std::runtime_error("cannot make the folder " + folder + ": " + std::strerror(errno));
  }
}

void RunFolder::Remove(const std::string& folder) {
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

}  // namespace EvExport
