#pragma once

#include <string>

#include "file-io/FileDescriptor.hh"

namespace EventForms {

// The file a join writes, buffered, under a name of the caller's choosing (a
// temporary in the run's own working folder, renamed over the shared file
// once complete). It takes the mode of the file it is to replace, else that of
// a new file (0666 less the umask).
class JoinedFile {
 public:
  // Throws FormError.
  JoinedFile(std::string path, const std::string& replaces);
  JoinedFile(const JoinedFile&) = delete;
  JoinedFile& operator=(const JoinedFile&) = delete;

  void Write(const char* data, std::size_t size);
  void Write(const std::string& text) { Write(text.data(), text.size()); }
  // Copies size bytes of from, at offset. Throws FormError naming fromPath.
  void Copy(const FileIO::FileDescriptor& from, const std::string& fromPath, std::uint64_t offset, std::uint64_t size);
  std::uint64_t written() const { return _written; }
  // Writes out what is buffered and closes the file. Throws FormError.
  void Close();

  // Makes output a second name of the file at from, for a join whose result is
  // that file as it stands (one share, in order, joined into no file): no byte
  // is copied. False where the file system cannot: then it is copied.
  static bool LinkInstead(const std::string& from, const std::string& output);

 private:
  void Flush();

  std::string _path;
  FileIO::FileDescriptor _file;
  std::string _buffer;
  std::uint64_t _written = 0;
};

}  // namespace EventForms
