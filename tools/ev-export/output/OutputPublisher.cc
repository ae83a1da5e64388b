/*
 * Takes each spill's events through every chosen form, then closes the forms at the end of the
 * run. Publish may run once per spill, and _written carries the names across those calls to tell
 * new events from replaced ones. Finish comes last, since it finishes the forms before the shared
 * files are joined.
 */
#include "ev-export/output/OutputPublisher.hh"

#include <map>
#include <optional>
#include <utility>

#include "ev-export/output/EventFileName.hh"
#include "ev-export/output/RunFolder.hh"
#include "ev-export/output/SharedFileJoin.hh"
#include "event-forms/FormError.hh"

namespace EvExport {

OutputPublisher::OutputPublisher(std::string destPath, std::string destShown, const FormChoice& forms,
                                 const RunFolder& folder, std::function<bool()> stop)
    : _place{std::move(destPath), std::move(destShown), folder.path()}, _folder(folder), _stop(std::move(stop)) {
  // The shown name ends in exactly the slash it had or gains one; this must precede
  // MakeCommandRoles, which receives _place.
  if (_place.destShown.empty() || _place.destShown.back() != '/') _place.destShown += '/';
  _forms = MakeCommandRoles(forms, _place);
}

OutputPublisher::Published OutputPublisher::Publish(const std::vector<std::string>& eventFiles,
                                                    const std::string& stagingFolder, const std::string& formsFolder,
                                                    const std::vector<FormText>& texts) {
  Published published;
  // Points into the caller's texts, which stay in place for the whole call.
  std::map<std::string, std::vector<const FormText*>> textsOf;  // by event file name
  for (const FormText& text : texts) textsOf[text.event].push_back(&text);
  const std::vector<const FormText*> none;

  for (const auto& name : eventFiles) {
    const std::optional<EventFileName> event = EventFileName::Parse(name);
    const auto eventTexts = textsOf.find(name);
    const EventPublishing publishing{name, event, stagingFolder, formsFolder,
                                     eventTexts == textsOf.end() ? none : eventTexts->second};
    bool complete = true;
    for (const auto& form : _forms) {
      try {
        // The form is called before complete is tested, so one form's failure does not keep the
        // event from the forms after it.
        complete = form->Publish(publishing) && complete;
      } catch (const EventForms::FormError& e) {
        AddOnce(published.failures, e);
        complete = false;
      }
    }
    // An incomplete event is not entered in _written either, so a later complete publication
    // counts as new, not as a replacement.
    if (!complete) continue;
    published.events.push_back(name);
    // A file that replaces one of this run is one file in the folder: counted once.
    if (!_written.Add(name)) {
      published.replaced.push_back(name);
    } else {
      ++published.written;
    }
  }
  RunFolder::Remove(stagingFolder);
  RunFolder::Remove(formsFolder);
  return published;
}

OutputPublisher::Published OutputPublisher::Finish() {
  Published published;
  // The archives' failures before the Phoenix files', in the order the forms are finished.
  for (const auto& form : _forms) form->Finish(published.failures);
  // Runs after every form has finished, even when some reported failures.
  SharedFileJoin(_place.destPath, _place.destShown, _folder)
      .JoinWhenLast(JoinOf, _stop, published.notes, published.failures);
  return published;
}

}  // namespace EvExport
