/*
 * Lists the entries of a zip archive from its central directory, without inflating anything. The
 * end record is searched for at the tail of the file and gives the directory's place, through the
 * zip64 records where its own fields are too small. The directory is then read whole and walked
 * header by header, and each entry's local header is read to find where its data starts. A
 * structure that does not fit throws, so a caller gets the full list or none.
 */
#include "event-forms/ZipDirectory.hh"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "event-forms/FormError.hh"
#include "file-io/ReadAll.hh"

namespace EventForms {
namespace {

using namespace Zip;

// The most an end record can lie before the end of the file: its size and the longest comment.
constexpr std::uint64_t kEndSearch = kEndSize + 0xffff;

[[noreturn]] void Refuse(const std::string& path, const std::string& why) {
  throw FormError(path + " is not a zip archive of deflated HepRep files, so it is left as it is: " + why);
}

// EIO is taken to mean that the file ended before size bytes, which makes it a malformed archive;
// other errors are reported as system errors. Size zero gives an empty vector without a read.
std::vector<unsigned char> ReadAt(const FileIO::FileDescriptor& file, const std::string& path, std::uint64_t offset,
                                  std::uint64_t size) {
  std::vector<unsigned char> bytes(size);
  if (size > 0 && !FileIO::ReadAll(file, reinterpret_cast<char*>(bytes.data()), size, static_cast<off_t>(offset))) {
    if (errno == EIO) Refuse(path, "it is cut short");
    ThrowSystemError("cannot read", path);
  }
  return bytes;
}

// Filled by position in braces: offset comes before size here, while the end record stores size
// (at 12) before offset (at 16).
struct DirectoryPlace {
  std::uint64_t count = 0, offset = 0, size = 0;
};

DirectoryPlace FindDirectory(const FileIO::FileDescriptor& file, const std::string& path, std::uint64_t fileSize) {
  if (fileSize < kEndSize) Refuse(path, "it is too short");
  const std::uint64_t span = std::min(fileSize, kEndSearch);
  const std::vector<unsigned char> tail = ReadAt(file, path, fileSize - span, span);
  // Goes backwards from the last place a whole record fits. The start is one higher because at is
  // lowered before use: a tail of exactly kEndSize bytes starts at 1 and tests place 0.
  for (std::size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
    const unsigned char* end = tail.data() + at;
    // The comment length must lead exactly to the end of the file, so a signature that merely
    // turns up within the comment is normally passed over.
    if (Read32(end) != kEndSignature || at + kEndSize + Read16(end + 20) != tail.size()) continue;
    DirectoryPlace place{Read16(end + 10), Read32(end + 16), Read32(end + 12)};
    const std::uint64_t endOffset = fileSize - span + at;
    // A field at its maximum says that the real value is in the zip64 end record. The locator lies
    // directly before this record and holds that one's offset at byte 8.
    if ((place.count == kMore16 || place.offset == kMore32 || place.size == kMore32) &&
        endOffset >= kEnd64LocatorSize) {
      const auto locator = ReadAt(file, path, endOffset - kEnd64LocatorSize, kEnd64LocatorSize);
      if (Read32(locator.data()) != kEnd64LocatorSignature) Refuse(path, "its zip64 locator is missing");
      const auto end64 = ReadAt(file, path, Read64(locator.data() + 8), kEnd64Size);
      if (Read32(end64.data()) != kEnd64Signature) Refuse(path, "its zip64 end record is missing");
      place = {Read64(end64.data() + 32), Read64(end64.data() + 48), Read64(end64.data() + 40)};
    }
    if (place.offset + place.size > endOffset) Refuse(path, "its central directory lies outside it");
    return place;
  }
  Refuse(path, "it has no end of central directory");
}

// The zip64 values an entry's extra field holds for its fields that say 0xffffffff.
void ReadZip64Extra(const unsigned char* extra, std::size_t length, Entry& entry) {
  // The extra field is a run of blocks, each an id, a size and that many bytes. A size running
  // past the field is clamped for reading, and the step by the full size then ends the loop.
  for (std::size_t at = 0; at + 4 <= length;) {
    const std::uint16_t id = Read16(extra + at), size = Read16(extra + at + 2);
    const unsigned char* value = extra + at + 4;
    const unsigned char* end = value + std::min<std::size_t>(size, length - at - 4);
    if (id == 0x0001) {
      // Values are present just for the marked fields, in this order, so value moves on only when
      // one is taken. With size and offset marked, size comes from bytes 0 to 7 and offset from 8
      // to 15.
      if (entry.size == kMore32 && value + 8 <= end) entry.size = Read64(value), value += 8;
      if (entry.compressedSize == kMore32 && value + 8 <= end) entry.compressedSize = Read64(value), value += 8;
      if (entry.offset == kMore32 && value + 8 <= end) entry.offset = Read64(value);
    }
    at += 4 + size;
  }
}

}  // namespace

std::vector<StoredEntry> ReadZipDirectory(const FileIO::FileDescriptor& file, const std::string& path) {
  struct stat info;
  if (fstat(file.get(), &info) != 0) ThrowSystemError("cannot read", path);
  if (!S_ISREG(info.st_mode)) Refuse(path, "it is not a regular file");
  const auto fileSize = static_cast<std::uint64_t>(info.st_size);
  const DirectoryPlace place = FindDirectory(file, path, fileSize);
  const std::vector<unsigned char> directory = ReadAt(file, path, place.offset, place.size);
  std::vector<StoredEntry> entries;
  // The count comes from the file, so the reservation is capped by the headers the directory has
  // room for: a count of 1000000 over ten headers' worth of bytes reserves 10.
  entries.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(place.count, place.size / kCentralHeaderSize)));
  std::size_t at = 0;
  for (std::uint64_t i = 0; i < place.count; ++i) {
    const unsigned char* header = directory.data() + at;
    if (at + kCentralHeaderSize > directory.size() || Read32(header) != kCentralSignature) {
      Refuse(path, "its central directory is broken");
    }
    const std::size_t nameLength = Read16(header + 28), extraLength = Read16(header + 30),
                      commentLength = Read16(header + 32);
    if (at + kCentralHeaderSize + nameLength + extraLength + commentLength > directory.size()) {
      Refuse(path, "its central directory is broken");
    }
    StoredEntry stored;
    Entry& entry = stored.entry;
    entry.name.assign(reinterpret_cast<const char*>(header + kCentralHeaderSize), nameLength);
    entry.crc = Read32(header + 16);
    entry.compressedSize = Read32(header + 20);
    entry.size = Read32(header + 24);
    entry.offset = Read32(header + 42);
    ReadZip64Extra(header + kCentralHeaderSize + nameLength, extraLength, entry);
    if (Read16(header + 10) != kDeflated) Refuse(path, entry.name + " is not deflated");
    // Checked after the zip64 values are in, so it sees real sizes; a marked field whose value was
    // absent from the extra field is refused here too.
    if (entry.compressedSize >= kMore32 || entry.size >= kMore32) Refuse(path, entry.name + " is 4 GiB or more");
    const auto local = ReadAt(file, path, entry.offset, kLocalHeaderSize);
    if (Read32(local.data()) != kLocalSignature) Refuse(path, "the local header of " + entry.name + " is missing");
    // The local header has its own name and extra lengths, which may differ from the central ones,
    // so the data start is worked out from these. At offset 100 with a name of 8 and no extra, it
    // is 108 plus kLocalHeaderSize.
    stored.dataOffset = entry.offset + kLocalHeaderSize + Read16(local.data() + 26) + Read16(local.data() + 28);
    if (stored.dataOffset + entry.compressedSize > place.offset) Refuse(path, entry.name + " is cut short");
    entries.push_back(std::move(stored));
    at += kCentralHeaderSize + nameLength + extraLength + commentLength;
  }
  return entries;
}

}  // namespace EventForms
