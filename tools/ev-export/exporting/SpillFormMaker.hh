#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ev-export/exporting/SpillOutcome.hh"
#include "ev-export/forms/FormTable.hh"
#include "ev-export/forms/SpillEvents.hh"
#include "event-viewer/EVExportSettings.hh"

namespace EvExport {

// The worker's side of the run's forms: makes what each chosen form needs of a
// spill's event files (OutputForm::Make) into the spill's forms folder and its
// outcome, so that the command only moves and appends what it is handed, and
// this work is done beside the exports.
class SpillFormMaker {
 public:
  explicit SpillFormMaker(const FormChoice& forms);
  SpillFormMaker(const SpillFormMaker&) = delete;
  SpillFormMaker& operator=(const SpillFormMaker&) = delete;

  // Whether any chosen form makes something beside the export.
  bool MakesAnything() const { return !_forms.empty(); }

  // Has every form read what it needs of the run, once, from the settings
  // the exports read, before the first spill is made.
  void Prepare(const EventViewer::EVExportSettings& settings);

  // Makes the forms of the event files in stagingFolder into formsFolder, of
  // the events as the export drew them. Puts into the outcome one message for
  // each thing that could not be made, and the texts the forms made. Safe on
  // another thread than the exports once Prepare has run.
  void Make(const std::string& stagingFolder, const std::string& formsFolder, const SpillDrawing& drawing,
            SpillOutcome& outcome) const;

 private:
  std::vector<std::unique_ptr<OutputForm>> _forms;  // those that make something beside the export
  bool _prepared = false;
};

}  // namespace EvExport
