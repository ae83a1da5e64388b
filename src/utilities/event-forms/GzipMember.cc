/*
 * Finds where the raw deflate stream of a single-member gzip file lies, and what its trailer says
 * of the data, without inflating anything. One stat gives the file's size, from which the
 * trailer's place and the stream's length follow. HepRepArchive::Add uses the result to copy the
 * stream into a zip entry.
 */
#include "event-forms/GzipMember.hh"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "event-forms/FormError.hh"
#include "file-io/ReadAll.hh"

namespace EventForms {

namespace {

constexpr std::size_t kHeaderSize = 10;
constexpr std::size_t kTrailerSize = 8;
constexpr unsigned char kMagic[] = {0x1f, 0x8b};
constexpr unsigned char kDeflate = 8;

std::uint32_t LittleEndian(const unsigned char* bytes) {
  // Each byte is widened before its shift, so a top byte of 0x80 or more cannot run into an int's
  // sign bit. Bytes 10 27 00 00 (hex) give 10000.
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace

GzipMember GzipMember::Read(const std::string& path) {
  const FileIO::FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info;
  if (!file || fstat(file.get(), &info) != 0) ThrowSystemError("cannot open", path);
  if (!S_ISREG(info.st_mode)) throw FormError("cannot read " + path + ": not a regular file");
  const auto fileSize = static_cast<std::uint64_t>(info.st_size);
  unsigned char header[kHeaderSize];
  unsigned char trailer[kTrailerSize];
  // A file under 18 bytes is not read at all: the subtraction for the trailer's offset would wrap.
  // It falls through to the format error below.
  if (fileSize >= kHeaderSize + kTrailerSize &&
      (!FileIO::ReadAll(file, reinterpret_cast<char*>(header), kHeaderSize, 0) ||
       !FileIO::ReadAll(file, reinterpret_cast<char*>(trailer), kTrailerSize,
                        static_cast<off_t>(fileSize - kTrailerSize)))) {
    ThrowSystemError("cannot read", path);
  }
  // Flags 0: no name, comment, extra field or header CRC between header and data.
  if (fileSize < kHeaderSize + kTrailerSize || header[0] != kMagic[0] || header[1] != kMagic[1] ||
      header[2] != kDeflate || header[3] != 0) {
    throw FormError(path + " is not a gzip file of one deflate stream without header fields");
  }
  GzipMember member;
  member.path = path;
  member.offset = kHeaderSize;
  // A file of 1000 bytes gives 982: the stream fills bytes 10 to 991.
  member.length = fileSize - kHeaderSize - kTrailerSize;
  member.crc = LittleEndian(trailer);
  member.size = LittleEndian(trailer + 4);
  return member;
}

}  // namespace EventForms
