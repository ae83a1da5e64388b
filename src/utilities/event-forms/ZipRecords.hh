#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace EventForms {

// The records of a zip archive as this project writes them, always the same
// way: deflated entries with their sizes in the local header (no data
// descriptor), no extra fields but the zip64 ones an archive past 4 GiB or
// 65,534 entries needs, plain files readable by all, every entry dated alike.
// The same entries in the same order so make the same archive, byte for byte.
namespace Zip {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kEnd64Signature = 0x06064b50;
constexpr std::uint32_t kEnd64LocatorSignature = 0x07064b50;
constexpr std::uint16_t kDeflated = 8;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kEnd64Size = 56;
constexpr std::size_t kEnd64LocatorSize = 20;
// A field that says "see the zip64 record".
constexpr std::uint32_t kMore32 = 0xffffffffu;
constexpr std::uint16_t kMore16 = 0xffffu;

// One entry: its deflated data, where it lies, and what the data are.
struct Entry {
  std::string name;
  std::uint32_t crc = 0;             // CRC-32 of the data
  std::uint64_t compressedSize = 0;  // of the deflate stream, bytes
  std::uint64_t size = 0;            // of the data, bytes
  std::uint64_t offset = 0;          // of the local header in the archive that holds it
};

// The date and time an entry carries in its MS-DOS fields: the calendar time of
// moment in UTC, whatever the local time zone, so that every reader shows the
// same moment as SOURCE_DATE_EPOCH names (to the two seconds the fields keep).
struct DosTime {
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  static DosTime Of(std::time_t moment);
};

std::string LocalHeader(const Entry& entry, DosTime when);
std::string CentralHeader(const Entry& entry, DosTime when);
// The records that close an archive of count entries whose central directory
// of size bytes starts at offset.
std::string DirectoryEnd(std::uint64_t count, std::uint64_t offset, std::uint64_t size);

std::uint16_t Read16(const unsigned char* bytes);
std::uint32_t Read32(const unsigned char* bytes);
std::uint64_t Read64(const unsigned char* bytes);

}  // namespace Zip
}  // namespace EventForms
