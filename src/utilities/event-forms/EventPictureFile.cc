/*
 * Empties or creates the file, writes the text and closes it; a failure in writing or closing
 * removes the file again and throws.
 */
#include "event-forms/EventPictureFile.hh"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "event-forms/FormError.hh"
#include "file-io/FileDescriptor.hh"
#include "file-io/WriteAll.hh"

namespace EventForms {

void WritePictureFile(const std::string& path, const std::string& svg) {
  FileIO::FileDescriptor file(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!file) ThrowSystemError("cannot make", path);
  // A full disk may show only at close.
  if (FileIO::WriteAll(file, svg.data(), svg.size()) && file.Close()) return;
  // Saved first, since reset() and unlink() may change errno before the throw.
  const int error = errno;
  file.reset();
  unlink(path.c_str());
  ThrowSystemError("cannot write", path, error);
}

}  // namespace EventForms
