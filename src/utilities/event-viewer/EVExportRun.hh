#pragma once

#include <memory>
#include <string>
#include <utility>

#include "Geometry/DrovModule.hh"
#include "event-viewer/EVExportObserver.hh"
#include "event-viewer/EVExportSettings.hh"
#include "event-viewer/FileStamp.hh"
#include "event-viewer/GrowingText.hh"

namespace EventViewer {

// What the exports of one run keep from one event to the next, for a caller
// that writes many events in a working folder of its own: each event's data
// is written into memory rather than into the data file, and the module tree
// and the detector geometry are read once and read again only when their
// file changes. The files written are those of an export without it.
// The caller hands its settings over, in place of the environment, and may
// be told of every spill and event through an observer.
class EVExportRun {
 public:
  // observer is not owned; none: nobody is told.
  explicit EVExportRun(EVExportSettings settings, EVExportObserver* observer = nullptr)
      : settings(std::move(settings)), observer(observer) {}
  EVExportRun(const EVExportRun&) = delete;
  EVExportRun& operator=(const EVExportRun&) = delete;

  const EVExportSettings& Settings() const { return settings; }
  // The folder the next exports write into.
  void SetDestination(std::string folder) { settings.destination = std::move(folder); }

  // The reducer selected the spill: its line, when progress lines are on, and the observer's call.
  void SpillSelected(int spillNumber);
  // The reader hands the event over: likewise.
  void EventStarted(const EVEvent& record);
  // Tells the observer how the event's export ended.
  void EventFinished(const DrawnEvent& event, const ExportReport& report);

  // The module tree of the file at path, built anew when the file's stamp
  // differs from the one it was built from (the files it includes are read
  // with it, but not watched). Throws what DrovModule's constructor throws; a
  // tree that fails to build is not kept.
  std::shared_ptr<const DrovModule> ModuleTree(const std::string& path);

  // Where a geometry file stands for the merge.
  enum class Geometry { read, cannotOpen, cannotRead };
  // The lines of the geometry file at path that the merge keeps, each ending
  // in a newline, read anew when the file's stamp changed. Otherwise error
  // holds the errno of the failed open or read.
  Geometry GeometryHead(const std::string& path, const std::string*& head, int& error);
  // The stamp of the geometry file last read, taken from the file as it was open.
  const FileStamp& GeometryStamp() const { return geometry.stamp; }
  // The lines of the geometry file last read; none before the first.
  const std::string* LastGeometryHead() const { return geometry.path.empty() ? nullptr : &geometry.head; }

  // The text the writer fills with an event's document; reused, so that its
  // memory is taken once per run.
  GrowingText& DataText() { return data; }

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

  EVExportSettings settings;
  EVExportObserver* observer;  // not owned; may be null
  Tree tree;
  GeometryText geometry;
  GrowingText data;
  bool (*stopWhen)() = nullptr;
  bool stopped = false;
};

}  // namespace EventViewer
