#pragma once

#include <optional>
#include <string>
#include <utility>

#include "ev-export/exporting/SpillExporter.hh"
#include "ev-export/exporting/SpillFormMaker.hh"
#include "ev-export/exporting/SpillRunner.hh"
#include "ev-export/forms/FormTable.hh"
#include "ev-export/output/LineTap.hh"
#include "ev-export/output/RunFolder.hh"

namespace EvExport {

// Exports each spill as it is handed over, in this process, and makes its
// other forms right after, on the same thread: the run of one core, with no
// second process or thread to pay for. What the export writes goes straight
// to the standard streams.
class InProcessRunner : public SpillRunner {
 public:
  // Neither options nor folder is owned.
  InProcessRunner(const std::string& datacards, const ExportOptions& options, const RunFolder& folder,
                  EventViewer::EVExportSettings settings, LineTap& standardOutput, LineTap& standardError)
      : _folder(folder), _exporter(datacards, options, folder, 0, settings, standardOutput, standardError) {
    if (NeedsWorkerStage(options.forms)) _forms.emplace(options.forms, settings);
  }

  bool CanTake() const override { return !_outcome; }
  void Take(long sequence, const std::string& text) override {
    if (!_forms) {
      _outcome = _exporter.Export(sequence, text);
      return;
    }
    SpillDrawing drawing;
    _outcome = _exporter.Export(sequence, text, &drawing);
    _forms->MakeInRunFolder(_folder, drawing, *_outcome);
  }
  long Holds() const override { return 1; }
  bool Next(SpillOutcome& outcome, bool /*interruptible*/, int /*input*/) override {
    if (!_outcome) return false;
    outcome = std::move(*_outcome);
    _outcome.reset();
    return true;
  }

 private:
  const RunFolder& _folder;  // not owned
  SpillExporter _exporter;
  std::optional<SpillFormMaker> _forms;  // with forms beside the plain files
  std::optional<SpillOutcome> _outcome;  // of the spill just exported, until taken
};

}  // namespace EvExport
