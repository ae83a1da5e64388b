/*
 * Merges zip archives by copying their compressed entries without inflating them. The directories
 * of all sources are read first, and a map by name keeps the last entry seen. The survivors are
 * sorted and written one after another with new headers, while the central directory is gathered
 * in memory and goes last. A single ordered part may be linked instead.
 */
#include "event-forms/ArchiveJoin.hh"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "event-forms/EntryTime.hh"
#include "event-forms/FormError.hh"
#include "event-forms/JoinedFile.hh"
#include "event-forms/ZipDirectory.hh"

namespace EventForms {
namespace {

struct Source {
  std::string path;
  FileIO::FileDescriptor file;
  std::vector<StoredEntry> entries;
};

struct Chosen {
  // Both point into the sources vector and its entries, so neither may grow or move while a Chosen
  // is in use.
  const Source* source;       // not owned
  const StoredEntry* stored;  // not owned
};

}  // namespace

void JoinArchives(const std::string& shared, const std::vector<std::string>& parts, const std::string& output,
                  const EntryOrder& order) {
  std::vector<Source> sources;
  sources.reserve(parts.size() + 1);
  FileIO::FileDescriptor sharedFile(open(shared.c_str(), O_RDONLY | O_CLOEXEC));
  if (!sharedFile && errno != ENOENT) ThrowSystemError("cannot open", shared);
  struct stat info;
  // An empty file is an archive not yet begun, as a new one.
  if (sharedFile && (fstat(sharedFile.get(), &info) != 0 || info.st_size != 0 || !S_ISREG(info.st_mode))) {
    sources.push_back({shared, std::move(sharedFile), {}});
  }
  for (const std::string& part : parts) {
    FileIO::FileDescriptor file(open(part.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) ThrowSystemError("cannot open", part);
    sources.push_back({part, std::move(file), {}});
  }
  std::map<std::string, Chosen> byName;
  for (Source& source : sources) {
    source.entries = ReadZipDirectory(source.file, source.path);
    // Sources run from the shared archive to the last part, so a name found in all of them ends
    // with the last part's entry.
    for (const StoredEntry& stored : source.entries) byName[stored.entry.name] = {&source, &stored};
  }
  // One share, in order, into no archive: it is the joined archive as it stands, and is linked, not copied.
  if (sources.size() == 1 && !parts.empty()) {
    const std::vector<StoredEntry>& entries = sources.front().entries;
    bool inOrder = true;
    for (std::size_t i = 1; i < entries.size() && inOrder; ++i) {
      // Two neighbours of equal name fail a strict order too, so such an archive goes on to the
      // copying, which keeps the later one.
      inOrder = order(entries[i - 1].entry.name, entries[i].entry.name);
    }
    if (inOrder && JoinedFile::LinkInstead(parts.front(), output)) return;
  }
  std::vector<Chosen> chosen;
  chosen.reserve(byName.size());
  for (const auto& [name, entry] : byName) chosen.push_back(entry);
  // Names the order holds equal keep the map's order by name.
  std::stable_sort(chosen.begin(), chosen.end(),
                   [&](const Chosen& a, const Chosen& b) { return order(a.stored->entry.name, b.stored->entry.name); });

  const Zip::DosTime when = Zip::DosTime::Of(ArchiveEntryTime());
  JoinedFile joined(output, shared);
  std::string directory;
  for (const Chosen& entry : chosen) {
    Zip::Entry placed = entry.stored->entry;
    // The source's offset means nothing in the new file; the new one is taken before the header is
    // written, as the entry starts there.
    placed.offset = joined.written();
    joined.Write(Zip::LocalHeader(placed, when));
    joined.Copy(entry.source->file, entry.source->path, entry.stored->dataOffset, placed.compressedSize);
    directory += Zip::CentralHeader(placed, when);
  }
  const std::uint64_t directoryOffset = joined.written();
  joined.Write(directory);
  joined.Write(Zip::DirectoryEnd(chosen.size(), directoryOffset, directory.size()));
  joined.Close();
}

}  // namespace EventForms
