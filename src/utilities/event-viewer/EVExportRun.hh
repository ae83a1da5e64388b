#pragma once

#include <memory>
#include <string>

#include "event-viewer/FileStamp.hh"
#include "Geometry/DrovModule.hh"

namespace EventViewer {

// What the exports of one run keep from one event to the next, for a caller
// that writes many events in a working folder of its own: each event's data
// is written into memory rather than into the data file, and the module tree
// and the detector geometry are read once and read again only when their
// file changes. The files written are those of an export without it.
class EVExportRun {
 public:
  EVExportRun() = default;
  EVExportRun(const EVExportRun&) = delete;
  EVExportRun& operator=(const EVExportRun&) = delete;

  // The module tree of the file at path, built anew when the file's stamp
  // differs from the one it was built from (the files it includes are read
  // with it, but not watched). Throws what DrovModule's constructor throws; a
  // tree that fails to build is not kept.
  std::shared_ptr<const DrovModule> ModuleTree(const std::string& path);

  // Where a geometry file stands for the merge.
  enum class Geometry { read, cannotOpen, cannotRead };
  // The lines of the geometry file at path that the merge keeps, each ending
  // in a newline, read anew when the file's stamp changed. On cannotRead,
  // error holds the errno of the failed read.
  Geometry GeometryHead(const std::string& path, const std::string*& head, int& error);
  // The stamp of the geometry file last read.
  const FileStamp& GeometryStamp() const { return geometry.stamp; }

  // The text the writer fills with an event's document; reused, so that its
  // memory is taken once per run.
  std::string& DataText() { return data; }
  // The buffer an output file is written through, at least size bytes.
  char* OutputBuffer(size_t size);

  // Asked before each event of a spill: once it answers true, the spill's
  // remaining events are left out (a caller that must stop within seconds,
  // whatever the spill's size, abandons the spill). Not owned; may be null.
  void StopWhen(bool (*stop)()) { stopWhen = stop; }
  // Whether the spill being read is to stop here; then Stopped() stays true
  // until ClearStopped.
  bool StopsHere() {
    stopped = stopped || (stopWhen != nullptr && stopWhen());
    return stopped;
  }
  bool Stopped() const { return stopped; }
  void ClearStopped() { stopped = false; }

 private:
  struct Tree {
    std::string path;
    FileStamp stamp;
    std::shared_ptr<const DrovModule> root;
  };
  struct GeometryText {
    std::string path;
    FileStamp stamp;
    bool held = false;
    std::string head;
  };

  Tree tree;
  GeometryText geometry;
  std::string data;
  std::unique_ptr<char[]> output;
  size_t outputSize = 0;
  bool (*stopWhen)() = nullptr;
  bool stopped = false;
};

}  // namespace EventViewer
