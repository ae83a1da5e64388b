#include "ev-export/forms/PhoenixForm.hh"

#include <algorithm>

#include "event-forms/FormError.hh"
#include "event-forms/PhoenixEvent.hh"
#include "ev-export/forms/SpillEvents.hh"

namespace EvExport {

const FormDescription PhoenixForm::kDescription = {
    "phoenix", "DROVEvents_<run>.json", "one Phoenix event-data file per run:\nDROVEvents_<run>.json",
    "one file per run in the Phoenix event-data format (below), one line per event"};

void PhoenixForm::Make(SpillMaking& spill) const {
  ForEachEvent(spill, "the Phoenix file", [&](const std::string& name, const EventViewer::DrawnEvent& event) {
    spill.texts.push_back({kDescription.name, name, EventForms::PhoenixEventKey(event.record),
                           EventForms::PhoenixEventText(event)});
  });
}

bool PhoenixForm::Publish(const EventPublishing& event, FormNotes& notes, Commits& /*commits*/) {
  const auto text = std::find_if(event.texts.begin(), event.texts.end(), [](const FormText* t) {
    return t->form == kDescription.name;
  });
  if (!event.event || text == event.texts.end()) return false;  // the worker said why
  const int run = event.event->run;
  OpenedOnce<EventForms::PhoenixRunFile>& opened = _files[run];
  const std::string name = RunFileName(run, ".json");
  if (opened.Open(_place.destPath + "/" + name) && opened.form()->Repaired()) {
    notes.notes.push_back(name + ": the unfinished or replaced events an interrupted run left are dropped");
  }
  EventForms::PhoenixRunFile* file = opened.form();
  if (!file) {
    notes.Fail(opened.error());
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

void PhoenixForm::Finish(FormNotes& notes, Commits& /*commits*/) {
  for (auto& [run, file] : _files) {
    if (!file.form()) continue;
    try {
      file.form()->Close();
    } catch (const EventForms::FormError& e) {
      notes.failures.push_back(e.what());
    }
  }
}

}  // namespace EvExport
