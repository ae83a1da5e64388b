/*
 * Exports one event of one spill within this process. Run reads spill lines until one has the
 * wanted number, reconstructed events and a chosen run, then has the spill reader export the event
 * while a OneEvent observer notes how far it got. The reader's result and the observer's two flags
 * together decide the message, the counts and the exit status. Once the input is read, each way
 * out passes through settle, which makes the counts add up to the lines read.
 */
#include "ev-export/jobs/SingleEventExport.hh"

#include <iostream>
#include <memory>
#include <string>

#include "DataStructure/Data.hh"
#include "ReduceCppEVExport/ReduceCppEVExport.hh"
#include "ev-export/command/ErrorText.hh"
#include "ev-export/command/Interruption.hh"
#include "ev-export/input/SpillDocumentReader.hh"
#include "ev-export/input/SpillInputs.hh"
#include "ev-export/input/SpillSchema.hh"
#include "ev-export/output/FolderChange.hh"
#include "ev-export/output/RunFolder.hh"
#include "event-viewer/EVExportObserver.hh"
#include "event-viewer/EVExportRun.hh"
#include "event-viewer/EVExporter.hh"
#include "event-viewer/EVHepRepExporter.hh"

namespace EvExport {
namespace {

// What the export of the one event did, as it tells it.
class OneEvent : public EventViewer::EVExportObserver {
 public:
  bool started = false;  // the reader handed the event to the exporter: the mode let it through
  bool written = false;  // its file is complete

 private:
  void SpillSelected(int /*spillNumber*/) override {}
  void EventStarted(const EventViewer::EVEvent& /*record*/) override { started = true; }
  void EventFinished(const EventViewer::DrawnEvent& /*event*/, const EventViewer::ExportReport& report) override {
    written = report.written;
  }
};

}  // namespace

SingleEventExport::SingleEventExport(const ExportOptions& options, const RunEnvironment& environment,
                                     LineTap& standardOutput)
    : _options(options), _environment(environment), _standardOutput(standardOutput) {}

int SingleEventExport::Run(RunSummary& summary) {
  // Both options must hold a value by now, as neither dereference checks.
  const int spillNumber = *_options.spill;
  const int eventIndex = *_options.event;

  // Owns the whole document of the matching spill; spill and events further down point into it, so
  // it has to outlive the export.
  std::unique_ptr<VANT::Data> found;
  // Read as a whole run reads its lines, so that a line fails here as it would there.
  SpillDocumentReader documents(InstalledSpillSchema());
  // No shard is passed, so the search is not limited to one shard's lines. The callback returns
  // false once found is set, so the first match wins.
  ReadSpillInputs(_environment.inputs(), std::nullopt, summary,
                  [&](const SpillLines& lines, const std::string& text, long number) {
                    try {
                      auto data = documents.Read(text);
                      const VANT::Spill* spill = data->GetSpill();
                      // Run markers may share the number but carry no events to read.
                      if (spill != nullptr && spill->GetSpillNumber() == spillNumber &&
                          spill->GetReconEvents() != nullptr && _options.Chooses(spill->GetRunNumber(), spillNumber)) {
                        found = std::move(data);
                      }
                    } catch (const std::exception& e) {
                      std::cerr << DescribeError(e).At(lines.name(), number) << std::endl;
                      // The search goes on after a bad line, but the failure counted here still
                      // keeps the exit status from being 0.
                      ++summary.spillsFailed;
                    }
                    return !found;
                  });
  // Every line read is counted once: failed, exported (the event's spill,
  // when its file is written) or skipped.
  enum class Taken { skipped, exported, failed };
  // To be called once, after reading. Unreadable lines are in spillsFailed already, so a failure
  // is added to them, and skipped is what remains: 10 lines read, 1 unreadable and 1 exported
  // leave 8 skipped.
  const auto settle = [&](Taken spill) {
    if (spill == Taken::failed) ++summary.spillsFailed;
    if (spill == Taken::exported) {
      summary.spillsExported = 1;
      summary.eventsWritten = 1;
    }
    summary.spillsSkipped = summary.spillsRead - summary.spillsFailed - summary.spillsExported;
  };
  if (!found) {
    // A search cut short by an interruption cannot tell that the spill is missing, so nothing is
    // said then; the status is 1 either way.
    if (!Interruption::Requested()) {
      std::cerr << "ev-export: no spill numbered " << spillNumber << " with reconstructed events "
                << (_options.runs ? "in the runs --runs chooses" : "in the input") << std::endl;
    }
    settle(Taken::skipped);
    return 1;
  }

  VANT::Spill* spill = found->GetSpill();
  const VANT::ReconEventPArray& events = *spill->GetReconEvents();
  // The size is compared first, so that an entry past the end is not looked at. A null entry
  // counts as no such event.
  if (eventIndex >= static_cast<int>(events.size()) || events[eventIndex] == nullptr) {
    std::cerr << "ev-export: " << VANT::NoSuchEvent(spillNumber, events, eventIndex) << std::endl;
    settle(Taken::failed);
    return 1;
  }
  // Used only to name the file in the message about an event that was not written.
  const std::string path = EventViewer::EVHepRepExporter::ComposeOutputPath(
      _environment.destPath().c_str(), spill->GetRunNumber(), spillNumber, eventIndex);
  // Declared outside the try block and before run, which is given its address, so that its flags
  // can still be read after the export.
  OneEvent told;
  EventViewer::EVExportRun run(_environment.ExportSettings(_options), &told);
  int result = 0;
  try {
    // The exporter's data.heprep goes to a folder of this run's own.
    const RunFolder folder(_environment.destPath());
    for (const StaleRunFolder& stale : RemoveStaleRunFolders(_environment.destPath())) {
      std::cerr << "ev-export: " << stale.Told(_environment.dest()) << std::endl;
    }
    // Declared after folder and before reader: on leaving the block, by an exception too, the
    // reader goes first, then this, and the run's folder last.
    const FolderChange inFolder(folder.WorkingFolder(0));
    EventViewer::EVExporter reader(spill, &run);
    result = reader.ReadOneEvent(eventIndex, "exp", _options.mode, _options.view ? 1 : 0);
  } catch (const std::exception& e) {
    std::cerr << "ev-export: spill " << spillNumber << ", event " << eventIndex << ": " << DescribeError(e).message
              << std::endl;
    // Needed on this way out as well as after the block: the viewer's start may have left
    // std::cout on another buffer, and the summary is still to be printed there.
    _standardOutput.Reattach();
    settle(Taken::failed);
    return 1;
  }
  _standardOutput.Reattach();
  if (result == 0) {  // the reader said why
    settle(Taken::failed);
    return 1;
  }

  // Tested before told.written, because an event the mode holds back is not a failure: its spill
  // counts as skipped and the status can still be 0.
  if (!told.started) {
    // 0 is taken as failure above, so the reader's 1 stands for an empty mask and is shown as 0;
    // other results are shown as they are.
    const int mask = result == 1 ? 0 : result;
    std::cerr << "ev-export: event " << eventIndex << " of spill " << spillNumber << " has detector mask " << mask
              << ", which mode " << _options.mode << " does not export" << std::endl;
    settle(Taken::skipped);
    return summary.allWentThrough() ? 0 : 1;
  }
  // The export began, but either no finish was told or the report said the file was not written.
  if (!told.written) {
    std::cerr << "ev-export: event " << eventIndex << " of spill " << spillNumber << " was not written to " << path
              << std::endl;
    settle(Taken::failed);
    return 1;
  }
  settle(Taken::exported);
  return summary.allWentThrough() ? 0 : 1;
}

}  // namespace EvExport
