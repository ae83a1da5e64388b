#pragma once

#include <cstdint>
#include <string>

namespace EventForms {

// A text that begins many files, deflated once: blocks that are not the last
// of a stream and end on a byte boundary, so that the deflate stream of any
// file beginning with it is these bytes followed by the stream of the rest.
// Every event file begins with the same detector geometry, a quarter of its
// bytes, which each gzip copy then does not compress again.
class DeflatedPrefix {
 public:
  // Compresses text at zlib's best level: done once, its cost does not count.
  // Throws FormError when zlib cannot.
  explicit DeflatedPrefix(std::string text);

  const std::string& text() const { return _text; }
  const std::string& blocks() const { return _blocks; }
  std::uint32_t crc() const { return _crc; }  // CRC-32 of text

 private:
  std::string _text;
  std::string _blocks;
  std::uint32_t _crc;
};

}  // namespace EventForms
