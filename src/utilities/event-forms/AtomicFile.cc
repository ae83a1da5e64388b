#include "event-forms/AtomicFile.hh"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <utility>

#include "event-forms/FormError.hh"
#include "file-io/WriteAll.hh"

namespace EventForms {

namespace {

std::string TemporaryStem(const std::string& target) {
  const std::string::size_type slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  return folder + "." + name + ".";
}

// Creates a file of a name no file has yet beside the target, as ".NAME.XXXXXX".
// Mode 0666: the kernel takes the umask off, as for any new file, so the umask
// need never be read (reading it means setting it, for every thread at once).
// O_EXCL: an existing file or link of the name is never opened.
int CreateTemporary(const std::string& target, std::string& path) {
  static std::atomic<unsigned long> serial{0};
  const std::string stem = TemporaryStem(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto now = static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count());
    const unsigned long value = (now >> 10) ^ (static_cast<unsigned long>(getpid()) << 12) ^ serial++;
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "%06lx", value & 0xffffffUL);
    path = stem + suffix;
    const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0 || errno != EEXIST) return descriptor;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

AtomicFile::AtomicFile(std::string target) : _target(std::move(target)) {
  _file.reset(CreateTemporary(_target, _temporary));
  if (!_file) {
    const int error = errno;
    _temporary.clear();
    ThrowSystemError("cannot make a temporary file beside", _target, error);
  }
  struct stat existing;
  if (stat(_target.c_str(), &existing) == 0 && fchmod(_file.get(), existing.st_mode & 07777) != 0) {
    const int error = errno;
    _file.reset();
    unlink(_temporary.c_str());
    ThrowSystemError("cannot set the mode of", _temporary + " (for " + _target + ")", error);
  }
}

AtomicFile::~AtomicFile() {
  _file.reset();
  if (!_temporary.empty()) unlink(_temporary.c_str());
}

void AtomicFile::Write(const char* data, std::size_t size) {
  if (!_file) errno = EBADF;
  if (!_file || !FileIO::WriteAll(_file, data, size)) Fail("cannot write");
}

void AtomicFile::Commit() {
  // A full disk may show only at close; with none held, Close says EBADF.
  if (!_file.Close()) Fail("cannot write");
  if (std::rename(_temporary.c_str(), _target.c_str()) != 0) {
    ThrowSystemError("cannot rename", _temporary + " to " + _target);
  }
  _temporary.clear();
}

void AtomicFile::Fail(const std::string& what) const { ThrowSystemError(what, _temporary + " (for " + _target + ")"); }

}  // namespace EventForms
