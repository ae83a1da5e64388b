#pragma once

#include <optional>
#include <string>
#include <utility>

#include "ev-export/exporting/SpillExporter.hh"
#include "ev-export/exporting/SpillRunner.hh"
#include "ev-export/output/LineTap.hh"
#include "ev-export/output/RunFolder.hh"

namespace EvExport {

// Exports each spill as it is handed over, in this process; what the export
// writes goes straight to the standard streams.
class InProcessRunner : public SpillRunner {
 public:
  InProcessRunner(const std::string& datacards, const ExportOptions& options, const RunFolder& folder,
                  EventViewer::EVExportSettings settings, LineTap& standardOutput, LineTap& standardError)
      : _exporter(datacards, options, folder, 0, std::move(settings), standardOutput, standardError) {}

  bool CanTake() const override { return !_outcome; }
  void Take(long sequence, const std::string& text) override { _outcome = _exporter.Export(sequence, text); }
  long Holds() const override { return 1; }
  bool Next(SpillOutcome& outcome, bool /*interruptible*/, int /*input*/) override {
    if (!_outcome) return false;
    outcome = std::move(*_outcome);
    _outcome.reset();
    return true;
  }

 private:
  SpillExporter _exporter;
  std::optional<SpillOutcome> _outcome;  // of the spill just exported, until taken
};

}  // namespace EvExport
