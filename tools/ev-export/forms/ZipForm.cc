#include "ev-export/forms/ZipForm.hh"

#include "ev-export/forms/GzipCopies.hh"
#include "ev-export/forms/SharedFileCheck.hh"
#include "ev-export/output/SharedFileJoin.hh"
#include "event-forms/ArchiveJoin.hh"
#include "event-forms/FormError.hh"

namespace EvExport {

const FormDescription ZipForm::kDescription = {
    "heprep.zip", "DROVEvents_<run>.heprep.zip",
    "one archive per run holding its files by\nspill and event number, each entry dated\nSOURCE_DATE_EPOCH (else "
    "1980-01-01):\nDROVEvents_<run>.heprep.zip",
    "one archive per run: each event's file under its plain name, deflated, by spill and event number, every entry "
    "dated `SOURCE_DATE_EPOCH` (else 1980-01-01), so the same events make the same archive byte for byte"};

namespace {

// What a run's archive starts with: a local header, or the end record of an archive of no entries.
const std::initializer_list<const char*> kArchiveStarts = {"PK\x03\x04", "PK\x05\x06"};

}  // namespace

void ZipForm::Make(SpillMaking& spill) const { MakeGzipCopies(spill); }

OpenedOnce<EventForms::HepRepArchive>& ZipForm::ShareOf(int run) {
  OpenedOnce<EventForms::HepRepArchive>& share = _shares[run];
  if (share.tried()) return share;
  const std::string name = RunFileName(run, ".heprep.zip");
  // A file of other content where the archive goes is left as it is, and no share is written for it.
  const std::string refusal =
      SharedFileRefusal(_place.destPath + "/" + name, kArchiveStarts, "a zip archive of deflated HepRep files");
  if (refusal.empty()) {
    share.Open(_place.runFolder + "/" + name);
  } else {
    share.Refuse(refusal);
  }
  return share;
}

bool ZipForm::Publish(const EventPublishing& event, FormNotes& notes) {
  if (!HasGzipCopy(event)) return false;
  if (!event.event) {
    notes.Fail(event.name + " is no event file name, so it goes into no run's archive");
    return false;
  }
  OpenedOnce<EventForms::HepRepArchive>& share = ShareOf(event.event->run);
  EventForms::HepRepArchive* archive = share.form();
  if (!archive) {
    notes.Fail(share.error());
    return false;
  }
  try {
    archive->Add(event.name, GzipCopyPath(event.formsFolder, event.name));
    return true;
  } catch (const EventForms::FormError& e) {
    notes.Fail(e.what());
    return false;
  }
}

void ZipForm::Finish(FormNotes& notes) {
  for (auto& [run, share] : _shares) {
    if (!share.form()) continue;
    try {
      share.form()->Seal();
      SharedFileJoin::Publish(_place.destPath, _place.runFolder, share.form()->path(), RunFileName(run, ".heprep.zip"));
    } catch (const std::exception& e) {
      notes.failures.push_back(e.what());
    }
  }
}

void ZipForm::Join(const std::string& shared, const std::vector<std::string>& parts, const std::string& output) {
  EventForms::JoinArchives(shared, parts, output, InExportOrder);
}

}  // namespace EvExport
