#include "ev-export/forms/PhoenixForm.hh"

#include <algorithm>

#include "ev-export/forms/SharedFileCheck.hh"
#include "ev-export/forms/SpillEvents.hh"
#include "ev-export/output/SharedFileJoin.hh"
#include "event-forms/FormError.hh"
#include "event-forms/PhoenixEvent.hh"
#include "event-forms/PhoenixJoin.hh"

namespace EvExport {

const FormDescription PhoenixForm::kDescription = {
    "phoenix", "DROVEvents_<run>.json", "one Phoenix event-data file per run:\nDROVEvents_<run>.json",
    "one file per run in the Phoenix event-data format (below), one line per event"};

void PhoenixForm::Make(SpillMaking& spill) const {
  ForEachEvent(spill, "the Phoenix file", [&](const std::string& name, const EventViewer::DrawnEvent& event) {
    spill.texts.push_back(
        {kDescription.name, name, EventForms::PhoenixEventKey(event.record), EventForms::PhoenixEventText(event)});
  });
}

bool PhoenixForm::Publish(const EventPublishing& event, FormNotes& notes) {
  const auto text = std::find_if(event.texts.begin(), event.texts.end(),
                                 [](const FormText* t) { return t->form == kDescription.name; });
  if (!event.event || text == event.texts.end()) return false;  // the worker said why
  const int run = event.event->run;
  OpenedOnce<EventForms::PhoenixPart>& share = _shares[run];
  if (!share.tried()) {
    const std::string name = RunFileName(run, ".json");
    // A file of other content where the file goes is left as it is, and no share is written for it.
    const std::string refusal =
        SharedFileRefusal(_place.destPath + "/" + name, {"{\n"}, "a Phoenix file of one event a line");
    if (refusal.empty()) {
      share.Open(_place.runFolder + "/" + name);
    } else {
      share.Refuse(refusal);
    }
  }
  EventForms::PhoenixPart* file = share.form();
  if (!file) {
    notes.Fail(share.error());
    return false;
  }
  try {
    file->Append((*text)->key, (*text)->text);
    return true;
  } catch (const EventForms::FormError& e) {
    notes.Fail(e.what());
    return false;
  }
}

void PhoenixForm::Finish(FormNotes& notes) {
  for (auto& [run, share] : _shares) {
    if (!share.form()) continue;
    try {
      share.form()->Close();
      SharedFileJoin::Publish(_place.destPath, _place.runFolder, share.form()->path(), RunFileName(run, ".json"));
    } catch (const std::exception& e) {
      notes.failures.push_back(e.what());
    }
  }
}

void PhoenixForm::Join(const std::string& shared, const std::vector<std::string>& parts, const std::string& output) {
  EventForms::JoinPhoenixFiles(shared, parts, output);
}

}  // namespace EvExport
