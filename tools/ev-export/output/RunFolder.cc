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
#include <regex>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "event-forms/FormError.hh"

namespace EvExport {
namespace {

constexpr const char* kPrefix = ".ev-export-";
// A folder being made: locked under this name, then given its run name, so
// that a run's folder is never seen unlocked.
constexpr const char* kNewPrefix = ".ev-export.new-";
constexpr const char* kOwner = "owner";
constexpr const char* kPublished = "published";

std::string ThisRun() {
  char host[256] = "";
  if (gethostname(host, sizeof host - 1) != 0) std::strcpy(host, "an unknown host");
  return std::string("ev-export on ") + host + ", process " + std::to_string(getpid());
}

// The hidden folders of runs in the output folder whose names start with prefix.
std::vector<std::string> FoldersNamed(const std::string& destPath, const char* prefix) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(destPath, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code typeError;
    if (name.rfind(prefix, 0) == 0 && it->is_directory(typeError) && !it->is_symlink(typeError)) {
      names.push_back(name);
    }
  }
  return names;
}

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

RunFolder::RunFolder(const std::string& destPath) : _owned(true) {
  for (;;) {
    std::string made = destPath + "/" + kNewPrefix + "XXXXXX";
    if (mkdtemp(made.data()) == nullptr) {
      throw std::runtime_error("cannot make a folder in " + destPath + ": " + std::strerror(errno));
    }
    FileIO::FileDescriptor lock = OpenFolder(made);
    // Removed already, as one left by a killed start, by a run starting at this moment: another name.
    if (!lock && errno == ENOENT) continue;
    if (!lock) {
      const int error = errno;
      Remove(made);
      throw std::runtime_error("cannot open the folder " + made + ": " + std::strerror(error));
    }
    // Taken by a run starting at this moment, which removes it: another name.
    if (flock(lock.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) continue;
    // Without flock the run goes on unlocked: no other run then removes its folder.
    if (!StillThere(lock.get(), made)) continue;
    {
      const std::string owner = made + "/" + kOwner;
      const FileIO::FileDescriptor file(open(owner.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
      const std::string text = ThisRun() + "\n";
      if (!file || write(file.get(), text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        const int error = errno;
        Remove(made);
        throw std::runtime_error("cannot write into the folder " + made + ": " + std::strerror(error));
      }
    }
    std::string named = destPath + "/" + kPrefix + made.substr(made.size() - 6);
    // Locked already: the name is the run's only once the lock is held.
    if (renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, named.c_str(), RENAME_NOREPLACE) != 0) {
      const int error = errno;
      Remove(made);
      if (error == EEXIST) continue;
      throw std::runtime_error("cannot name the folder " + made + ": " + std::strerror(error));
    }
    _path = std::move(named);
    _lock = std::move(lock);
    return;
  }
}

RunFolder::RunFolder(std::string path, MadeByTheCommand) : _path(std::move(path)), _owned(false) {}

RunFolder::~RunFolder() {
  if (!_owned) return;
  Remove(_path);
}

std::string RunFolder::WorkingFolder(int exporter) const { return _path + "/work-" + std::to_string(exporter); }

std::string RunFolder::SpillFolder(long sequence) const { return _path + "/spill-" + std::to_string(sequence); }

std::string RunFolder::FormsFolder(long sequence) const { return _path + "/forms-" + std::to_string(sequence); }

void RunFolder::MakeFolder(const std::string& folder) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    EventForms::ThrowSystemError("cannot make the folder", folder);
  }
}

void RunFolder::Remove(const std::string& folder) {
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

void RunFolder::MarkPublished() const {
  const std::string marker = _path + "/" + kPublished;
  const FileIO::FileDescriptor file(open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
}

std::string StaleRunFolder::Told(std::string destShown, const std::string& what) const {
  if (destShown.empty() || destShown.back() != '/') destShown += '/';
  char size[32];
  std::snprintf(size, sizeof size, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return "removed " + destShown + name + ", " + what + " (" + size + ")";
}

std::vector<StaleRunFolder> RemoveStaleRunFolders(const std::string& destPath) {
  namespace fs = std::filesystem;
  // Folders of starts killed before they were named hold nothing: removed without a word.
  for (const std::string& name : FoldersNamed(destPath, kNewPrefix)) {
    const std::string path = destPath + "/" + name;
    const FileIO::FileDescriptor folder = OpenFolder(path);
    if (folder && flock(folder.get(), LOCK_EX | LOCK_NB) == 0 && StillThere(folder.get(), path))
      RunFolder::Remove(path);
  }
  std::vector<StaleRunFolder> removed;
  for (const std::string& name : FoldersNamed(destPath, kPrefix)) {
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

namespace {

// Whether the run folder at path is held by a live run (its lock cannot be taken).
bool Live(const std::string& path) {
  const FileIO::FileDescriptor folder = OpenFolder(path);
  return folder && flock(folder.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

}  // namespace

bool OthersStillWriting(const std::string& destPath, const std::string& ownFolder) {
  for (const std::string& name : FoldersNamed(destPath, kNewPrefix)) {
    if (Live(destPath + "/" + name)) return true;
  }
  for (const std::string& name : FoldersNamed(destPath, kPrefix)) {
    const std::string path = destPath + "/" + name;
    if (path == ownFolder || Exists(path + "/" + kPublished)) continue;
    if (Live(path)) return true;
  }
  return false;
}

bool OthersLive(const std::string& destPath, const std::string& ownFolder) {
  for (const char* prefix : {kNewPrefix, kPrefix}) {
    for (const std::string& name : FoldersNamed(destPath, prefix)) {
      const std::string path = destPath + "/" + name;
      if (path != ownFolder && Live(path)) return true;
    }
  }
  return false;
}

std::vector<StaleRunFolder> RemoveEarlierTemporaries(const std::string& destPath) {
  // libzip's temporary beside the archive, and the earlier Phoenix writer's beside its file.
  static const std::regex kLeft(
      R"((DROVEvents_-?[0-9]+\.heprep\.zip\.[A-Za-z0-9]{6})|(\.DROVEvents_-?[0-9]+\.json\.[0-9a-f]{6}))");
  namespace fs = std::filesystem;
  std::vector<StaleRunFolder> removed;
  std::error_code ec;
  for (fs::directory_iterator it(destPath, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code typeError;
    std::smatch kind;
    if (!std::regex_match(name, kind, kLeft) || !it->is_regular_file(typeError) || it->is_symlink(typeError)) continue;
    // Only what such a writer writes first: a zip's local header, a Phoenix file's first line (or nothing yet).
    char head[4] = {};
    const FileIO::FileDescriptor file(open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    const ssize_t got = file ? read(file.get(), head, sizeof head) : -1;
    const bool archive = kind[1].matched;
    if (got < 0 || (got > 0 && (archive ? (got < 4 || std::memcmp(head, "PK\x03\x04", 4) != 0)
                                        : (got < 2 || std::memcmp(head, "{\n", 2) != 0)))) {
      continue;
    }
    std::error_code sizeError;
    const std::uintmax_t bytes = it->file_size(sizeError);
    if (unlink(it->path().c_str()) == 0) removed.push_back({name, sizeError ? 0 : bytes});
  }
  return removed;
}

std::string RunHoldingMarker(const std::string& destPath, const std::string& marker) {
  for (const std::string& name : FoldersNamed(destPath, kPrefix)) {
    const std::string path = destPath + "/" + name;
    if (!Exists(path + "/" + marker)) continue;
    const FileIO::FileDescriptor owner(open((path + "/" + kOwner).c_str(), O_RDONLY | O_CLOEXEC));
    char text[512];
    const ssize_t got = owner ? read(owner.get(), text, sizeof text - 1) : -1;
    if (got <= 0) continue;
    std::string who(text, static_cast<std::size_t>(got));
    if (!who.empty() && who.back() == '\n') who.pop_back();
    return who;
  }
  return {};
}

}  // namespace EvExport
