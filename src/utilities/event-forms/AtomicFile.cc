#include "AtomicFile.hh"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "FormError.hh"
#include "WriteAll.hh"

namespace EventForms {

namespace {

mode_t NewFileMode() {
  // The umask can only be read by setting it; the tools that write forms are
  // single-threaded where they do.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

std::string TemporaryPattern(const std::string& target) {
  const std::string::size_type slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  return folder + "." + name + ".XXXXXX";
}

}  // namespace

AtomicFile::AtomicFile(std::string target) : _target(std::move(target)), _temporary(TemporaryPattern(_target)) {
  _descriptor = mkstemp(&_temporary[0]);
  if (_descriptor < 0) {
    const int error = errno;
    throw FormError("cannot make a temporary file beside " + _target + ": " + std::strerror(error));
  }
  struct stat existing;
  const mode_t mode = stat(_target.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : NewFileMode();
  if (fchmod(_descriptor, mode) != 0) Fail("cannot set the mode of");
}

AtomicFile::~AtomicFile() {
  if (_descriptor >= 0) close(_descriptor);
  if (!_temporary.empty()) unlink(_temporary.c_str());
}

void AtomicFile::Write(const char* data, std::size_t size) {
  if (_descriptor < 0) errno = EBADF;
  if (_descriptor < 0 || !WriteAll(_descriptor, data, size)) Fail("cannot write");
}

void AtomicFile::Commit() {
  const int descriptor = _descriptor;
  _descriptor = -1;
  if (descriptor < 0) {
    errno = EBADF;
    Fail("cannot write");
  }
  // A full disk may show only at close.
  if (close(descriptor) != 0) Fail("cannot write");
  if (std::rename(_temporary.c_str(), _target.c_str()) != 0) {
    const int error = errno;
    throw FormError("cannot rename " + _temporary + " to " + _target + ": " + std::strerror(error));
  }
  _temporary.clear();
}

void AtomicFile::Fail(const std::string& what) const {
  const int error = errno;
  throw FormError(what + " " + _temporary + " (for " + _target + "): " + std::strerror(error));
}

}  // namespace EventForms
