#include "event-forms/HepRepArchive.hh"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <utility>

#include "event-forms/EntryTime.hh"
#include "event-viewer/FolderLock.hh"
#include "event-forms/FormError.hh"
#include "file-io/ReadAll.hh"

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
      stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
      stat->size = entry.member.size;
      stat->comp_size = entry.member.length;
      stat->comp_method = ZIP_CM_DEFLATE;
      stat->crc = entry.member.crc;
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

// A plain file readable by all, as every entry is marked.
constexpr zip_uint32_t kEntryAttributes = 0100644u << 16;

}  // namespace

HepRepArchive::HepRepArchive(std::string path, EntryOrder order, Commits commits)
    : _path(std::move(path)), _order(std::move(order)), _commits(commits) {
  zip_t* archive = Open("cannot open the archive");
  _committed = static_cast<std::size_t>(zip_get_num_entries(archive, 0));
  zip_discard(archive);
}

HepRepArchive::~HepRepArchive() {
  // It reads the batch: ended before the batch goes. Its fate was not asked for.
  if (_commit.valid()) _commit.wait();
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

namespace {

// The names of a batch of entries, taken out of it.
template <class Batch>
std::vector<std::string> NamesOf(Batch& batch) {
  std::vector<std::string> names;
  names.reserve(batch.size());
  for (auto& entry : batch) names.push_back(std::move(entry.name));
  return names;
}

}  // namespace

std::vector<std::string> HepRepArchive::Add(const std::string& name, const std::string& gzipCopy) {
  // Read now: a copy that is no gzip file would fail the whole batch at the commit.
  GzipMember copy = GzipMember::Read(gzipCopy);
  std::vector<std::string> written = Collect(false);
  _waiting.push_back({name, std::move(copy)});
  if (_waiting.size() < kMinimumBatch || 4 * _waiting.size() < _committed) return written;
  if (_commits == Commits::inThread) return Commit();
  if (_commit.valid()) return written;  // one at a time: the next when this one has ended
  // What waited goes whatever the commit's fate: after a failure the file keeps the last commit.
  _inFlight.swap(_waiting);
  _commit = std::async(std::launch::async, [this] { return Write(_inFlight); });
  return written;
}

std::vector<std::string> HepRepArchive::Collect(bool wait) {
  // Names are untold only while none runs: the call that tells them comes before the next starts.
  if (!_commit.valid() || (!wait && _commit.wait_for(std::chrono::seconds(0)) != std::future_status::ready)) {
    return std::exchange(_untold, {});
  }
  try {
    _committed = _commit.get();
  } catch (const FormError&) {
    _inFlight.clear();
    _waiting.clear();
    throw;
  }
  std::vector<std::string> names = NamesOf(_inFlight);
  _inFlight.clear();
  return names;
}

std::vector<std::string> HepRepArchive::Commit() {
  std::vector<std::string> written = Collect(true);
  if (_waiting.empty()) return written;
  // What waited goes whatever the commit's fate: after a failure the file keeps the last commit.
  std::vector<Pending> batch;
  batch.swap(_waiting);
  try {
    _committed = Write(batch);
  } catch (const FormError&) {
    // The background commit's entries are in the archive all the same: told at the next call.
    _untold = std::move(written);
    throw;
  }
  for (std::string& name : NamesOf(batch)) written.push_back(std::move(name));
  return written;
}

std::size_t HepRepArchive::Write(const std::vector<Pending>& batch) const {
  // Held from reading the archive to renaming the new one over it, so that
  // no other writer commits in between and has its entries left out.
  const EventViewer::FolderLock lock(EventViewer::FolderLock::FolderOf(_path));
  // The archive was opened when this writer started; that it cannot be now is a failure to write it.
  zip_t* old = Open("cannot write the archive");
  int code = 0;
  // Written anew, every entry copied from the old archive as it is stored or
  // taken from the batch, so that the order and the bytes are the archive's own.
  zip_t* archive = zip_open(_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive) {
    zip_discard(old);
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const std::string reason = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw FormError("cannot write the archive " + _path + ": " + reason);
  }
  const auto fail = [&](const std::string& what) {
    const std::string reason = Reason(archive);
    zip_discard(archive);
    zip_discard(old);
    throw FormError(what + ": " + reason);
  };

  // The entries in the order of the old archive, each replaced in its place by
  // the batch's last of its name, then the batch's new names in the order added.
  struct Item {
    std::string name;
    zip_int64_t oldIndex = -1;        // in the old archive; -1: from the batch
    const Pending* pending = nullptr;  // not owned
  };
  std::map<std::string, const Pending*> replacing;
  for (const Pending& pending : batch) replacing[pending.name] = &pending;
  std::vector<Item> items;
  const zip_int64_t oldEntries = zip_get_num_entries(old, 0);
  for (zip_int64_t i = 0; i < oldEntries; ++i) {
    const char* name = zip_get_name(old, static_cast<zip_uint64_t>(i), 0);
    if (!name) fail("cannot read the archive " + _path);
    const auto replaced = replacing.find(name);
    if (replaced == replacing.end()) {
      items.push_back({name, i, nullptr});
    } else {
      items.push_back({name, -1, replaced->second});
      replacing.erase(replaced);
    }
  }
  for (const Pending& pending : batch) {
    const auto added = replacing.find(pending.name);
    if (added == replacing.end() || added->second != &pending) continue;  // placed, or not the last of its name
    items.push_back({pending.name, -1, &pending});
  }
  if (_order) {
    std::stable_sort(items.begin(), items.end(),
                     [this](const Item& a, const Item& b) { return _order(a.name, b.name); });
  }

  const std::time_t entryTime = ArchiveEntryTime();
  for (const Item& item : items) {
    zip_source_t* data = nullptr;
    if (item.pending) {
      auto* entry = new DeflatedEntry(item.pending->copy);
      data = zip_source_function(archive, ServeDeflated, entry);
      if (!data) {
        delete entry;
        fail("cannot add " + item.pending->copy.path + " to " + _path);
      }
    } else {
      // The stored bytes as they are: nothing is compressed again.
      data = zip_source_zip(archive, old, static_cast<zip_uint64_t>(item.oldIndex), ZIP_FL_COMPRESSED, 0, 0);
      if (!data) fail("cannot copy " + item.name + " within " + _path);
    }
    // The entry keeps the compression of its source: deflated, as it is.
    const zip_int64_t index = zip_file_add(archive, item.name.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(data);
      fail("cannot add " + item.name + " to " + _path);
    }
    const auto at = static_cast<zip_uint64_t>(index);
    if (zip_file_set_mtime(archive, at, entryTime, 0) != 0 ||
        zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, kEntryAttributes) != 0) {
      fail("cannot add " + item.name + " to " + _path);
    }
  }
  if (zip_close(archive) != 0) fail("cannot write the archive " + _path);
  zip_discard(old);
  return items.size();
}

}  // namespace EventForms
