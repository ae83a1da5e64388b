#include "event-viewer/EVExportRun.hh"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "event-viewer/MergeFilters.hh"
#include "event-viewer/ProgressLines.hh"

namespace EventViewer {

namespace {

constexpr size_t kReadChunk = 1 << 16;

struct MemoryFile {
  std::FILE* file = nullptr;
  char* text = nullptr;  // owned once the stream is closed: freed here
  size_t size = 0;
  MemoryFile() : file(open_memstream(&text, &size)) {}
  ~MemoryFile() {
    if (file) std::fclose(file);
    std::free(text);
  }
};

}  // namespace

void EVExportRun::SpillSelected(int spillNumber) {
  if (settings.progressLines) WriteSpillLine(std::cerr, spillNumber);
  if (observer) observer->SpillSelected(spillNumber);
}

void EVExportRun::EventStarted(const EVEvent& record) {
  if (settings.progressLines) WriteEventLine(std::cout, record.spillNumber, record.eventNumber);
  if (observer) observer->EventStarted(record);
}

void EVExportRun::EventFinished(const DrawnEvent& event, const ExportReport& report) {
  if (observer) observer->EventFinished(event, report);
}

std::shared_ptr<const DrovModule> EVExportRun::ModuleTree(const std::string& path) {
  FileStamp before;
  const bool stamped = FileStamp::Of(path, before);
  if (stamped && tree.root && tree.path == path && tree.stamp == before) return tree.root;
  std::shared_ptr<const DrovModule> root = std::make_shared<const DrovModule>(path);
  // A file that changed while it was read is read again next time.
  FileStamp after;
  if (stamped && FileStamp::Of(path, after) && after == before) {
    tree = Tree{path, before, root};
  } else {
    tree = Tree{};
  }
  return root;
}

EVExportRun::Geometry EVExportRun::GeometryHead(const std::string& path, const std::string*& head, int& error) {
  head = nullptr;
  FileStamp before;
  const bool stamped = FileStamp::Of(path, before);
  if (stamped && geometry.held && geometry.path == path && geometry.stamp == before) {
    head = &geometry.head;
    return Geometry::read;
  }
  geometry.held = false;
  merge::File in(std::fopen(path.c_str(), "rb"));
  if (!in) {
    error = errno;
    return Geometry::cannotOpen;
  }
  // The stamp is the file's that is read, not the one the path named a
  // moment before: the merge tells the geometry from its output by it.
  FileStamp opened;
  if (!FileStamp::OfOpenFile(fileno(in.get()), opened)) {
    error = errno;
    return Geometry::cannotRead;
  }
  MemoryFile kept;
  if (kept.file == nullptr) {
    error = errno;
    return Geometry::cannotRead;
  }
  // The merge's own rule, once per run instead of once per event.
  merge::GeometryLineFilter lines(kept.file);
  std::unique_ptr<char[]> buffer(new char[kReadChunk]);
  const merge::Copy copy = merge::Pump(in.get(), lines, buffer.get(), kReadChunk, error);
  if (copy != merge::Copy::done || std::fclose(kept.file) != 0) {
    if (copy == merge::Copy::done) error = errno;
    kept.file = nullptr;
    return Geometry::cannotRead;
  }
  kept.file = nullptr;
  geometry.head.assign(kept.text, kept.size);
  geometry.path = path;
  FileStamp after;
  geometry.held = stamped && opened == before && FileStamp::Of(path, after) && after == before;
  geometry.stamp = opened;
  head = &geometry.head;
  return Geometry::read;
}

}  // namespace EventViewer
