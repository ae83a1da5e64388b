#include "ev-export/output/RunFolder.hh"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace EvExport {
namespace {

constexpr const char* kPrefix = ".ev-export-";

FileIO::FileDescriptor OpenFolder(const std::string& path) {
  return FileIO::FileDescriptor(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Whether the folder opened as descriptor is still the one at path: a run
// that took the lock of a stale folder may have removed it a moment before.
bool StillThere(int descriptor, const std::string& path) {
  struct stat opened, named;
  return fstat(descriptor, &opened) == 0 && opened.st_nlink > 0 && lstat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

std::uintmax_t BytesIn(const std::string& folder) {
  namespace fs = std::filesystem;
  std::uintmax_t bytes = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code sizeError;
    if (it->is_regular_file(sizeError)) {
      const std::uintmax_t size = it->file_size(sizeError);
      if (!sizeError) bytes += size;
    }
  }
  return bytes;
}

}  // namespace

RunFolder::RunFolder(const std::string& destPath) : _owner(getpid()) {
  for (;;) {
    std::string pattern = destPath + "/" + kPrefix + "XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot make a folder in " + destPath + ": " + std::strerror(errno));
    }
    FileIO::FileDescriptor lock = OpenFolder(pattern);
    // Removed already, for a stale one, by a run starting at this moment: another name.
    if (!lock && errno == ENOENT) continue;
    if (!lock) {
      const int error = errno;
      Remove(pattern);
      throw std::runtime_error("cannot open the folder " + pattern + ": " + std::strerror(error));
    }
    // Taken for a stale one by a run starting at this moment, which removes it: another name.
    if (flock(lock.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) continue;
    // Without flock the run goes on unlocked: no other run then removes its folder.
    if (!StillThere(lock.get(), pattern)) continue;
    _path = pattern;
    _lock = std::move(lock);
    return;
  }
}

RunFolder::~RunFolder() {
  if (getpid() != _owner) return;
  Remove(_path);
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


std::string StaleRunFolder::Told(std::string destShown) const {
  if (destShown.empty() || destShown.back() != '/') destShown += '/';
  char size[32];
  std::snprintf(size, sizeof size, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return "removed " + destShown + name + ", the working folder of a run that was killed (" + size + ")";
}

std::vector<StaleRunFolder> RemoveStaleRunFolders(const std::string& destPath) {
  namespace fs = std::filesystem;
  std::vector<std::string> candidates;
  std::error_code ec;
  for (fs::directory_iterator it(destPath, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code typeError;
    if (name.rfind(kPrefix, 0) == 0 && it->is_directory(typeError) && !it->is_symlink(typeError)) {
      candidates.push_back(name);
    }
  }
  std::vector<StaleRunFolder> removed;
  for (const std::string& name : candidates) {
    const std::string path = destPath + "/" + name;
    const FileIO::FileDescriptor folder = OpenFolder(path);
    if (!folder) continue;
    // Held by a live run, or on a file system without flock: left as it is.
    if (flock(folder.get(), LOCK_EX | LOCK_NB) == 0 && StillThere(folder.get(), path)) {
      const std::uintmax_t bytes = BytesIn(path);
      RunFolder::Remove(path);
      std::error_code existsError;
      if (!fs::exists(path, existsError) && !existsError) removed.push_back({name, bytes});
    }
  }
  return removed;
}

}  // namespace EvExport
