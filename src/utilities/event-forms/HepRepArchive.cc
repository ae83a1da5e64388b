/*
 * Writes a zip archive front to back: each entry's local header and deflate stream as it is added,
 * then the central directory on sealing. Both ways of adding go through Append, and every byte
 * through WriteOut. The file position and _end agree between entries; a failed write or read goes
 * back to _end, so a partial entry is never listed.
 */
#include "event-forms/HepRepArchive.hh"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "event-forms/EntryTime.hh"
#include "event-forms/FormError.hh"
#include "event-forms/GzipMember.hh"
#include "file-io/ReadAll.hh"
#include "file-io/WriteAll.hh"

namespace EventForms {
namespace {

constexpr std::size_t kCopyChunk = 1 << 20;

}  // namespace

HepRepArchive::HepRepArchive(std::string path) : _path(std::move(path)), _when(Zip::DosTime::Of(ArchiveEntryTime())) {
  _file.reset(open(_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!_file) ThrowSystemError("cannot make the archive", _path);
}

void HepRepArchive::CutBack() {
  // Back to the last whole entry, so that what was added stays readable once sealed.
  if (ftruncate(_file.get(), static_cast<off_t>(_end)) != 0 ||
      lseek(_file.get(), static_cast<off_t>(_end), SEEK_SET) < 0) {
    _file.reset();
  }
}

void HepRepArchive::WriteOut(const char* data, std::size_t size) {
  if (!FileIO::WriteAll(_file, data, size)) {
    // Saved first, since the calls in CutBack may overwrite errno.
    const int error = errno;
    CutBack();
    ThrowSystemError("cannot write the archive", _path, error);
  }
}

// Checks everything before the first byte is written, so a refused entry leaves the file
// untouched. writeStream must write exactly compressed bytes, because _end moves by that count.
template <class WriteStream>
void HepRepArchive::Append(const std::string& name, std::uint32_t crc, std::uint64_t compressed, std::uint64_t size,
                           WriteStream writeStream) {
  if (!_file) throw FormError("cannot add " + name + " to " + _path + ": the archive is closed");
  if (name.empty() || name.size() >= Zip::kMore16)
    throw FormError("cannot add an entry named '" + name + "' to " + _path);
  if (compressed >= Zip::kMore32 || size >= Zip::kMore32) {
    throw FormError("cannot add " + name + " to " + _path + ": an entry must be smaller than 4 GiB");
  }
  Zip::Entry entry{name, crc, compressed, size, _end};
  const std::string header = Zip::LocalHeader(entry, _when);
  WriteOut(header.data(), header.size());
  writeStream();
  // Reached only when header and stream are both written. With _end at 500, a 40-byte header and a
  // 960-byte stream, the next entry starts at 1500.
  _end += header.size() + compressed;
  _entries.push_back(std::move(entry));
}

void HepRepArchive::AddDeflated(const std::string& name, std::string_view deflated, std::uint32_t crc,
                                std::uint64_t size) {
  Append(name, crc, deflated.size(), size, [&] { WriteOut(deflated.data(), deflated.size()); });
}

void HepRepArchive::Add(const std::string& name, const std::string& gzipCopy) {
  const GzipMember member = GzipMember::Read(gzipCopy);
  const FileIO::FileDescriptor copy(open(gzipCopy.c_str(), O_RDONLY | O_CLOEXEC));
  if (!copy) ThrowSystemError("cannot open", gzipCopy);
  Append(name, member.crc, member.length, member.size, [&] {
    std::unique_ptr<char[]> buffer(new char[kCopyChunk]);
    // A stream of 2.5 MiB goes in three pieces: 1, 1 and 0.5 MiB.
    for (std::uint64_t done = 0; done < member.length;) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyChunk, member.length - done));
      if (!FileIO::ReadAll(copy, buffer.get(), want, static_cast<off_t>(member.offset + done))) {
        const int error = errno;
        // The local header, and perhaps some chunks, are already written, so a failed read must
        // undo them as a failed write does.
        CutBack();
        ThrowSystemError("cannot read", gzipCopy, error);
      }
      WriteOut(buffer.get(), want);
      done += want;
    }
  });
}

void HepRepArchive::Seal() {
  if (!_file) throw FormError("cannot seal the archive " + _path + ": it is closed");
  std::string directory;
  for (const Zip::Entry& entry : _entries) directory += Zip::CentralHeader(entry, _when);
  // The directory starts at _end, where the last entry stops. Its size is taken before the end
  // record is appended, so it covers the central headers alone.
  directory += Zip::DirectoryEnd(_entries.size(), _end, directory.size());
  WriteOut(directory.data(), directory.size());
  if (!_file.Close()) ThrowSystemError("cannot close", _path);
}

}  // namespace EventForms
