#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "file-io/FileDescriptor.hh"

namespace EvExport {

// Why an input cannot be read on: a failed read, or gzip data that is cut
// short or corrupt. The text says what, without the input's name.
struct InputReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The bytes of one input file, or of standard input for the path "-": as
// they stand, or decompressed when they begin with the gzip magic bytes
// (whatever the name), member after member as gzip itself reads them.
class InputBytes {
 public:
  explicit InputBytes(const std::string& path);
  ~InputBytes();
  InputBytes(const InputBytes&) = delete;
  InputBytes& operator=(const InputBytes&) = delete;

  // Empty when open, else why not: "is a folder" or the system's reason.
  const std::string& openError() const { return _openError; }

  // Up to size bytes of the (decompressed) input into buffer; 0 at its end.
  // Throws InputReadError.
  std::size_t Read(char* buffer, std::size_t size);

  // Bytes of the input as stored (compressed, for gzip) taken in so far, and
  // the input's whole size when known (a regular file): how far a run is.
  std::uint64_t consumed() const { return _consumed; }
  std::optional<std::uint64_t> size() const { return _size; }
  bool compressed() const { return _inflater != nullptr; }
  // Whether bytes are held that can be read without waiting for a writer.
  bool holdsBytes() const { return _rawStart < _rawEnd || _pending; }
  // The descriptor read from, when reading it may wait for a writer (a pipe,
  // a terminal), else -1.
  int waitableFd() const { return _waitable; }

 private:
  // Refills the raw buffer; false at the end of the file.
  bool Fill();
  std::size_t Inflate(char* buffer, std::size_t size);

  FileIO::FileDescriptor _file;
  std::string _openError;
  std::vector<char> _raw;  // bytes as stored, read ahead
  std::size_t _rawStart = 0, _rawEnd = 0;
  std::uint64_t _consumed = 0;
  std::optional<std::uint64_t> _size;
  int _waitable = -1;
  std::unique_ptr<z_stream> _inflater;  // only for gzip input
  bool _pending = false;                // the inflater may hold output not yet given
  bool _memberEnded = false;            // the last gzip member read to its end, none begun since
};

}  // namespace EvExport
