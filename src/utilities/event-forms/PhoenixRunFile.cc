#include "event-forms/PhoenixRunFile.hh"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <json/writer.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "event-forms/AtomicFile.hh"
#include "event-viewer/FolderLock.hh"
#include "event-forms/FormError.hh"
#include "file-io/ReadAll.hh"
#include "file-io/WriteAll.hh"

namespace EventForms {

namespace {

const char kEmptyFile[] = "{\n}\n";
constexpr std::size_t kChunkSize = 1 << 20;

// Reads a file line by line, with each line's offset.
class LineReader {
 public:
  explicit LineReader(const FileIO::FileDescriptor& file, const std::string& path)
      : file(file), path(path), buffer(new char[kChunkSize]) {}

  // The next line without its line end; complete says whether one ended it.
  // False at the end of the file. Throws FormError when a read fails.
  bool Next(std::string& line, off_t& offset, bool& complete) {
    line.clear();
    offset = position;
    for (;;) {
      if (next == filled) {
        const ssize_t got = FileIO::ReadSome(file, buffer.get(), kChunkSize, readOffset);
        if (got < 0) ThrowSystemError("cannot read", path);
        if (got == 0) {
          complete = false;
          return !line.empty();
        }
        readOffset += got;
        next = 0;
        filled = static_cast<std::size_t>(got);
      }
      const char* start = buffer.get() + next;
      const void* end = std::memchr(start, '\n', filled - next);
      const std::size_t length = end ? static_cast<const char*>(end) - start : filled - next;
      line.append(start, length);
      next += length;
      position += static_cast<off_t>(length);
      if (end) {
        ++next;
        ++position;
        complete = true;
        return true;
      }
    }
  }

