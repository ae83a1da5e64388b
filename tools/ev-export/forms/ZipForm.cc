#include "ev-export/forms/ZipForm.hh"

#include "event-forms/FormError.hh"
#include "ev-export/forms/GzipCopies.hh"

namespace EvExport {

const FormDescription ZipForm::kDescription = {
    "heprep.zip", "DROVEvents_<run>.heprep.zip",
    "one archive per run holding its files by\nspill and event number, each entry dated\nSOURCE_DATE_EPOCH (else 1980-01-01):\nDROVEvents_<run>.heprep.zip",
    "one archive per run: each event's file under its plain name, deflated, by spill and event number, every entry "
    "dated `SOURCE_DATE_EPOCH` (else 1980-01-01), so the same events make the same archive byte for byte"};

void ZipForm::Make(SpillMaking& spill) const { MakeGzipCopies(spill); }

ZipForm::Archive& ZipForm::Of(int run) {
  Archive& archive = _archives[run];
  // In export order whatever order the commits of this run, its shards and re-runs came in.
  // Committed on a thread of its own, so that the command hands out spills meanwhile.
  archive.file.Open(_place.destPath + "/" + RunFileName(run, ".heprep.zip"), InExportOrder,
                    EventForms::HepRepArchive::Commits::inBackground);
  return archive;
}

bool ZipForm::Publish(const EventPublishing& event, FormNotes& notes, Commits& commits) {
  if (!HasGzipCopy(event)) return false;
  if (!event.event) {
    notes.Fail(event.name + " is no event file name, so it goes into no run's archive");
    return false;
  }
  Archive& archive = Of(event.event->run);
  EventForms::HepRepArchive* file = archive.file.form();
  if (!file) {
    notes.Fail(archive.file.error());
    return false;
  }
  try {
    const std::vector<std::string> written = file->Add(event.name, GzipCopyPath(event.formsFolder, event.name));
    archive.waiting.push_back({event.spill, event.counted});
    ++_waiting[event.spill];
    Written(archive, written.size(), commits);
    return true;
  } catch (const EventForms::FormError& e) {
    notes.Fail(e.what());
    // A refused entry leaves the others waiting; a failed commit drops them all.
    if (file->Waiting() < archive.waiting.size()) Dropped(archive, e.what(), commits);
    return false;
  }
}

void ZipForm::Finish(FormNotes& /*notes*/, Commits& commits) {
  for (auto& [run, archive] : _archives) {
    if (!archive.file.form()) continue;
    try {
      Written(archive, archive.file.form()->Commit().size(), commits);
    } catch (const EventForms::FormError& e) {
      // The commit that ended before the failed one wrote its entries all the same.
      Written(archive, archive.file.form()->Commit().size(), commits);
      Dropped(archive, e.what(), commits);
    }
  }
}

void ZipForm::Written(Archive& archive, std::size_t count, Commits& commits) {
  for (std::size_t i = 0; i < count; ++i) {
    const Entry entry = archive.waiting.front();
    archive.waiting.pop_front();
    if (entry.counted) ++commits.written;
    // A spill already lost by a failed commit of another archive stays lost.
    const auto spill = _waiting.find(entry.spill);
    if (spill != _waiting.end() && --spill->second == 0) _waiting.erase(spill);
  }
}

void ZipForm::Dropped(Archive& archive, const std::string& failure, Commits& commits) {
  commits.failures.push_back(failure + "; the " + std::to_string(archive.waiting.size()) +
                             " events waiting for it are not in it");
  for (const Entry& entry : archive.waiting) {
    if (_waiting.erase(entry.spill) != 0) commits.lost.push_back(entry.spill);
  }
  archive.waiting.clear();
}

}  // namespace EvExport
