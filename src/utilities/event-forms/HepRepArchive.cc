#include "HepRepArchive.hh"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "FolderLock.hh"
#include "FormError.hh"
#include "ReadAll.hh"

namespace EventForms {

namespace {

// What libzip reads an entry from: the deflate stream of a gzip copy, opened
// only while a commit copies it, so any number of entries may wait.
struct DeflatedEntry {
  explicit DeflatedEntry(GzipMember member) : member(std::move(member)) { zip_error_init(&error); }
  ~DeflatedEntry() { zip_error_fini(&error); }
  DeflatedEntry(const DeflatedEntry&) = delete;
  DeflatedEntry& operator=(const DeflatedEntry&) = delete;

  GzipMember member;
  FileIO::FileDescriptor file;  // while open
  zip_uint64_t read = 0;  // bytes of the stream handed out
  zip_error_t error;
};

zip_int64_t Fail(DeflatedEntry& entry, int code) {
  zip_error_set(&entry.error, code, errno);
  return -1;
}

// libzip's source callback. The stat names the data deflated, with the CRC
// and size of the gzip trailer, so the commit copies it without compressing.
zip_int64_t ServeDeflated(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  DeflatedEntry& entry = *static_cast<DeflatedEntry*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      entry.file.reset(open(entry.member.path.c_str(), O_RDONLY | O_CLOEXEC));
      entry.read = 0;
      return !entry.file ? Fail(entry, ZIP_ER_OPEN) : 0;
    case ZIP_SOURCE_READ: {
      const zip_uint64_t want = std::min(length, entry.member.length - entry.read);
      if (want == 0) return 0;
      const ssize_t got = FileIO::ReadSome(entry.file, static_cast<char*>(data), want,
                                           static_cast<off_t>(entry.member.offset + entry.read));
      if (got == 0) errno = EIO;  // the copy is shorter than when it was added
      if (got <= 0) return Fail(entry, ZIP_ER_READ);
      entry.read += static_cast<zip_uint64_t>(got);
      return got;
    }
    case ZIP_SOURCE_CLOSE:
      entry.file.reset();
      return 0;
    case ZIP_SOURCE_STAT: {
      zip_stat_t* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &entry.error);
      if (!stat) return -1;
      zip_stat_init(stat);
      stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_MTIME;
      stat->size = entry.member.size;
      stat->comp_size = entry.member.length;
      stat->comp_method = ZIP_CM_DEFLATE;
      stat->crc = entry.member.crc;
      stat->mtime = entry.member.mtime;
      return sizeof *stat;
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&entry.error, data, length);
    case ZIP_SOURCE_FREE:
      delete &entry;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, -1);
    default:
      zip_error_set(&entry.error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// libzip's description of the archive's last error.
std::string Reason(zip_t* archive) { return zip_error_strerror(zip_get_error(archive)); }

}  // namespace

HepRepArchive::HepRepArchive(std::string path) : _path(std::move(path)) {
  zip_t* archive = Open("cannot open the archive");
  _committed = static_cast<std::size_t>(zip_get_num_entries(archive, 0));
  zip_discard(archive);
}

zip_t* HepRepArchive::Open(const char* failure) const {
  int code = 0;
  zip_t* archive = zip_open(_path.c_str(), ZIP_CREATE, &code);
  if (!archive) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const std::string reason = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw FormError(std::string(failure) + " " + _path + ": " + reason);
  }
  return archive;
}

std::vector<std::string> HepRepArchive::Add(const std::string& name, const std::string& gzipCopy) {
  // Read now: a copy that is no gzip file would fail the whole batch at the commit.
  _waiting.push_back({name, GzipMember::Read(gzipCopy)});
  if (_waiting.size() < kMinimumBatch || 4 * _waiting.size() < _committed) return {};
  return Commit();
}

std::vector<std::string> HepRepArchive::Commit() {
  if (_waiting.empty()) return {};
  // What waited goes whatever the commit's fate: after a failure the file keeps the last commit.
  std::vector<Pending> batch;
  batch.swap(_waiting);
  {
    // Held from reading the archive to renaming the new one over it, so that
    // no other writer commits in between and has its entries left out.
    const EventViewer::FolderLock lock(EventViewer::FolderLock::FolderOf(_path));
    Write(batch);
  }
  std::vector<std::string> written;
  written.reserve(batch.size());
  for (Pending& entry : batch) written.push_back(std::move(entry.name));
  return written;
}

void HepRepArchive::Write(const std::vector<Pending>& batch) {
  // The archive was opened when this writer started; that it cannot be now is a failure to write it.
  zip_t* archive = Open("cannot write the archive");
  const auto fail = [&](const std::string& what) {
    const std::string reason = Reason(archive);
    zip_discard(archive);
    throw FormError(what + ": " + reason);
  };
  for (const Pending& pending : batch) {
    auto* entry = new DeflatedEntry(pending.copy);
    zip_source_t* data = zip_source_function(archive, ServeDeflated, entry);
    if (!data) {
      delete entry;
      fail("cannot add " + pending.copy.path + " to " + _path);
    }
    // The entry keeps the compression of its source: deflated, as it is.
    if (zip_file_add(archive, pending.name.c_str(), data, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
      zip_source_free(data);
      fail("cannot add " + pending.name + " to " + _path);
    }
  }
  const zip_int64_t entries = zip_get_num_entries(archive, 0);
  if (zip_close(archive) != 0) fail("cannot write the archive " + _path);
  _committed = static_cast<std::size_t>(entries);
}

}  // namespace EventForms
