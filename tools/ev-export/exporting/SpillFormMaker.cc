#include "ev-export/exporting/SpillFormMaker.hh"

#include <algorithm>
#include <system_error>

#include "ev-export/output/EventFileName.hh"
#include "ev-export/output/RunFolder.hh"
#include "event-forms/FormError.hh"

namespace EvExport {

SpillFormMaker::SpillFormMaker(const FormChoice& forms) : _forms(MakeForms(forms, FormPlace{})) {
  _forms.erase(
      std::remove_if(_forms.begin(), _forms.end(), [](const auto& form) { return !form->MakesBesideExport(); }),
      _forms.end());
}

void SpillFormMaker::Prepare(const EventViewer::EVExportSettings& settings) {
  if (_prepared) return;
  _prepared = true;
  for (const auto& form : _forms) form->Prepare(settings);
}

void SpillFormMaker::Make(const std::string& stagingFolder, const std::string& formsFolder, const SpillDrawing& drawing,
                          SpillOutcome& outcome) const {
  std::error_code ec;
  std::vector<std::string> names = ListInExportOrder(stagingFolder, ec);
  if (names.empty()) return;  // nothing written, or the listing fails again when the files are published
  try {
    RunFolder::MakeFolder(formsFolder);
  } catch (const std::exception& e) {
    outcome.formFailures.emplace_back(e.what(), EventForms::ErrorNumberOf(e));
    return;
  }
  SpillMaking spill(stagingFolder, formsFolder, std::move(names), &drawing);
  for (const auto& form : _forms) form->Make(spill);
  outcome.formFailures.insert(outcome.formFailures.end(), spill.failures().begin(), spill.failures().end());
  outcome.formTexts = std::move(spill.texts);
}

}  // namespace EvExport
