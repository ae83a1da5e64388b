#pragma once

#include <string>

#include "event-viewer/DrawnEvent.hh"

namespace EventViewer {

// What became of one event's output file.
struct ExportReport {
  const std::string& fileName;  // DROVEvent_<run>_<spill>_<event>.heprep, in the run's destination
  bool written;                 // the file is complete
  int error;                    // when not written: the errno of the call that failed, 0 when none did
};

// Told by the exports of a run what they do, as they do it, so that the caller
// learns it from the calls and not from the lines written for a person. Each
// call comes before the messages that tell of the same thing are written.
class EVExportObserver {
 public:
  virtual ~EVExportObserver() = default;

  // The reducer selected the spill for export.
  virtual void SpillSelected(int spillNumber) = 0;
  // The reader hands the event to an exporter.
  virtual void EventStarted(const EVEvent& record) = 0;
  // The export of the event ended; event is valid for the length of the call.
  virtual void EventFinished(const DrawnEvent& event, const ExportReport& report) = 0;
};

}  // namespace EventViewer
