#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "event-forms/ZipRecords.hh"
#include "file-io/FileDescriptor.hh"

namespace EventForms {

// One writer's zip archive of HepRep event files, each under its plain file
// name, deflated, in the order added, written as it goes: an entry is in the
// file once Add returns, and Seal closes the archive with its central
// directory. Nothing else is read or written meanwhile, so the cost of an entry
// is that of its own bytes, however large the archive grows. A run writes one
// such archive of its own for each run number and JoinArchives puts them into
// the run's shared archive, in the order of the events.
//
// An entry is given deflated, with the CRC-32 and size of its data: the
// archive compresses nothing itself, so the deflating can be done elsewhere
// (and once for the gzip copy and the entry). Every entry carries the same
// time (ArchiveEntryTime) and attributes (ZipRecords).
class HepRepArchive {
 public:
  // Starts a new archive at path, replacing any file there. Throws FormError.
  explicit HepRepArchive(std::string path);
  HepRepArchive(const HepRepArchive&) = delete;
  HepRepArchive& operator=(const HepRepArchive&) = delete;
  // An archive not sealed is left as it is: entries without a directory.
  ~HepRepArchive() = default;

  // Adds the entry name holding data of size bytes and CRC-32 crc, given as
  // its raw deflate stream. Throws FormError; the archive then ends before it,
  // and the entries added before stay.
  void AddDeflated(const std::string& name, std::string_view deflated, std::uint32_t crc, std::uint64_t size);
  // Adds the entry name from gzipCopy, a complete file as WriteGzipCopy writes
  // it, whose deflate stream is the entry's data as it is. Throws FormError.
  void Add(const std::string& name, const std::string& gzipCopy);
  // Writes the central directory and closes the file. Throws FormError.
  void Seal();

  const std::string& path() const { return _path; }
  std::size_t Entries() const { return _entries.size(); }

 private:
  // Writes the entry's local header, then the stream that write appends.
  template <class WriteStream>
  void Append(const std::string& name, std::uint32_t crc, std::uint64_t compressed, std::uint64_t size,
              WriteStream writeStream);
  // Writes at the end; on a failure cuts the file back to its last whole entry and throws FormError.
  void WriteOut(const char* data, std::size_t size);
  void CutBack();

  std::string _path;
  FileIO::FileDescriptor _file;  // none once sealed
  std::vector<Zip::Entry> _entries;
  std::uint64_t _end = 0;  // of the last complete entry
  Zip::DosTime _when;
};

}  // namespace EventForms
