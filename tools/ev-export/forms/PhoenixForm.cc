/*
 * Carries each event from a worker to the command as Phoenix text, then into the share of its
 * run's file. Make and Publish meet only through the form name: Make stores it in each FormText
 * and Publish searches for it, so both must use kDescription.name.
 */
#include "ev-export/forms/PhoenixForm.hh"

#include <algorithm>

#include "ev-export/forms/SpillEvents.hh"
#include "event-forms/PhoenixEvent.hh"
#include "event-forms/PhoenixJoin.hh"

namespace EvExport {

const FormDescription PhoenixForm::kDescription = {
    "phoenix", "DROVEvents_<run>.json", "one Phoenix event-data file per run:\nDROVEvents_<run>.json",
    "one file per run in the Phoenix event-data format (below), one line per event"};

// Both bytes of the start must match, the brace and the newline after it, so a JSON file that goes
// on behind its brace on the same line is refused.
const SharedFileRules PhoenixForm::kSharedFile = {
    ".json", {"{\n"}, "a Phoenix file of one event a line", PhoenixForm::Join};

void PhoenixForm::Worker::Make(SpillMaking& spill) const {
  ForEachEvent(spill, "the Phoenix file", [&](const std::string& name, const EventViewer::DrawnEvent& event) {
    spill.texts.push_back(
        {kDescription.name, name, EventForms::PhoenixEventKey(event.record), EventForms::PhoenixEventText(event)});
  });
}

bool PhoenixForm::Command::Publish(const EventPublishing& event) {
  const auto text = std::find_if(event.texts.begin(), event.texts.end(),
                                 [](const FormText* t) { return t->form == kDescription.name; });
  // Testing event.event here is what allows the dereference below.
  if (!event.event || text == event.texts.end()) return false;  // the worker said why
  _shares.Of(event.event->run).Append((*text)->key, (*text)->text);
  return true;
}

void PhoenixForm::Join(const std::string& shared, const std::vector<std::string>& parts, const std::string& output) {
  EventForms::JoinPhoenixFiles(shared, parts, output);
}

}  // namespace EvExport
