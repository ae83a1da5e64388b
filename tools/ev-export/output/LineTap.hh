#pragma once

#include <ostream>
#include <streambuf>
#include <string>

#include "ev-export/output/FullDiskWatch.hh"

namespace EvExport {

// Sits between a standard stream and its buffer for the length of a run:
// counts the lines that begin with a prefix and, when asked, drops them.
// Every other line goes through unchanged, a flushed partial line as soon as it
// can no longer turn out to match. Watching a full disk, a line that tells of
// a failure makes the watch look, and once the disk is full nothing more goes
// through: what code writes about every write that then fails is no news.
class LineTap : public std::streambuf {
 public:
  LineTap(std::ostream& stream, std::string prefix, bool drop);
  LineTap(const LineTap&) = delete;
  LineTap& operator=(const LineTap&) = delete;
  // Passes on what is pending and gives the stream its own buffer back.
  ~LineTap() override;

  // Attaches the tap again when code under it left the stream on another buffer.
  void Reattach();
  // Lines that begin with failure make watch check the disk (not owned; null: no more watching).
  void Watch(FullDiskWatch* watch, std::string failure);
  long count() const { return _count; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  void Put(char c);
  void EndLine();
  bool StartsWithPrefix() const;
  bool MayMatch() const;

  std::ostream& _stream;   // not owned
  std::streambuf* _target;  // not owned: the stream's own buffer
  const std::string _prefix;
  const bool _drop;
  std::string _line;      // the current line, held back until it is decided
  bool _passing = false;  // the current line is known not to match and partly passed on
  long _count = 0;        // matching lines seen
  FullDiskWatch* _watch = nullptr;  // not owned; none: every line not dropped goes through
  std::string _failure;             // the beginning of a line that tells of a failure
};

}  // namespace EvExport
