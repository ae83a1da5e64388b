/*
 * Builds one gzip member in memory and hands it to AtomicFile in a single write. The source is
 * read whole and its start compared with the prefix's text; then the buffer is filled in order
 * with the header, the prefix's blocks if they apply, the deflate stream of the remaining bytes,
 * and the trailer. Compressors outlive the call, kept per thread.
 */
#include "event-forms/GzipCopy.hh"

#include <fcntl.h>
#include <libdeflate.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "event-forms/AtomicFile.hh"
#include "event-forms/FormError.hh"
#include "file-io/ReadAll.hh"

namespace EventForms {

namespace {

constexpr std::size_t kReadChunk = 1 << 18;
constexpr std::size_t kHeaderSize = 10;
constexpr std::size_t kTrailerSize = 8;
constexpr int kMinLevel = 1;
constexpr int kMaxLevel = 9;
constexpr unsigned char kUnixOs = 3;

struct FreeCompressor {
  void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, FreeCompressor>;

// One compressor per thread and level: taking one costs more than compressing
// a small event, and one must not be used by two threads at once.
libdeflate_compressor& CompressorFor(int level, const std::string& target) {
  // Indexed by the level itself, so slot 0 stays empty; the level must be checked before the call,
  // as it is not here.
  thread_local Compressor compressors[kMaxLevel + 1];
  Compressor& compressor = compressors[level];
  if (!compressor) compressor.reset(libdeflate_alloc_compressor(level));
  if (!compressor) throw FormError("cannot start compressing " + target + ": out of memory");
  return *compressor;
}

std::string ReadWhole(const std::string& path) {
  const FileIO::FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) ThrowSystemError("cannot open", path);
  std::string content;
  std::size_t size = 0;
  for (;;) {
    // Room for a full chunk is made before each read, while size counts the bytes really read. A
    // short read just goes round again; only 0 ends the loop, and the last resize drops the unused
    // room.
    content.resize(size + kReadChunk);
    const ssize_t got = FileIO::ReadSome(file, &content[size], kReadChunk);
    if (got < 0) ThrowSystemError("cannot read", path);
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  content.resize(size);
  return content;
}

// Shifts make the order independent of the machine's: 300000 (0x493e0) becomes e0 93 04 00.
void PutLittleEndian(std::uint32_t value, char* out) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// The header zlib writes: no name, no time, the level's hint, a Unix system.
void PutHeader(int level, char* out) {
  const unsigned char extraFlags = level == kMaxLevel ? 2 : level == kMinLevel ? 4 : 0;
  const unsigned char header[kHeaderSize] = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, extraFlags, kUnixOs};
  for (std::size_t i = 0; i < kHeaderSize; ++i) out[i] = static_cast<char>(header[i]);
}

}  // namespace

void WriteGzipCopy(const std::string& source, const std::string& target, int level, const DeflatedPrefix* prefix) {
  if (level < kMinLevel || level > kMaxLevel) {
    throw FormError("gzip level " + std::to_string(level) + " is not 1 to 9");
  }
  const std::string data = ReadWhole(source);
  // A source shorter than the prefix's text compares unequal and is compressed whole.
  const bool prefixed = prefix != nullptr && data.compare(0, prefix->text().size(), prefix->text()) == 0;
  const std::string noBlocks;
  const std::string& blocks = prefixed ? prefix->blocks() : noBlocks;
  const std::size_t skipped = prefixed ? prefix->text().size() : 0;
  const char* rest = data.data() + skipped;
  const std::size_t restSize = data.size() - skipped;

  libdeflate_compressor& compressor = CompressorFor(level, target);
  const std::size_t bound = libdeflate_deflate_compress_bound(&compressor, restSize);
  std::unique_ptr<char[]> gzip(new char[kHeaderSize + blocks.size() + bound + kTrailerSize]);
  PutHeader(level, gzip.get());
  std::copy(blocks.begin(), blocks.end(), gzip.get() + kHeaderSize);
  // The new stream starts on a byte boundary right after the blocks, so these must end on a whole
  // byte and none may be marked as deflate's final block.
  char* const stream = gzip.get() + kHeaderSize + blocks.size();
  const std::size_t deflated = libdeflate_deflate_compress(&compressor, rest, restSize, stream, bound);
  if (deflated == 0) throw FormError("cannot compress " + source + ": no room for the deflate stream");
  // The checksum is of the uncompressed bytes, so the prefix's CRC is carried on over the rest; 0
  // starts a new one.
  const std::uint32_t crc = prefixed ? prefix->crc() : 0;
  char* trailer = stream + deflated;
  PutLittleEndian(static_cast<std::uint32_t>(libdeflate_crc32(crc, rest, restSize)), trailer);
  // The whole source's length, prefix included, modulo 2^32 as gzip defines it.
  PutLittleEndian(static_cast<std::uint32_t>(data.size()), trailer + 4);
  AtomicFile output(target);
  output.Write(gzip.get(), static_cast<std::size_t>(trailer + kTrailerSize - gzip.get()));
  output.Commit();
}

}  // namespace EventForms
