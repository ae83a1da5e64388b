/*
 * Gathers small writes and copied file ranges in one buffer of 1 MiB and writes them out in the
 * order given. Close must be called at the end: nothing else writes out the last buffered bytes.
 * LinkInstead stands apart and needs no JoinedFile.
 */
#include "event-forms/JoinedFile.hh"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "event-forms/FormError.hh"
#include "file-io/ReadAll.hh"
#include "file-io/WriteAll.hh"

namespace EventForms {
namespace {

constexpr std::size_t kBufferSize = 1 << 20;

}  // namespace

JoinedFile::JoinedFile(std::string path, const std::string& replaces) : _path(std::move(path)) {
  _file.reset(open(_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!_file) ThrowSystemError("cannot make", _path);
  struct stat old;
  // The umask applies to open but not to fchmod, so the old file's permission bits carry over
  // exactly. If there is no old file, the mode from open stays.
  if (stat(replaces.c_str(), &old) == 0 && fchmod(_file.get(), old.st_mode & 07777) != 0) {
    ThrowSystemError("cannot set the mode of", _path);
  }
  _buffer.reserve(kBufferSize);
}

void JoinedFile::Flush() {
  if (!FileIO::WriteAll(_file, _buffer.data(), _buffer.size())) ThrowSystemError("cannot write", _path);
  _buffer.clear();
}

void JoinedFile::Write(const char* data, std::size_t size) {
  // Flushing first keeps the order, also for a block too large to buffer, which then goes straight
  // to the file.
  if (_buffer.size() + size > kBufferSize) Flush();
  if (size >= kBufferSize) {
    if (!FileIO::WriteAll(_file, data, size)) ThrowSystemError("cannot write", _path);
  } else {
    _buffer.append(data, size);
  }
  _written += size;
}

void JoinedFile::Copy(const FileIO::FileDescriptor& from, const std::string& fromPath, std::uint64_t offset,
                      std::uint64_t size) {
  while (size > 0) {
    if (_buffer.size() == kBufferSize) Flush();
    // Reads straight into the buffer's free tail. With 6 bytes free and 10 to copy, it takes 6,
    // flushes, then takes 4.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, kBufferSize - _buffer.size()));
    const std::size_t at = _buffer.size();
    _buffer.resize(at + want);
    if (!FileIO::ReadAll(from, _buffer.data() + at, want, static_cast<off_t>(offset))) {
      ThrowSystemError(errno == EIO ? "a file is cut short:" : "cannot read", fromPath);
    }
    offset += want;
    size -= want;
    _written += want;
  }
}

bool JoinedFile::LinkInstead(const std::string& from, const std::string& output) {
  // link fails if the name already exists, so the old output goes first; it is gone even when
  // false is returned.
  unlink(output.c_str());
  return link(from.c_str(), output.c_str()) == 0;
}

void JoinedFile::Close() {
  Flush();
  if (!_file.Close()) ThrowSystemError("cannot close", _path);
}

}  // namespace EventForms
