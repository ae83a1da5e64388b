#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ev-export/exporting/SpillOutcome.hh"
#include "ev-export/forms/FormTable.hh"
#include "ev-export/forms/SpillEvents.hh"
#include "ev-export/forms/WorkerRole.hh"
#include "ev-export/output/RunFolder.hh"
#include "event-viewer/EVExportSettings.hh"

namespace EvExport {

// The worker's side of the run's forms: makes what each chosen form needs of a
// spill's event files (WorkerRole::Make) into the spill's forms folder and its
// outcome, so that the command only moves and appends what it is handed, and
// this work is done beside the exports.
class SpillFormMaker {
 public:
  // The worker's parts of the chosen forms, made of the settings the exports read.
  SpillFormMaker(const FormChoice& forms, const EventViewer::EVExportSettings& settings)
      : _roles(MakeWorkerRoles(forms, settings)) {}
  SpillFormMaker(const SpillFormMaker&) = delete;
  SpillFormMaker& operator=(const SpillFormMaker&) = delete;

  // Makes the forms of the event files the outcome names, in stagingFolder,
  // into formsFolder, of the events as the export drew them. Puts into the
  // outcome one failure for each thing that could not be made, and the texts
  // the forms made. Safe on another thread than the exports.
  void Make(const std::string& stagingFolder, const std::string& formsFolder, const SpillDrawing& drawing,
            SpillOutcome& outcome) const;
  // Make, in the folders of the outcome's spill in folder; what keeps every
  // form from being made is one failure in the outcome, never an exception.
  void MakeInRunFolder(const RunFolder& folder, const SpillDrawing& drawing, SpillOutcome& outcome) const;

 private:
  std::vector<std::unique_ptr<WorkerRole>> _roles;
};

}  // namespace EvExport
