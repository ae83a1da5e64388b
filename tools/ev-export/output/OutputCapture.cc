/*
 * Swaps the buffers of std::cout and std::cerr for two of its own, which both append to one shared
 * list of chunks, so the order across the streams survives until Take empties it.
 */
#include "ev-export/output/OutputCapture.hh"

#include <iostream>
#include <utility>

namespace EvExport {

OutputCapture::OutputCapture() : _savedOut(std::cout.rdbuf(&_out)), _savedErr(std::cerr.rdbuf(&_err)) {}

OutputCapture::~OutputCapture() {
  std::cout.rdbuf(_savedOut);
  std::cerr.rdbuf(_savedErr);
}

std::vector<OutputChunk> OutputCapture::Take() { return std::exchange(_chunks, {}); }

void OutputCapture::Append(int stream, const char* s, std::streamsize n) {
  // Joins neighbouring writes: "a" and "b" on stream 1, then "c" on 2, give two chunks, "ab" and
  // "c".
  if (_chunks.empty() || _chunks.back().stream != stream) _chunks.push_back({stream, {}});
  _chunks.back().text.append(s, static_cast<size_t>(n));
}

OutputCapture::Buffer::int_type OutputCapture::Buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  _owner.Append(_stream, &ch, 1);
  return c;
}

std::streamsize OutputCapture::Buffer::xsputn(const char* s, std::streamsize n) {
  _owner.Append(_stream, s, n);
  return n;
}

}  // namespace EvExport
