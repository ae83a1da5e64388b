#pragma once

#include <string>
#include <vector>

#include "event-forms/ZipRecords.hh"
#include "file-io/FileDescriptor.hh"

namespace EventForms {

// An entry of an archive on disk, as its central directory tells it.
struct StoredEntry {
  Zip::Entry entry;              // offset: of its local header
  std::uint64_t dataOffset = 0;  // of its deflate stream
};

// Reads the entries of the zip archive open as file (any writer's, zip64
// included) in the order stored. Throws FormError "PATH is not a zip archive of
// deflated HepRep files ...: why" when it is no such archive, or when an entry
// is not deflated (so that it can be copied as it is into another archive).
std::vector<StoredEntry> ReadZipDirectory(const FileIO::FileDescriptor& file, const std::string& path);

}  // namespace EventForms
