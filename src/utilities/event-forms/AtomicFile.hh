#pragma once

#include <cstddef>
#include <string>

#include "file-io/FileDescriptor.hh"

namespace EventForms {

// A file written under a temporary name in its target's folder and renamed
// over the target once complete, so that the target is never seen half
// written: it is the old file, or none, until Commit, and the new one after.
// The new file takes the mode of the file it replaces, else that of a new file
// (0666 less the umask).
class AtomicFile {
 public:
  // Throws FormError when the temporary file cannot be made.
  explicit AtomicFile(std::string target);
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  // Removes the temporary file unless committed.
  ~AtomicFile();

  // Appends to the temporary file. Throws FormError.
  void Write(const char* data, std::size_t size);
  void Write(const std::string& text) { Write(text.data(), text.size()); }
  // Closes the temporary file and renames it over the target. Throws FormError.
  void Commit();

  const std::string& target() const { return _target; }

 private:
  [[noreturn]] void Fail(const std::string& what) const;

  std::string _target;
  std::string _temporary;
  FileIO::FileDescriptor _file;  // none once committed
};

}  // namespace EventForms
