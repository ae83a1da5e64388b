#include "ev-export/output/OutputPublisher.hh"

#include <algorithm>
#include <system_error>
#include <utility>

#include "ev-export/output/EventFileName.hh"
#include "ev-export/output/RunFolder.hh"
#include "ev-export/output/SharedFileJoin.hh"

namespace EvExport {

OutputPublisher::OutputPublisher(std::string destPath, std::string destShown, const FormChoice& forms,
                                 const RunFolder& folder, std::function<bool()> stop)
    : _place{std::move(destPath), std::move(destShown), folder.path()}, _folder(folder), _stop(std::move(stop)) {
  if (_place.destShown.empty() || _place.destShown.back() != '/') _place.destShown += '/';
  _forms = MakeForms(forms, _place);
  // Those that write at a commit last: whether the event counts then depends on the others.
  std::stable_partition(_forms.begin(), _forms.end(), [](const auto& form) { return !form->WritesAtCommit(); });
  _writesAtCommit = std::any_of(_forms.begin(), _forms.end(), [](const auto& form) { return form->WritesAtCommit(); });
}

OutputPublisher::Published OutputPublisher::Publish(long spill, const std::string& stagingFolder,
                                                    const std::string& formsFolder,
                                                    const std::vector<FormText>& texts) {
  Published published;
  std::error_code ec;
  const std::vector<std::string> names = ListInExportOrder(stagingFolder, ec);
  if (ec) published.failures.push_back("cannot list the files the spill wrote: " + ec.message());
  std::map<std::string, std::vector<const FormText*>> textsOf;  // by event file name
  for (const FormText& text : texts) textsOf[text.event].push_back(&text);
  const std::vector<const FormText*> none;

  FormNotes notes;
  Commits commits;
  for (const auto& name : names) {
    const std::optional<EventFileName> event = EventFileName::Parse(name);
    const auto eventTexts = textsOf.find(name);
    EventPublishing publishing{spill,         name,        event,
                               stagingFolder, formsFolder, eventTexts == textsOf.end() ? none : eventTexts->second};
    bool complete = true;
    for (const auto& form : _forms) {
      publishing.counted = complete;
      complete = form->Publish(publishing, notes, commits) && complete;
    }
    if (!complete) continue;
    published.events.push_back(name);
    // A file that replaces one of this run is one file in the folder: counted once.
    if (!_written.Add(name)) {
      published.replaced.push_back(name);
    } else if (!_writesAtCommit) {
      ++published.written;
    }
  }
  published.notes = std::move(notes.notes);
  for (std::string& failure : notes.failures) published.failures.push_back(std::move(failure));
  published.waiting = Waiting(spill);
  RunFolder::Remove(stagingFolder);
  if (published.waiting) {
    _keptForms[spill] = formsFolder;
  } else {
    RunFolder::Remove(formsFolder);
  }
  Absorb(commits, published);
  return published;
}

OutputPublisher::Published OutputPublisher::Finish() {
  Published published;
  FormNotes notes;
  Commits commits;
  for (const auto& form : _forms) {
    form->Finish(notes, commits);
    // The archives' failures before the Phoenix files', in the order the forms are finished.
    for (std::string& failure : commits.failures) published.failures.push_back(std::move(failure));
    commits.failures.clear();
    for (std::string& failure : notes.failures) published.failures.push_back(std::move(failure));
    notes.failures.clear();
  }
  Absorb(commits, published);
  SharedFileJoin(_place.destPath, _place.destShown, _folder)
      .JoinWhenLast(JoinOf, _stop, published.notes, published.failures);
  return published;
}

bool OutputPublisher::Waiting(long spill) const {
  return std::any_of(_forms.begin(), _forms.end(), [spill](const auto& form) { return form->Waiting(spill); });
}

void OutputPublisher::Absorb(Commits& commits, Published& published) {
  published.written += commits.written;
  for (std::string& failure : commits.failures) published.failures.push_back(std::move(failure));
  published.lost = commits.lost;
  // Looked at only once a spill is published in full: a commit may write its
  // first entries before the rest are queued.
  for (auto kept = _keptForms.begin(); kept != _keptForms.end();) {
    if (Waiting(kept->first)) {
      ++kept;
      continue;
    }
    if (std::find(commits.lost.begin(), commits.lost.end(), kept->first) == commits.lost.end()) {
      published.settled.push_back(kept->first);
    }
    RunFolder::Remove(kept->second);
    kept = _keptForms.erase(kept);
  }
}

}  // namespace EvExport
