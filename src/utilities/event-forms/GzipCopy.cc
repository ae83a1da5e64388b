#include "event-forms/GzipCopy.hh"

#include <fcntl.h>
#include <libdeflate.h>
#include <unistd.h>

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
    content.resize(size + kReadChunk);
    const ssize_t got = FileIO::ReadSome(file, &content[size], kReadChunk);
    if (got < 0) ThrowSystemError("cannot read", path);
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  content.resize(size);
  return content;
}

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

void WriteGzipCopy(const std::string& source, const std::string& target, int level) {
  if (level < kMinLevel || level > kMaxLevel) {
    throw FormError("gzip level " + std::to_string(level) + " is not 1 to 9");
  }
  const std::string data = ReadWhole(source);
  libdeflate_compressor& compressor = CompressorFor(level, target);
  const std::size_t bound = libdeflate_deflate_compress_bound(&compressor, data.size());
  std::unique_ptr<char[]> gzip(new char[kHeaderSize + bound + kTrailerSize]);
  PutHeader(level, gzip.get());
  const std::size_t deflated =
      libdeflate_deflate_compress(&compressor, data.data(), data.size(), gzip.get() + kHeaderSize, bound);
  if (deflated == 0) throw FormError("cannot compress " + source + ": no room for the deflate stream");
  char* trailer = gzip.get() + kHeaderSize + deflated;
  PutLittleEndian(libdeflate_crc32(0, data.data(), data.size()), trailer);
  PutLittleEndian(static_cast<std::uint32_t>(data.size()), trailer + 4);
  AtomicFile output(target);
  output.Write(gzip.get(), kHeaderSize + deflated + kTrailerSize);
  output.Commit();
}

}  // namespace EventForms
