#include "event-forms/PhoenixJoin.hh"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>

#include "event-forms/FormError.hh"
#include "event-forms/JoinedFile.hh"
#include "file-io/ReadAll.hh"

namespace EventForms {
namespace {

constexpr std::size_t kChunkSize = 1 << 20;

// Reads a file line by line, with each line's offset.
class LineReader {
 public:
  LineReader(const FileIO::FileDescriptor& file, const std::string& path)
      : _file(file), _path(path), _buffer(new char[kChunkSize]) {}

  // The next line without its line end; complete says whether one ended it.
  // False at the end of the file. Throws FormError when a read fails.
  bool Next(std::string& line, off_t& offset, bool& complete) {
    line.clear();
    offset = _position;
    for (;;) {
      if (_next == _filled) {
        const ssize_t got = FileIO::ReadSome(_file, _buffer.get(), kChunkSize, _readOffset);
        if (got < 0) ThrowSystemError("cannot read", _path);
        if (got == 0) {
          complete = false;
          return !line.empty();
        }
        _readOffset += got;
        _next = 0;
        _filled = static_cast<std::size_t>(got);
      }
      const char* start = _buffer.get() + _next;
      const void* end = std::memchr(start, '\n', _filled - _next);
      const std::size_t length = end ? static_cast<const char*>(end) - start : _filled - _next;
      line.append(start, length);
      _next += length;
      _position += static_cast<off_t>(length);
      if (end) {
        ++_next;
        ++_position;
        complete = true;
        return true;
      }
    }
  }

 private:
  const FileIO::FileDescriptor& _file;  // not owned
  const std::string& _path;             // not owned; for messages
  std::unique_ptr<char[]> _buffer;
  std::size_t _next = 0, _filled = 0;
  off_t _readOffset = 0;
  off_t _position = 0;
};

// The quoted key at the start of an event's text, or empty when the text is
// no event of one line.
std::string QuotedKey(const std::string& line, std::size_t from) {
  if (from >= line.size() || line[from] != '"') return {};
  std::size_t i = from + 1;
  while (i < line.size() && line[i] != '"') i += line[i] == '\\' ? 2 : 1;
  if (i + 1 >= line.size() || line[i + 1] != ':' || line.back() != '}') return {};
  return line.substr(from, i + 1 - from);
}

struct Source {
  std::string path;
  FileIO::FileDescriptor file;
};

// Where an event's text ("key":value) lies.
struct Event {
  const Source* source;  // not owned
  off_t offset;
  std::size_t length;
};

[[noreturn]] void Refuse(const std::string& path, const std::string& why) {
  throw FormError(path + " is not a Phoenix file of one event a line, so it is left as it is: " + why);
}

using Events = std::map<std::string, Event>;  // by quoted key

// The events of a run's Phoenix file, as this and older writers left it.
// Returns whether it was cut short in an event. With inOrder, says there whether every event follows
// the one before by PhoenixKeyOrder (no key twice).
bool ScanShared(const Source& source, Events& events, bool* inOrder) {
  LineReader reader(source.file, source.path);
  std::string line;
  off_t offset = 0;
  bool complete = false, closed = false, cut = false, any = false;
  std::string last;                                        // the key before
  if (!reader.Next(line, offset, complete)) return false;  // empty: none
  if (line != "{") Refuse(source.path, "its first line is not \"{\"");
  while (reader.Next(line, offset, complete)) {
    if (closed) Refuse(source.path, "it goes on after its closing \"}\"");
    if (cut) Refuse(source.path, "a line in the middle is not an event of one line");
    if (line == "}") {
      closed = true;
      continue;
    }
    const std::size_t text = line.find_first_not_of(' ');
    if (text == std::string::npos) continue;  // an older writer's blanks
    const bool comma = line[text] == ',';
    const std::size_t from = text + (comma ? 1 : 0);
    const std::string key = complete ? QuotedKey(line, from) : std::string();
    if (key.empty()) {
      // What an interrupted append of an older writer leaves: a comma, or the quote of a key.
      if (line[text] != ',' && line[text] != '"') Refuse(source.path, "line " + line.substr(0, 40) + " is no event");
      cut = true;
      continue;
    }
    if (comma != any) Refuse(source.path, "its commas are not those of one event a line");
    if (inOrder && any && !PhoenixKeyOrder(last, key)) *inOrder = false;
    any = true;
    last = key;
    events[key] = {&source, offset + static_cast<off_t>(from), line.size() - from};
  }
  return !closed;
}

using KeyNumbers = std::tuple<bool, int, int, int>;

KeyNumbers NumbersOf(const std::string& quoted) {
  int run = 0, spill = 0, event = 0, length = 0;
  if (std::sscanf(quoted.c_str(), "\"run %d spill %d event %d\"%n", &run, &spill, &event, &length) == 3 &&
      static_cast<std::size_t>(length) == quoted.size()) {
    return {false, run, spill, event};
  }
  return {true, 0, 0, 0};  // no key of ours: after the events, by its text
}

}  // namespace

bool PhoenixKeyOrder(const std::string& first, const std::string& second) {
  const KeyNumbers a = NumbersOf(first), b = NumbersOf(second);
  return a != b ? a < b : first < second;
}

PhoenixJoinNotes JoinPhoenixFiles(const std::string& shared, const std::vector<std::string>& parts,
                                  const std::string& output) {
  std::vector<Source> sources;
  sources.reserve(parts.size() + 1);
  PhoenixJoinNotes notes;
  Events events;
  FileIO::FileDescriptor sharedFile(open(shared.c_str(), O_RDONLY | O_CLOEXEC));
  if (!sharedFile && errno != ENOENT) ThrowSystemError("cannot open", shared);
  if (sharedFile) {
    struct stat info;
    if (fstat(sharedFile.get(), &info) != 0) ThrowSystemError("cannot read", shared);
    if (!S_ISREG(info.st_mode)) Refuse(shared, "it is not a regular file");
    sources.push_back({shared, std::move(sharedFile)});
    notes.repaired = ScanShared(sources.back(), events, nullptr);
  }
  bool sorted = sources.empty() && parts.size() == 1;
  for (const std::string& part : parts) {
    FileIO::FileDescriptor file(open(part.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) ThrowSystemError("cannot open", part);
    sources.push_back({part, std::move(file)});
    // A share cut short (by a failed write) is read as far as it goes, and joined by copying.
    if (ScanShared(sources.back(), events, &sorted)) sorted = false;
  }
  // One share, in order, into no file: it is the joined file as it stands, and is linked, not copied.
  if (sorted && JoinedFile::LinkInstead(parts.front(), output)) return notes;
  std::vector<std::pair<std::string, Event>> ordered(events.begin(), events.end());
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto& a, const auto& b) { return PhoenixKeyOrder(a.first, b.first); });
  JoinedFile joined(output, shared);
  joined.Write("{\n", 2);
  bool first = true;
  for (const auto& [key, event] : ordered) {
    if (!first) joined.Write(",", 1);
    first = false;
    joined.Copy(event.source->file, event.source->path, static_cast<std::uint64_t>(event.offset), event.length);
    joined.Write("\n", 1);
  }
  joined.Write("}\n", 2);
  joined.Close();
  return notes;
}

}  // namespace EventForms
