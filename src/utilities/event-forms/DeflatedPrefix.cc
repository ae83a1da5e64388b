#include "event-forms/DeflatedPrefix.hh"

#include <libdeflate.h>
#include <zlib.h>

#include <utility>

#include "event-forms/FormError.hh"

namespace EventForms {

namespace {

constexpr int kRawDeflate = -15;  // window bits for a raw stream: no zlib header or trailer
constexpr int kMemoryLevel = 9;
constexpr std::size_t kLargest = 1u << 30;  // zlib counts a call's bytes in 32 bits

// Raw deflate blocks of text ending in a sync flush: the last block is an
// empty stored one, byte-aligned and not final, so another stream may follow.
std::string SyncFlushed(const std::string& text) {
  if (text.size() > kLargest) throw FormError("the detector geometry is too large to compress once for every file");
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, kRawDeflate, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw FormError("cannot start compressing the detector geometry: out of memory");
  }
  std::string blocks(deflateBound(&stream, text.size()) + 16, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(&blocks[0]);
  stream.avail_out = static_cast<uInt>(blocks.size());
  const int done = deflate(&stream, Z_SYNC_FLUSH);
  const bool whole = done == Z_OK && stream.avail_in == 0;
  blocks.resize(stream.total_out);
  deflateEnd(&stream);
  if (!whole) throw FormError("cannot compress the detector geometry: no room for its deflate blocks");
  return blocks;
}

}  // namespace

DeflatedPrefix::DeflatedPrefix(std::string text)
    : _text(std::move(text)),
      _blocks(SyncFlushed(_text)),
      _crc(static_cast<std::uint32_t>(libdeflate_crc32(0, _text.data(), _text.size()))) {}

}  // namespace EventForms
