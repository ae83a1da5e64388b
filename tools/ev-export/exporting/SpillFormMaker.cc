#include "SpillFormMaker.hh"

#include <system_error>
#include <utility>

#include "EVExporter.hh"
#include "EVHepRepExporter.hh"
#include "EventFileName.hh"
#include "FormError.hh"
#include "FormsFolder.hh"
#include "GzipCopy.hh"
#include "OutputCapture.hh"
#include "PhoenixEvent.hh"
#include "RunFolder.hh"

namespace EvExport {

void SpillFormMaker::ReadModuleTree() {
  if (_treeRead || !_forms.phoenix) return;
  _treeRead = true;
  const OutputCapture dropped;
  try {
    _tree = EventViewer::EVHepRepExporter::ReadModuleTree();
    _helices = std::make_unique<EventViewer::HelixSampler>(*_tree);
  } catch (const std::exception& e) {
    _treeError = e.what();
  }
}

std::vector<std::string> SpillFormMaker::Make(const std::string& stagingFolder, const std::string& formsFolder,
                                              VANT::Data* record) const {
  std::error_code ec;
  const std::vector<std::string> names = ListInExportOrder(stagingFolder, ec);
  if (names.empty()) return {};  // nothing written, or the listing fails again when the files are published
  std::vector<std::string> failures;
  try {
    RunFolder::MakeFolder(formsFolder);
  } catch (const std::exception& e) {
    return {e.what()};
  }
  if (_forms.gzipCopies()) {
    for (const std::string& name : names) {
      try {
        EventForms::WriteGzipCopy(stagingFolder + "/" + name, GzipCopyPath(formsFolder, name));
      } catch (const EventForms::FormError& e) {
        failures.push_back(e.what());
      }
    }
  }
  if (_forms.phoenix) {
    std::vector<std::string> more = MakePhoenixTexts(names, formsFolder, record);
    failures.insert(failures.end(), more.begin(), more.end());
  }
  return failures;
}

std::vector<std::string> SpillFormMaker::MakePhoenixTexts(const std::vector<std::string>& names,
                                                          const std::string& formsFolder, VANT::Data* record) const {
  if (!_helices) return {"the Phoenix events are not written: the module tree cannot be read: " + _treeError};
  VANT::Spill* spill = record ? record->GetSpill() : nullptr;
  const VANT::ReconEventPArray* events = spill ? spill->GetReconEvents() : nullptr;
  std::vector<std::string> failures;
  std::vector<std::pair<std::string, PhoenixText>> texts;
  EventViewer::EVExporter reader(spill);
  EventForms::PhoenixEventWriter writer;
  for (const std::string& name : names) {
    const std::optional<EventFileName> file = EventFileName::Parse(name);
    // Read again only where the record has the event the file was written of, so the reader has nothing to say.
    if (!file || !events || static_cast<std::size_t>(file->event) >= events->size() ||
        (*events)[file->event] == nullptr || file->run != spill->GetRunNumber() ||
        file->spill != spill->GetSpillNumber()) {
      failures.push_back(name + " is no event of the spill's record, so it is not in the Phoenix file");
      continue;
    }
    reader.ReadOneEvent(file->event, "no_exp", 0, 0);
    const EventViewer::EVEvent& event = reader.GetEvent();
    texts.push_back(
        {name, {EventForms::PhoenixEventKey(event), writer.Text(EventForms::PhoenixEventValue(event, *_helices))}});
  }
  try {
    WritePhoenixTexts(formsFolder, texts);
  } catch (const EventForms::FormError& e) {
    failures.push_back(e.what());
  }
  return failures;
}

}  // namespace EvExport
