#pragma once

#include <memory>
#include <string>

#include "DataStructure/Data.hh"
#include "ReduceCppEVExport/ReduceCppEVExport.hh"
#include "ev-export/command/ExportOptions.hh"
#include "ev-export/exporting/SpillOutcome.hh"
#include "ev-export/forms/SpillEvents.hh"
#include "ev-export/input/SpillDocumentReader.hh"
#include "ev-export/input/SpillSchema.hh"
#include "ev-export/output/FolderChange.hh"
#include "ev-export/output/FullDiskWatch.hh"
#include "ev-export/output/LineTap.hh"
#include "ev-export/output/RunFolder.hh"
#include "event-viewer/EVExportObserver.hh"
#include "event-viewer/EVExportRun.hh"
#include "event-viewer/EVExportSettings.hh"

namespace EvExport {

// Drives one reducer as the framework does (birth with the datacards, process
// for every spill, death at the end), in a working folder of its own, with
// every spill's files written into a staging folder of the spill's own. The
// exports tell it of every spill and event (EVExportObserver), which is all
// it learns of what they did.
class SpillExporter : private EventViewer::EVExportObserver {
 public:
  // Makes the exporter's working folder in folder and moves into it; the
  // exports write and read as settings say, into each spill's staging folder.
  // The taps (not owned) are closed once the output folder's disk is found
  // full. Of the spills the step selects, exports those and the events that
  // options choose (--spills, --runs, --event, --mode); options must outlive
  // the exporter. Throws std::runtime_error when the folder cannot be entered
  // or the datacards are refused.
  SpillExporter(const std::string& datacards, const ExportOptions& options, const RunFolder& folder, int exporter,
                EventViewer::EVExportSettings settings, LineTap& standardOutput, LineTap& standardError);
  SpillExporter(const SpillExporter&) = delete;
  SpillExporter& operator=(const SpillExporter&) = delete;
  // Ends the run of the reducer and goes back to the folder it started in.
  ~SpillExporter() override { _reducer.death(); }

  // Exports the spill document text into the spill's staging folder; the
  // outcome names the event files written. When drawing is given, it receives
  // their events as the export drew them, which the other forms are made of.
  // Once the output folder's disk is found full, what the export writes is
  // dropped and the spill fails.
  SpillOutcome Export(long sequence, const std::string& text, SpillDrawing* drawing = nullptr);

 private:
  void SpillSelected(int spillNumber) override;
  void EventStarted(const EventViewer::EVEvent& record) override;
  void EventFinished(const EventViewer::DrawnEvent& event, const EventViewer::ExportReport& report) override;
  // The geometry the run's files begin with, deflated anew only when it changed.
  std::shared_ptr<const EventForms::DeflatedPrefix> DeflatedGeometry();

  const RunFolder& _folder;
  LineTap& _standardOutput;
  LineTap& _standardError;
  FullDiskWatch _disk;  // looked at when an event's file is not written
  // Each event's file written at once, the module tree and geometry read once: declared before the reducer that uses
  // it.
  EventViewer::EVExportRun _run;
  SpillDocumentReader _documents{InstalledSpillSchema()};  // its faults point to the schema of a spill line
  VANT::ReduceCppEVExport _reducer;
  FolderChange _inFolder;  // into the exporter's own working folder, for the life of the exporter
  // Of the spill being exported:
  SpillOutcome* _spill = nullptr;                               // its outcome; not owned
  SpillDrawing* _drawing = nullptr;                             // where its events go, when they are kept; not owned
  std::shared_ptr<const EventForms::DeflatedPrefix> _geometry;  // of the last spill
};

}  // namespace EvExport
