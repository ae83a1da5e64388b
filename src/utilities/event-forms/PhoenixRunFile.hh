#pragma once

#include <sys/types.h>

#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>

#include "file-io/FileDescriptor.hh"

namespace EventForms {

// The Phoenix event-data file of one run, such as DROVEvents_<run>.json,
// written as the run goes: only the keys of its events are held in memory, so
// a run of any length fits.
//
// Layout: "{", one line per event ("key":value, each line after the first
// starting with a comma), "}". Append writes the new line over the closing
// brace together with a new closing brace, in one write, so the file is valid
// JSON after every Append. The values are given as text, one line each, as
// PhoenixEventText writes them, so they may be made elsewhere.
//
// An existing file of this layout is continued: an event appended under a key
// the file holds replaces it (the old line is overwritten with blanks, which
// Close removes once they make up half the file); all other events are kept.
// A process killed in the middle of an Append leaves the file cut short in the
// new line; opening it again drops that line, restores the closing brace and
// says so (Repaired). A file of any other content is refused and left as it is.
//
// Writers in other processes may share the file: opening, each Append and
// Close hold an exclusive lock on the file's folder (FolderLock), and read the
// file again first when another writer has changed it since, so every writer
// appends after the others' events and replaces theirs by key.
class PhoenixRunFile {
 public:
  // Opens the file at path, or creates it holding no event. Throws FormError.
  explicit PhoenixRunFile(std::string path);
  PhoenixRunFile(const PhoenixRunFile&) = delete;
  PhoenixRunFile& operator=(const PhoenixRunFile&) = delete;
  // Closes the file as it stands (valid, with any blanks left).
  ~PhoenixRunFile();

  // Adds the event under key, replacing an event of that key; value is the
  // event's JSON text on one line. Throws FormError; the file then holds what
  // it held before the call, unless the write itself failed part-way (a full
  // disk), which the next opening repairs.
  void Append(const std::string& key, const std::string& value);
  // Removes the blanks when they make up half the file or more (rewriting it
  // under a temporary name, renamed over it), and closes it. Throws FormError;
  // the file on disk stays valid.
  void Close();

  std::size_t Events() const { return _entries.size(); }
  // Whether opening had to drop the unfinished line of an interrupted Append
  // or an older copy of an event left by one.
  bool Repaired() const { return _repaired; }

 private:
  struct Entry {
    off_t end;        // just past the line end
    bool comma;       // the line starts with the comma that separates it from the line before
    std::string key;  // as written: quoted and escaped
  };

  // Opens the file (creating it when missing) and reads its events afresh.
  void Load();
  // Loads the file again unless it is the one this writer left, as it left it.
  void Follow();
  void Create();
  void Scan();
  // Blanks the entry whose text starts at offset, keeping the layout's rule
  // that the first event has no comma.
  void Remove(off_t offset);
  void Compact();
  void WriteAt(off_t offset, const std::string& bytes);
  [[noreturn]] void Fail(const std::string& what) const;
  [[noreturn]] void Refuse(const std::string& why) const;

  std::string _path;
  FileIO::FileDescriptor _file;                 // none once closed
  std::map<off_t, Entry> _entries;              // live events, by the offset where their text starts
  std::unordered_map<std::string, off_t> _offsetOf;  // quoted key -> offset in _entries
  off_t _closing = 0;                           // offset of the closing brace
  off_t _size = 0;                              // of the file as this writer last left it
  off_t _liveBytes = 0;                         // bytes of the live events' lines
  bool _repaired = false;
};

}  // namespace EventForms
