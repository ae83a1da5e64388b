/*
 * Builds the records of a zip archive as byte strings and decodes the little-endian numbers they
 * are made of. Records are appended field by field through Put16, Put32 and Put64, so the order of
 * the calls is the layout in the file. LocalHeader goes in front of an entry's deflate stream,
 * CentralHeader describes the entry again for the directory, and DirectoryEnd closes the archive.
 * No state is kept and no file is touched: the caller places the strings, and must have set
 * entry.offset before it asks for the central header.
 */
#include "event-forms/ZipRecords.hh"

namespace EventForms {
namespace Zip {
namespace {

// Version 2.0 (deflate) needed to read an entry; 4.5 once zip64 records appear.
constexpr std::uint16_t kVersionNeeded = 20;
constexpr std::uint16_t kVersionNeeded64 = 45;
// Made by: Unix (3), version 2.0, so that readers take the external attributes as a mode.
constexpr std::uint16_t kMadeBy = (3u << 8) | 20u;
constexpr std::uint32_t kPlainFileReadableByAll = 0100644u << 16;
constexpr std::uint16_t kZip64Extra = 0x0001;

void Put16(std::string& out, std::uint16_t value) {
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>(value >> 8);
}

void Put32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xff);
}

void Put64(std::string& out, std::uint64_t value) {
  for (int shift = 0; shift < 64; shift += 8) out += static_cast<char>((value >> shift) & 0xff);
}

// The bound is inclusive because 0xffffffff itself means "look in the zip64 field" and cannot
// stand for a real value.
std::uint32_t Narrow(std::uint64_t value) { return value >= kMore32 ? kMore32 : static_cast<std::uint32_t>(value); }

// The fields both headers of an entry hold alike, from the version needed to the name's length.
void PutEntryFields(std::string& out, std::uint16_t versionNeeded, const Entry& entry, DosTime when) {
  Put16(out, versionNeeded);
  Put16(out, 0);  // flags: sizes here, ASCII names
  Put16(out, kDeflated);
  Put16(out, when.time);
  Put16(out, when.date);
  Put32(out, entry.crc);
  Put32(out, static_cast<std::uint32_t>(entry.compressedSize));
  Put32(out, static_cast<std::uint32_t>(entry.size));
  Put16(out, static_cast<std::uint16_t>(entry.name.size()));
}

}  // namespace

DosTime DosTime::Of(std::time_t moment) {
  std::tm fields{};
  gmtime_r(&moment, &fields);
  DosTime when;
  // Hours from bit 11, minutes from bit 5, seconds halved: 13:45:31 gives 26624 + 1440 + 15 =
  // 0x6daf, read back as 13:45:30.
  when.time = static_cast<std::uint16_t>(fields.tm_hour << 11 | fields.tm_min << 5 | fields.tm_sec / 2);
  // tm_year counts from 1900 but the field from 1980, and tm_mon starts at 0: 5 March 2024 gives
  // 44 << 9 | 3 << 5 | 5 = 0x5865.
  when.date = static_cast<std::uint16_t>((fields.tm_year - 80) << 9 | (fields.tm_mon + 1) << 5 | fields.tm_mday);
  return when;
}

std::string LocalHeader(const Entry& entry, DosTime when) {
  std::string out;
  out.reserve(kLocalHeaderSize + entry.name.size());
  Put32(out, kLocalSignature);
  // The plain version does even for an entry far into the archive, as a local header holds no
  // offset.
  PutEntryFields(out, kVersionNeeded, entry, when);
  Put16(out, 0);  // no extra field
  out += entry.name;
  return out;
}

std::string CentralHeader(const Entry& entry, DosTime when) {
  // Same bound as in Narrow, so the marker and the extra field that resolves it appear together or
  // not at all.
  const bool far = entry.offset >= kMore32;
  std::string out;
  out.reserve(kCentralHeaderSize + entry.name.size() + 12);
  Put32(out, kCentralSignature);
  Put16(out, kMadeBy);
  PutEntryFields(out, far ? kVersionNeeded64 : kVersionNeeded, entry, when);
  Put16(out, far ? 12 : 0);
  Put16(out, 0);  // no comment
  Put16(out, 0);  // disk
  Put16(out, 0);  // internal attributes
  Put32(out, kPlainFileReadableByAll);
  Put32(out, Narrow(entry.offset));
  out += entry.name;
  if (far) {
    Put16(out, kZip64Extra);
    // Counts only the offset's bytes; with the id and this length the extra field takes the 12
    // announced above.
    Put16(out, 8);
    Put64(out, entry.offset);
  }
  return out;
}

std::string DirectoryEnd(std::uint64_t count, std::uint64_t offset, std::uint64_t size) {
  std::string out;
  // One value out of range is enough to mark all the fields of the plain end record, so readers
  // take every one from the zip64 record.
  const bool wide = count >= kMore16 || offset >= kMore32 || size >= kMore32;
  if (wide) {
    // The zip64 record follows the directory directly: offset 1000 and size 200 put it at 1200,
    // where the locator points.
    const std::uint64_t end64 = offset + size;
    Put32(out, kEnd64Signature);
    // The length leaves out the signature and itself, 4 + 8 bytes, hence 44.
    Put64(out, kEnd64Size - 12);
    Put16(out, kMadeBy);
    Put16(out, kVersionNeeded64);
    Put32(out, 0);
    Put32(out, 0);
    Put64(out, count);
    Put64(out, count);
    Put64(out, size);
    Put64(out, offset);
    Put32(out, kEnd64LocatorSignature);
    Put32(out, 0);
    Put64(out, end64);
    Put32(out, 1);
  }
  Put32(out, kEndSignature);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, wide ? kMore16 : static_cast<std::uint16_t>(count));
  Put16(out, wide ? kMore16 : static_cast<std::uint16_t>(count));
  Put32(out, wide ? kMore32 : static_cast<std::uint32_t>(size));
  Put32(out, wide ? kMore32 : static_cast<std::uint32_t>(offset));
  Put16(out, 0);  // no comment
  return out;
}

std::uint16_t Read16(const unsigned char* b) { return static_cast<std::uint16_t>(b[0] | b[1] << 8); }

std::uint32_t Read32(const unsigned char* b) {
  // Widened before the shift, since a top byte of 0x80 or more would not fit a signed int.
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

std::uint64_t Read64(const unsigned char* b) {
  return static_cast<std::uint64_t>(Read32(b)) | static_cast<std::uint64_t>(Read32(b + 4)) << 32;
}

}  // namespace Zip
}  // namespace EventForms