 private:
  const FileIO::FileDescriptor& file;  // not owned
  const std::string& path;             // not owned; for messages
  std::unique_ptr<char[]> buffer;
  std::size_t next = 0, filled = 0;
  off_t readOffset = 0;  // of the next read
  off_t position = 0;    // of the next byte handed out
};

// The quoted key at the start of an event's text (after its comma), or empty
// when the text is no event of the layout.
std::string QuotedKey(const std::string& line, std::size_t from) {
  if (from >= line.size() || line[from] != '"') return {};
  std::size_t i = from + 1;
  while (i < line.size() && line[i] != '"') i += line[i] == '\\' ? 2 : 1;
  if (i + 1 >= line.size() || line[i + 1] != ':' || line.back() != '}') return {};
  return line.substr(from, i + 1 - from);
}

}  // namespace

PhoenixRunFile::PhoenixRunFile(std::string path) : _path(std::move(path)) {
  const EventViewer::FolderLock lock(EventViewer::FolderLock::FolderOf(_path));
  Load();
}

PhoenixRunFile::~PhoenixRunFile() = default;

void PhoenixRunFile::Load() {
  _file.reset();
  _entries.clear();
  _offsetOf.clear();
  _closing = 0;
  _liveBytes = 0;
  _file.reset(open(_path.c_str(), O_RDWR | O_CLOEXEC));
  struct stat info;
  if (!_file && errno == ENOENT) {
    Create();
  } else if (!_file) {
    Fail("cannot open");
  } else if (fstat(_file.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) {
    _file.reset();
    Create();
  }
  try {
    Scan();
    if (fstat(_file.get(), &info) != 0) Fail("cannot read");
    _size = info.st_size;
  } catch (...) {
    _file.reset();
    throw;
  }
}

void PhoenixRunFile::Follow() {
  struct stat onDisk, mine;
  if (stat(_path.c_str(), &onDisk) == 0 && fstat(_file.get(), &mine) == 0 && onDisk.st_dev == mine.st_dev &&
      onDisk.st_ino == mine.st_ino && mine.st_size == _size) {
    return;
  }
  Load();
}

void PhoenixRunFile::Create() {
  AtomicFile file(_path);
  file.Write(kEmptyFile);
  file.Commit();
  _file.reset(open(_path.c_str(), O_RDWR | O_CLOEXEC));
  if (!_file) Fail("cannot open");
}

void PhoenixRunFile::Scan() {
  struct stat info;
  if (fstat(_file.get(), &info) != 0) Fail("cannot read");
  if (!S_ISREG(info.st_mode)) Refuse("it is not a regular file");
  LineReader reader(_file, _path);
  std::string line;
  off_t offset = 0;
  bool complete = false;
  bool closed = false;
  off_t intact = 0;  // end of the last line that belongs to the layout
  bool cut = false;  // a line that does not: only the last one may be, cut short by an interruption
  std::vector<off_t> older;  // earlier copies of a key, left by an interrupted replacement
  if (!reader.Next(line, offset, complete) || line != "{") Refuse("its first line is not \"{\"");
  intact = offset + static_cast<off_t>(line.size()) + 1;
  while (reader.Next(line, offset, complete)) {
    if (closed) Refuse("it goes on after its closing \"}\"");
    if (cut) Refuse("a line in the middle is not an event of one line");
    if (line == "}") {
      closed = true;
      _closing = offset;
      continue;
    }
    const std::size_t text = line.find_first_not_of(' ');
    if (text != std::string::npos) {
      const bool comma = line[text] == ',';
      const std::string key = complete ? QuotedKey(line, text + (comma ? 1 : 0)) : std::string();
      if (key.empty()) {
        // What an Append writes first: a comma, or the quote of the first key.
        if (line[text] != ',' && line[text] != '"') Refuse("line " + line.substr(0, 40) + " is no event");
        cut = true;
        continue;
      }
      if (comma == _entries.empty()) Refuse("its commas are not those of one event a line");
      const off_t start = offset + static_cast<off_t>(text);
      const off_t end = offset + static_cast<off_t>(line.size()) + 1;
      const auto known = _offsetOf.find(key);
      if (known != _offsetOf.end()) older.push_back(known->second);
      _entries[start] = {end, comma, key};
      _offsetOf[key] = start;
      _liveBytes += end - start;
    }
    intact = offset + static_cast<off_t>(line.size()) + 1;
  }
  if (!closed) {
    // Cut short in an Append: keep the lines before the cut and close the object again.
    _repaired = true;
    _closing = intact;
    WriteAt(_closing, "}\n");
    if (ftruncate(_file.get(), _closing + 2) != 0) Fail("cannot repair");
  }
  // Last first: removing the first event moves the one after it, which is
  // then never one still to be removed.
  std::sort(older.rbegin(), older.rend());
  for (off_t offset : older) {
    _repaired = true;
    Remove(offset);
  }
}

void PhoenixRunFile::Append(const std::string& key, const std::string& value) {
  if (!_file) throw FormError("cannot append to " + _path + ": it is closed");
  if (value.empty() || value.find('\n') != std::string::npos) {
    throw FormError("cannot append " + key + " to " + _path + ": its value is not one line of JSON");
  }
  const std::string quoted = Json::valueToQuotedString(key.c_str());
  // Held from reading the file's state to the end of the append, so that no
  // other writer's line is written over or goes unseen.
  const EventViewer::FolderLock lock(EventViewer::FolderLock::FolderOf(_path));
  Follow();
  std::string line;
  line.reserve(value.size() + quoted.size() + 3);
  if (!_entries.empty()) line += ',';
  line += quoted;
  line += ':';
  line += value;
  line += '\n';
  WriteAt(_closing, line + "}\n");

  const off_t start = _closing;
  _closing += static_cast<off_t>(line.size());
  _size = _closing + 2;
  const auto known = _offsetOf.find(quoted);
  const bool replaces = known != _offsetOf.end();
  const off_t older = replaces ? known->second : 0;
  _entries[start] = {_closing, !_entries.empty(), quoted};
  _offsetOf[quoted] = start;
  _liveBytes += static_cast<off_t>(line.size());
  // Blanked only once the new line is in: an interruption between the two
  // writes leaves both copies, and the next opening keeps the newer.
  if (replaces) Remove(older);
}

void PhoenixRunFile::Remove(off_t offset) {
  const auto entry = _entries.find(offset);
  const auto next = std::next(entry);
  off_t end = entry->second.end - 1;  // the line end stays
  if (!entry->second.comma && next != _entries.end()) {
    // The first event goes: the next one loses its comma in the same write,
    // with the blanks between them.
    end = next->first + 1;
  }
  WriteAt(offset, std::string(static_cast<std::size_t>(end - offset), ' '));
  _liveBytes -= entry->second.end - offset;
  if (end > entry->second.end) {
    Entry first = next->second;
    first.comma = false;
    _offsetOf[first.key] = end;
    _liveBytes -= 1;
    _entries.erase(next);
    _entries[end] = first;
  }
  _entries.erase(entry);
}

void PhoenixRunFile::Close() {
  if (!_file) return;
  {
    // Compacted from the file as it is, other writers' events included.
    const EventViewer::FolderLock lock(EventViewer::FolderLock::FolderOf(_path));
    Follow();
    const off_t blanks = _closing - 2 - _liveBytes;  // between "{\n" and the closing brace
    if (blanks > 0 && blanks >= _liveBytes) Compact();
  }
  if (!_file.Close()) ThrowSystemError("cannot close", _path);
}

void PhoenixRunFile::Compact() {
  AtomicFile compacted(_path);
  compacted.Write("{\n", 2);
  std::unique_ptr<char[]> buffer(new char[kChunkSize]);
  for (const auto& [start, entry] : _entries) {
    for (off_t at = start; at < entry.end;) {
      const std::size_t want = static_cast<std::size_t>(std::min<off_t>(entry.end - at, kChunkSize));
      if (!FileIO::ReadAll(_file, buffer.get(), want, at)) Fail("cannot read");
      compacted.Write(buffer.get(), want);
      at += static_cast<off_t>(want);
    }
  }
  compacted.Write("}\n", 2);
  compacted.Commit();
}

void PhoenixRunFile::WriteAt(off_t offset, const std::string& bytes) {
  if (!FileIO::WriteAll(_file, bytes.data(), bytes.size(), offset)) Fail("cannot write");
}

void PhoenixRunFile::Fail(const std::string& what) const { ThrowSystemError(what, _path); }

void PhoenixRunFile::Refuse(const std::string& why) const {
  throw FormError(_path + " is not a Phoenix file of one event a line, so it is left as it is: " + why);
}

}  // namespace EventForms
