#include "ev-export/forms/SharedFileCheck.hh"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "file-io/FileDescriptor.hh"
#include "file-io/ReadAll.hh"

namespace EvExport {

std::string SharedFileRefusal(const std::string& path, std::initializer_list<const char*> starts, const char* what) {
  const FileIO::FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file && errno == ENOENT) return {};
  const std::string refused = path + " is not " + what + ", so it is left as it is: ";
  struct stat info;
  if (!file || fstat(file.get(), &info) != 0) return "cannot open " + path + ": " + std::strerror(errno);
  if (!S_ISREG(info.st_mode)) return refused + "it is not a regular file";
  if (info.st_size == 0) return {};
  char head[8] = {};
  const ssize_t got = FileIO::ReadSome(file, head, sizeof head, 0);
  for (const char* start : starts) {
    const std::size_t length = std::strlen(start);
    if (got >= static_cast<ssize_t>(length) && std::memcmp(head, start, length) == 0) return {};
  }
  return refused + "it does not start as one";
}

}  // namespace EvExport
