#include "ev-export/exporting/SpillFormMaker.hh"

#include <system_error>
#include <utility>

#include "ev-export/output/EventFileName.hh"
#include "ev-export/output/RunFolder.hh"
#include "event-forms/FormError.hh"

namespace EvExport {

void SpillFormMaker::Make(const std::string& stagingFolder, const std::string& formsFolder, const SpillDrawing& drawing,
                          SpillOutcome& outcome) const {
  std::error_code ec;
  const std::vector<std::string> names = ListInExportOrder(stagingFolder, ec);
  if (names.empty()) return;  // nothing written, or the listing fails again when the files are published
  try {
    RunFolder::MakeFolder(formsFolder);
  } catch (const EventForms::FormError& e) {
    outcome.formFailures.push_back(e);
    return;
  }
  SpillMaking spill(stagingFolder, formsFolder, names, drawing);
  for (const auto& role : _roles) role->Make(spill);
  outcome.formFailures.insert(outcome.formFailures.end(), spill.failures().begin(), spill.failures().end());
  outcome.formTexts = std::move(spill.texts);
}

}  // namespace EvExport
