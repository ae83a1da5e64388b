/*
 * Decides from a file's type, size and first bytes whether a run may write into it, returning the
 * refusal as a value instead of throwing it.
 */
#include "ev-export/forms/SharedFileCheck.hh"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "file-io/FileDescriptor.hh"
#include "file-io/ReadAll.hh"

namespace EvExport {

std::optional<EventForms::FormError> SharedFileRefusal(const std::string& path, const std::vector<std::string>& starts,
                                                       const char* what) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, which the
  // regular-file test below then refuses.
  const FileIO::FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file && errno == ENOENT) return std::nullopt;
  const std::string refused = path + " is not " + what + ", so it is left as it is: ";
  struct stat info;
  if (!file || fstat(file.get(), &info) != 0) {
    const int error = errno;
    return EventForms::FormError("cannot open " + path + ": " + std::strerror(error), error);
  }
  if (!S_ISREG(info.st_mode)) return EventForms::FormError(refused + "it is not a regular file");
  if (info.st_size == 0) return std::nullopt;
  // A start longer than these eight bytes could never match, as got would stay below its size.
  char head[8] = {};
  const ssize_t got = FileIO::ReadSome(file, head, sizeof head, 0);
  for (const std::string& start : starts) {
    if (got >= static_cast<ssize_t>(start.size()) && std::memcmp(head, start.data(), start.size()) == 0) {
      return std::nullopt;
    }
  }
  return EventForms::FormError(refused + "it does not start as one");
}

}  // namespace EvExport
