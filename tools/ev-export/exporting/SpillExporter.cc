#include "ev-export/exporting/SpillExporter.hh"

#include <stdexcept>
#include <utility>

#include "ev-export/command/Interruption.hh"
#include "event-forms/FormError.hh"

namespace EvExport {

SpillExporter::SpillExporter(const std::string& datacards, const ExportOptions& options, const RunFolder& folder,
                             int exporter, EventViewer::EVExportSettings settings, LineTap& standardOutput,
                             LineTap& standardError)
    : _folder(folder),
      _standardOutput(standardOutput),
      _standardError(standardError),
      _disk(folder.path()),
      _run(std::move(settings), this),
      _inFolder(folder.WorkingFolder(exporter)) {
  _reducer.SetExportRun(&_run);
  VANT::ReduceCppEVExport::Narrowing narrowing;
  if (options.spills || options.runs) {
    narrowing.takes = [&options](int run, int spill) { return options.Chooses(run, spill); };
  }
  narrowing.mode = options.mode;
  narrowing.event = options.event;
  _reducer.Narrow(std::move(narrowing));
  // A termination request abandons the spill in hand between two events, whatever its size.
  _run.StopWhen(Interruption::Abandoning);
  try {
    _reducer.birth(datacards);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("the datacards were refused: ") + e.what());
  }
}

SpillOutcome SpillExporter::Export(long sequence, const std::string& text, SpillDrawing* drawing) {
  SpillOutcome outcome;
  outcome.sequence = sequence;
  const std::string staging = _folder.SpillFolder(sequence);
  _disk.NextSpill();
  _run.ClearStopped();
  _spill = &outcome;
  _drawing = drawing;
  if (_drawing) *_drawing = SpillDrawing{};
  // Only while the reducer runs: what this process says of its own goes through.
  _standardOutput.Watch(&_disk);
  _standardError.Watch(&_disk);
  try {
    RunFolder::MakeFolder(staging);
    _run.SetDestination(staging);
    std::unique_ptr<VANT::Data> data = _documents.Read(text);
    if (data->GetSpill() != nullptr) outcome.spillNumber = data->GetSpill()->GetSpillNumber();
    _reducer.process(data.get());
  } catch (const std::exception& e) {
    outcome.failed = true;
    outcome.error = DescribeError(e);
  }
  // Code under the reducer may swap the streams' buffers and not restore them when it throws.
  _standardOutput.Reattach();
  _standardError.Reattach();
  _standardOutput.Watch(nullptr);
  _standardError.Watch(nullptr);
  if (_drawing) _drawing->geometry = DeflatedGeometry();
  _spill = nullptr;
  _drawing = nullptr;
  if (_run.Stopped()) {
    // Part of a spill is no spill: none of its files is kept, and the next run exports it whole.
    outcome.failed = true;
    outcome.filesKept = false;
    outcome.error = ErrorText{
        "abandoned: the run was asked to terminate before this spill was finished; "
        "its files are not kept"};
  } else if (_disk.full()) {
    outcome.failed = true;
    outcome.error = ErrorText{"cannot write into the output folder: " + _disk.cause(), 0, 0, _disk.error()};
  }
  return outcome;
}

std::shared_ptr<const EventForms::DeflatedPrefix> SpillExporter::DeflatedGeometry() {
  const std::string* head = _run.LastGeometryHead();
  if (head == nullptr || head->empty()) return nullptr;
  if (_geometry && _geometry->text() == *head) return _geometry;
  try {
    _geometry = std::make_shared<const EventForms::DeflatedPrefix>(*head);
  } catch (const EventForms::FormError&) {
    _geometry = nullptr;  // every copy compresses its whole file instead
  }
  return _geometry;
}

void SpillExporter::SpillSelected(int /*spillNumber*/) { _spill->announced = true; }

void SpillExporter::EventStarted(const EventViewer::EVEvent& /*record*/) { ++_spill->attempted; }

void SpillExporter::EventFinished(const EventViewer::DrawnEvent& event, const EventViewer::ExportReport& report) {
  if (!report.written) {
    _disk.Check(report.error);
    return;
  }
  _spill->eventFiles.push_back(report.fileName);
  if (_drawing) _drawing->events.push_back(event);  // moved, not copied again, as the list grows
}

}  // namespace EvExport
