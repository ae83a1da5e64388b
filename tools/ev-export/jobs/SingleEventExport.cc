#include "ev-export/jobs/SingleEventExport.hh"

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "DataStructure/Data.hh"
#include "event-viewer/EVExporter.hh"
#include "event-viewer/EVHepRepExporter.hh"
#include "event-viewer/FileStamp.hh"
#include "ev-export/command/ErrorText.hh"
#include "ev-export/output/FolderChange.hh"
#include "ev-export/command/Interruption.hh"
#include "ev-export/output/RunFolder.hh"
#include "ev-export/input/SpillDocumentReader.hh"
#include "ev-export/input/SpillSchema.hh"
#include "ev-export/input/SpillInputs.hh"
#include "ReduceCppEVExport/ReduceCppEVExport.hh"

namespace EvExport {
namespace {

// The file's stamp, none when it does not exist: enough to tell that it was written between two looks.
std::optional<EventViewer::FileStamp> Look(const std::string& path) {
  EventViewer::FileStamp stamp;
  if (!EventViewer::FileStamp::Of(path, stamp)) return std::nullopt;
  return stamp;
}

bool Changed(const std::optional<EventViewer::FileStamp>& before, const std::optional<EventViewer::FileStamp>& after) {
  return after && (!before || *before != *after);
}

}  // namespace

SingleEventExport::SingleEventExport(const ExportOptions& options, const RunEnvironment& environment,
                                     LineTap& progress)
    : _options(options), _environment(environment), _progress(progress) {}

int SingleEventExport::Run(RunSummary& summary) {
  const int spillNumber = *_options.spill;
  const int eventIndex = *_options.event;

  std::unique_ptr<VANT::Data> found;
  // Read as a whole run reads its lines, so that a line fails here as it would there.
  SpillDocumentReader documents(InstalledSpillSchema());
  ReadSpillInputs(_environment.inputs(), std::nullopt, summary,
                  [&](const SpillLines& lines, const std::string& text, long number) {
    try {
      auto data = documents.Read(text);
      const VANT::Spill* spill = data->GetSpill();
      // Run markers may share the number but carry no events to read.
      if (spill != nullptr && spill->GetSpillNumber() == spillNumber && spill->GetReconEvents() != nullptr &&
          _options.Chooses(spill->GetRunNumber(), spillNumber)) {
        found = std::move(data);
      }
    } catch (const std::exception& e) {
      std::cerr << DescribeError(e).At(lines.name(), number) << std::endl;
      ++summary.spillsFailed;
    }
    return !found;
  });
  // Every line read is counted once: failed, exported (the event's spill,
  // when its file is written) or skipped.
  enum class Taken { skipped, exported, failed };
  const auto settle = [&](Taken spill) {
    if (spill == Taken::failed) ++summary.spillsFailed;
    if (spill == Taken::exported) {
      summary.spillsExported = 1;
      summary.eventsWritten = 1;
    }
    summary.spillsSkipped = summary.spillsRead - summary.spillsFailed - summary.spillsExported;
  };
  if (!found) {
    if (!Interruption::Requested()) {
      std::cerr << "ev-export: no spill numbered " << spillNumber << " with reconstructed events "
                << (_options.runs ? "in the runs --runs chooses" : "in the input") << std::endl;
    }
    settle(Taken::skipped);
    return 1;
  }

  VANT::Spill* spill = found->GetSpill();
  const VANT::ReconEventPArray& events = *spill->GetReconEvents();
  if (eventIndex >= static_cast<int>(events.size()) || events[eventIndex] == nullptr) {
    std::cerr << "ev-export: " << VANT::NoSuchEvent(spillNumber, events, eventIndex) << std::endl;
    settle(Taken::failed);
    return 1;
  }
  const std::string path = EventViewer::EVHepRepExporter::ComposeOutputPath(
      _environment.destPath().c_str(), spill->GetRunNumber(), spillNumber, eventIndex);
  const std::optional<EventViewer::FileStamp> before = Look(path);
  const long attemptedBefore = _progress.count();
  int result = 0;
  try {
    // The exporter's data.heprep goes to a folder of this run's own.
    const RunFolder folder(_environment.destPath());
    for (const StaleRunFolder& stale : RemoveStaleRunFolders(_environment.destPath())) {
      std::cerr << "ev-export: " << stale.Told(_environment.dest()) << std::endl;
    }
    const FolderChange inFolder(folder.WorkingFolder(0));
    EventViewer::EVExporter reader(spill);
    result = reader.ReadOneEvent(eventIndex, "exp", _options.mode, _options.view ? 1 : 0);
  } catch (const std::exception& e) {
    std::cerr << "ev-export: spill " << spillNumber << ", event " << eventIndex << ": " << DescribeError(e).message
              << std::endl;
    _progress.Reattach();
    settle(Taken::failed);
    return 1;
  }
  _progress.Reattach();
  if (result == 0) {  // the reader said why
    settle(Taken::failed);
    return 1;
  }

  const bool attempted = _progress.count() > attemptedBefore;
  if (!attempted) {
    const int mask = result == 1 ? 0 : result;
    std::cerr << "ev-export: event " << eventIndex << " of spill " << spillNumber << " has detector mask " << mask
              << ", which mode " << _options.mode << " does not export" << std::endl;
    settle(Taken::skipped);
    return summary.allWentThrough() ? 0 : 1;
  }
  if (!Changed(before, Look(path))) {
    std::cerr << "ev-export: event " << eventIndex << " of spill " << spillNumber << " was not written to " << path
              << std::endl;
    settle(Taken::failed);
    return 1;
  }
  settle(Taken::exported);
  return summary.allWentThrough() ? 0 : 1;
}

}  // namespace EvExport
