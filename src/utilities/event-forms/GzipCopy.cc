#include "event-forms/GzipCopy.hh"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <memory>

#include "event-forms/AtomicFile.hh"
#include "event-forms/FormError.hh"
#include "file-io/ReadAll.hh"

namespace EventForms {

namespace {

constexpr std::size_t kChunkSize = 1 << 18;
// zlib's window bits plus 16: a gzip header and trailer around the deflate data.
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kMemoryLevel = 8;

// The deflate stream, ended on every way out.
class Deflater {
 public:
  Deflater(int level, const std::string& target) {
    if (level < 1 || level > 9) throw FormError("gzip level " + std::to_string(level) + " is not 1 to 9");
    if (deflateInit2(&stream, level, Z_DEFLATED, kGzipWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
      throw FormError("cannot start compressing " + target + ": out of memory");
    }
  }
  ~Deflater() { deflateEnd(&stream); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // Compresses size bytes of input (all that remains at finish) into output.
  void Pump(const char* input, std::size_t size, bool finish, char* output, AtomicFile& file) {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input));
    stream.avail_in = static_cast<uInt>(size);
    int status = Z_OK;
    do {
      stream.next_out = reinterpret_cast<Bytef*>(output);
      stream.avail_out = static_cast<uInt>(kChunkSize);
      status = deflate(&stream, finish ? Z_FINISH : Z_NO_FLUSH);
      if (status == Z_STREAM_ERROR) throw FormError("cannot compress " + file.target() + ": zlib stream error");
      file.Write(output, kChunkSize - stream.avail_out);
    } while (stream.avail_out == 0 || (finish && status != Z_STREAM_END));
  }

 private:
  z_stream stream{};
};

class InputFile {
 public:
  explicit InputFile(const std::string& path) : path(path), file(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (!file) Fail("cannot open");
  }

  // Bytes read into buffer; 0 at the end.
  std::size_t Read(char* buffer, std::size_t size) {
    const ssize_t got = FileIO::ReadSome(file, buffer, size);
    if (got < 0) Fail("cannot read");
    return static_cast<std::size_t>(got);
  }

 private:
  [[noreturn]] void Fail(const char* what) const { ThrowSystemError(what, path); }

  std::string path;
  FileIO::FileDescriptor file;
};

}  // namespace

void WriteGzipCopy(const std::string& source, const std::string& target, int level) {
  InputFile input(source);
  Deflater deflater(level, target);
  AtomicFile output(target);
  std::unique_ptr<char[]> buffers(new char[2 * kChunkSize]);
  char* const in = buffers.get();
  char* const out = buffers.get() + kChunkSize;
  for (;;) {
    const std::size_t got = input.Read(in, kChunkSize);
    deflater.Pump(in, got, got == 0, out, output);
    if (got == 0) break;
  }
  output.Commit();
}

}  // namespace EventForms
