#include "ev-export/exporting/SpillFormMaker.hh"

#include <utility>

#include "ev-export/output/RunFolder.hh"
#include "event-forms/FormError.hh"

namespace EvExport {

void SpillFormMaker::Make(const std::string& stagingFolder, const std::string& formsFolder, const SpillDrawing& drawing,
                          SpillOutcome& outcome) const {
  if (outcome.eventFiles.empty()) return;  // nothing written
  try {
    RunFolder::MakeFolder(formsFolder);
  } catch (const EventForms::FormError& e) {
    outcome.formFailures.push_back(e);
    return;
  }
  SpillMaking spill(stagingFolder, formsFolder, outcome.eventFiles, drawing);
  for (const auto& role : _roles) role->Make(spill);
  outcome.formFailures.insert(outcome.formFailures.end(), spill.failures().begin(), spill.failures().end());
  outcome.formTexts = std::move(spill.texts);
}

}  // namespace EvExport
