/*
 * Gives the bytes of a file or of standard input, inflating them when they begin as gzip. The
 * constructor opens the source and looks at its first two bytes, which stay in the raw buffer for
 * the first Read. Read then copies from that buffer or goes through Inflate, and both refill it
 * with Fill once it is used up.
 */
#include "ev-export/input/InputBytes.hh"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "ev-export/command/ReadableFile.hh"
#include "file-io/ReadAll.hh"

namespace EvExport {
namespace {

constexpr std::size_t kRawChunk = 256 * 1024;

}  // namespace

// A failed open or first read is kept in _openError with _file empty, so Read then returns 0
// instead of throwing.
InputBytes::InputBytes(const std::string& path) : _raw(kRawChunk) {
  // Standard input through a descriptor of its own, so that closing it leaves fd 0 alone.
  _file.reset(path == "-" ? fcntl(0, F_DUPFD_CLOEXEC, 0) : open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!_file) {
    _openError = std::strerror(errno);
    return;
  }
  struct stat info;
  if (fstat(_file.get(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      _openError = kIsAFolder;
      _file.reset();
      return;
    }
    // Only a regular file has a size known beforehand; for other sources the descriptor is kept in
    // _waitable.
    if (S_ISREG(info.st_mode)) {
      _size = static_cast<std::uint64_t>(info.st_size);
    } else {
      _waitable = _file.get();
    }
  }
  // The magic bytes decide, whatever the name: gzip begins with 1f 8b.
  try {
    // A pipe may hand over a single byte at first, so this repeats until two are there or the
    // input ends.
    while (_rawEnd < 2 && Fill()) {
    }
  } catch (const InputReadError& e) {
    _openError = e.what();
    _file.reset();
    return;
  }
  if (_rawEnd >= 2 && static_cast<unsigned char>(_raw[0]) == 0x1f && static_cast<unsigned char>(_raw[1]) == 0x8b) {
    _inflater = std::make_unique<z_stream>();
    // The zeroed allocator fields make zlib use its own defaults, and inflateInit2 reads them.
    std::memset(_inflater.get(), 0, sizeof(z_stream));
    // 16 + the largest window: gzip wrapping only.
    if (inflateInit2(_inflater.get(), 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
  }
}

InputBytes::~InputBytes() {
  if (_inflater) inflateEnd(_inflater.get());
}

// Appends behind the unread bytes and starts again at the front only when none are left. False
// means the end of the input; a full buffer gives true without reading.
bool InputBytes::Fill() {
  if (_rawStart == _rawEnd) _rawStart = _rawEnd = 0;
  if (_rawEnd == _raw.size()) return true;
  const ssize_t got = FileIO::ReadSome(_file, _raw.data() + _rawEnd, _raw.size() - _rawEnd);
  if (got < 0) throw InputReadError(std::string("the read failed: ") + std::strerror(errno));
  _rawEnd += static_cast<std::size_t>(got);
  return got > 0;
}

std::size_t InputBytes::Read(char* buffer, std::size_t size) {
  if (!_file) return 0;
  if (_inflater) return Inflate(buffer, size);
  if (_rawStart == _rawEnd && !Fill()) return 0;
  const std::size_t given = std::min(size, _rawEnd - _rawStart);
  std::memcpy(buffer, _raw.data() + _rawStart, given);
  _rawStart += given;
  _consumed += given;
  return given;
}

// Returns 0 only at the end of the input when size is above 0: a gzip header or an empty member
// yields no output, so the loop goes on until a byte comes out.
std::size_t InputBytes::Inflate(char* buffer, std::size_t size) {
  z_stream& z = *_inflater;
  z.next_out = reinterpret_cast<Bytef*>(buffer);
  z.avail_out = static_cast<uInt>(size);
  while (z.avail_out == size) {
    if (_rawStart == _rawEnd) {
      if (!Fill()) {
        // The input may end only between members; anywhere else the file is cut short.
        if (_memberEnded) return 0;
        throw InputReadError("the gzip data ends early: the file is cut short");
      }
    }
    // The reset waits until more raw bytes are there, so that the end of the last member still
    // counts as a proper end.
    if (_memberEnded) {
      // Another member follows, as gzip reads files joined with cat.
      inflateReset(&z);
      _memberEnded = false;
    }
    z.next_in = reinterpret_cast<Bytef*>(_raw.data() + _rawStart);
    z.avail_in = static_cast<uInt>(_rawEnd - _rawStart);
    const int status = inflate(&z, Z_NO_FLUSH);
    // Of 100 bytes offered with 30 left in avail_in, 70 were taken. _consumed thus counts
    // compressed bytes, as the file holds them.
    const std::size_t taken = (_rawEnd - _rawStart) - z.avail_in;
    _rawStart += taken;
    _consumed += taken;
    if (status == Z_STREAM_END) {
      _memberEnded = true;
    } else if (status == Z_DATA_ERROR || status == Z_NEED_DICT) {
      throw InputReadError(std::string("the gzip data is corrupt (") + (z.msg != nullptr ? z.msg : "invalid data") +
                           ")");
    } else if (status == Z_MEM_ERROR) {
      // Z_BUF_ERROR is let through below, as it only means that no progress was possible and the
      // loop can fetch more input.
      throw std::bad_alloc();
    } else if (status != Z_OK && status != Z_BUF_ERROR) {
      throw InputReadError("the gzip data cannot be read (zlib status " + std::to_string(status) + ")");
    }
  }
  // A filled buffer may leave decoded bytes inside zlib, even with no raw bytes left.
  _pending = z.avail_out == 0;
  return size - z.avail_out;
}

}  // namespace EvExport
