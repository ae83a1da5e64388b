/*
 * Runs every worker role of the chosen forms over one spill and gathers what they made, and what
 * failed, into the spill's outcome. Make does the work; MakeInRunFolder finds the spill's folders
 * from its sequence number and turns exceptions into a recorded failure.
 */
#include "ev-export/exporting/SpillFormMaker.hh"

#include <exception>
#include <string>
#include <utility>

#include "ev-export/output/RunFolder.hh"
#include "event-forms/FormError.hh"

namespace EvExport {

void SpillFormMaker::Make(const std::string& stagingFolder, const std::string& formsFolder, const SpillDrawing& drawing,
                          SpillOutcome& outcome) const {
  // Returns before the forms folder is created, leaving the outcome as it was.
  if (outcome.eventFiles.empty()) return;  // nothing written
  try {
    RunFolder::MakeFolder(formsFolder);
  } catch (const EventForms::FormError& e) {
    outcome.formFailures.push_back(e);
    return;
  }
  // All roles share this one object, so their failures and texts collect in it and reach the
  // outcome only after the last role has run.
  SpillMaking spill(stagingFolder, formsFolder, outcome.eventFiles, drawing);
  for (const auto& role : _roles) role->Make(spill);
  outcome.formFailures.insert(outcome.formFailures.end(), spill.failures().begin(), spill.failures().end());
  outcome.formTexts = std::move(spill.texts);
}

void SpillFormMaker::MakeInRunFolder(const RunFolder& folder, const SpillDrawing& drawing,
                                     SpillOutcome& outcome) const {
  const long sequence = outcome.sequence;
  try {
    Make(folder.SpillFolder(sequence), folder.FormsFolder(sequence), drawing, outcome);
  } catch (const std::exception& e) {
    // FormStage calls this on its own thread, where an escaping exception would end the whole
    // process.
    outcome.formFailures.emplace_back(std::string("the other forms of the spill cannot be made: ") + e.what(),
                                      EventForms::ErrorNumberOf(e));
  }
}

}  // namespace EvExport
