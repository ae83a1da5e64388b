#pragma once

#include <ostream>
#include <streambuf>

#include "ev-export/output/FullDiskWatch.hh"

namespace EvExport {

// Sits between a standard stream and its buffer for the length of a run and
// passes everything on unchanged, until the disk it watches is full: from then
// on nothing goes through, as what code writes about every write that then
// fails is no news. The run stops with its own line instead.
class LineTap : public std::streambuf {
 public:
  explicit LineTap(std::ostream& stream);
  LineTap(const LineTap&) = delete;
  LineTap& operator=(const LineTap&) = delete;
  // Gives the stream its own buffer back.
  ~LineTap() override;

  // Attaches the tap again when code under it left the stream on another buffer.
  void Reattach();
  // Closes the tap once watch finds the disk full (not owned; null: no more watching).
  void Watch(const FullDiskWatch* watch) { _watch = watch; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool Closed() const { return _watch && _watch->full(); }

  std::ostream& _stream;                  // not owned
  std::streambuf* _target;                // not owned: the stream's own buffer
  const FullDiskWatch* _watch = nullptr;  // not owned; none: everything goes through
};

}  // namespace EvExport
