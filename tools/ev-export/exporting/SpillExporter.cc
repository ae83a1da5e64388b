#include "ev-export/exporting/SpillExporter.hh"

#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace EvExport {

SpillExporter::SpillExporter(const std::string& datacards, const ExportOptions& options, const RunFolder& folder,
                             int exporter, LineTap& progress, LineTap& announcements)
    : _folder(folder),
      _progress(progress),
      _announcements(announcements),
      _disk(folder.path()),
      _inFolder(folder.WorkingFolder(exporter)) {
  _reducer.SetExportRun(&_run);
  VANT::ReduceCppEVExport::Narrowing narrowing;
  if (options.spills || options.runs) {
    narrowing.takes = [&options](int run, int spill) { return options.Chooses(run, spill); };
  }
  narrowing.mode = options.mode;
  narrowing.event = options.event;
  _reducer.Narrow(std::move(narrowing));
  try {
    _reducer.birth(datacards);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("the datacards were refused: ") + e.what());
  }
}

SpillOutcome SpillExporter::Export(long sequence, const std::string& text, std::unique_ptr<VANT::Data>* record) {
  SpillOutcome outcome;
  outcome.sequence = sequence;
  const long announcedBefore = _announcements.count();
  const long attemptedBefore = _progress.count();
  const std::string staging = _folder.SpillFolder(sequence);
  _disk.NextSpill();
  // Only while the reducer runs: what this process says of its own goes through.
  // The writer's messages begin with its name, on standard output; the merge's with "ERROR: ", on standard error.
  _progress.Watch(&_disk, "HepRepXMLWriter:");
  _announcements.Watch(&_disk, "ERROR: ");
  try {
    RunFolder::MakeFolder(staging);
    setenv("EV_DEST_DIR", staging.c_str(), 1);
    std::unique_ptr<VANT::Data> data = _documents.Read(text);
    if (data->GetSpill() != nullptr) outcome.spillNumber = data->GetSpill()->GetSpillNumber();
    // Handed out even when the export fails part-way: the files written so far are published.
    if (record) *record = std::move(data);
    _reducer.process(record ? record->get() : data.get());
  } catch (const std::exception& e) {
    outcome.failed = true;
    outcome.error = DescribeError(e);
  }
  // Code under the reducer may swap the streams' buffers and not restore them when it throws.
  _progress.Reattach();
  _announcements.Reattach();
  _progress.Watch(nullptr, "");
  _announcements.Watch(nullptr, "");
  outcome.attempted = _progress.count() - attemptedBefore;
  outcome.announced = _announcements.count() > announcedBefore;
  if (_disk.full()) {
    outcome.failed = true;
    outcome.error = ErrorText{"cannot write into the output folder: " + _disk.cause()};
  }
  return outcome;
}

}  // namespace EvExport
