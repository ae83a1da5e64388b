#pragma once

#include <cstdint>
#include <string>

namespace EventForms {

// Where the deflate stream of a gzip file as WriteGzipCopy writes it lies, and
// what its trailer says of the data: one member, a header of ten bytes without
// optional fields, the deflate stream, then the CRC-32 and the size of the data
// modulo 2^32 (so the data must be smaller than 4 GiB). A zip entry is the same
// deflate stream with the same CRC and size, so an archive takes it as it is.
struct GzipMember {
  std::string path;
  std::uint64_t offset = 0;  // of the deflate stream in the file, bytes
  std::uint64_t length = 0;  // of the deflate stream, bytes
  std::uint32_t crc = 0;     // CRC-32 of the data
  std::uint32_t size = 0;    // of the data, bytes

  // Reads the header and the trailer of the file at path. Throws FormError
  // when it cannot be read or is not a gzip file of that layout.
  static GzipMember Read(const std::string& path);
};

}  // namespace EventForms
