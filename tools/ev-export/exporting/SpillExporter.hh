#pragma once

#include <memory>
#include <string>

#include "DataStructure/Data.hh"
#include "event-viewer/EVExportRun.hh"
#include "ev-export/command/ExportOptions.hh"
#include "ev-export/output/FolderChange.hh"
#include "ev-export/output/LineTap.hh"
#include "ReduceCppEVExport/ReduceCppEVExport.hh"
#include "ev-export/output/RunFolder.hh"
#include "ev-export/input/SpillDocumentReader.hh"
#include "ev-export/input/SpillSchema.hh"
#include "ev-export/exporting/SpillOutcome.hh"

namespace EvExport {

// The lines the reader writes for every event it exports, and the reducer for
// every spill it selects: counted to tell what an export did.
inline constexpr char kProgressPrefix[] = "EVExporter: processing spill ";
inline constexpr char kAnnouncementPrefix[] = "Exporting spill no: ";

// Drives one reducer as the framework does (birth with the datacards, process
// for every spill, death at the end), in a working folder of its own, with
// every spill's files written into a staging folder of the spill's own.
class SpillExporter {
 public:
  // Makes the exporter's working folder in folder and moves into it; progress
  // and announcements tap the reader's per-event lines and the reducer's
  // "Exporting spill no:" lines (neither is owned). Of the spills the step
  // selects, exports those and the events that options choose (--spills,
  // --runs, --event, --mode); options must outlive the exporter. Throws
  // std::runtime_error when the folder cannot be entered or the datacards are refused.
  SpillExporter(const std::string& datacards, const ExportOptions& options, const RunFolder& folder, int exporter,
                LineTap& progress, LineTap& announcements);
  SpillExporter(const SpillExporter&) = delete;
  SpillExporter& operator=(const SpillExporter&) = delete;
  // Ends the run of the reducer and goes back to the folder it started in.
  ~SpillExporter() { _reducer.death(); }

  // Exports the spill document text into the spill's staging folder. When
  // record is given, it receives the spill's record, which the other forms are
  // made of (null when the document is no record). Once the output folder's
  // disk is found full, what the export writes is dropped and the spill fails.
  SpillOutcome Export(long sequence, const std::string& text, std::unique_ptr<VANT::Data>* record = nullptr);

 private:
  const RunFolder& _folder;
  LineTap& _progress;
  LineTap& _announcements;
  FullDiskWatch _disk;  // looked at when the writer or the merge tells of a failure
  // Each event's file written at once, the module tree and geometry read once: declared before the reducer that uses it.
  EventViewer::EVExportRun _run;
  SpillDocumentReader _documents{InstalledSpillSchema()};  // its faults point to the schema of a spill line
  VANT::ReduceCppEVExport _reducer;
  FolderChange _inFolder;  // into the exporter's own working folder, for the life of the exporter
};

}  // namespace EvExport
