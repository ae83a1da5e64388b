/*
 * Adds the gzip copy of each event file to the share of its run's archive, and joins such shares
 * at the end. Publish takes the run number from the parsed event and the entry's bytes from the
 * copy in the forms folder, so the copy must exist before Publish is called.
 */
#include "ev-export/forms/ZipForm.hh"

#include "ev-export/forms/GzipCopies.hh"
#include "ev-export/output/EventFileName.hh"
#include "event-forms/ArchiveJoin.hh"
#include "event-forms/FormError.hh"

namespace EvExport {

const FormDescription ZipForm::kDescription = {
    "heprep.zip", "DROVEvents_<run>.heprep.zip",
    "one archive per run holding its files by\nspill and event number, each entry dated\nSOURCE_DATE_EPOCH (else "
    "1980-01-01):\nDROVEvents_<run>.heprep.zip",
    "one archive per run: each event's file under its plain name, deflated, by spill and event number, every entry "
    "dated `SOURCE_DATE_EPOCH` (else 1980-01-01), so the same events make the same archive byte for byte"};

// A run's archive starts with a local header, or with the end record of an archive of no entries.
const SharedFileRules ZipForm::kSharedFile = {
    ".heprep.zip", {"PK\x03\x04", "PK\x05\x06"}, "a zip archive of deflated HepRep files", ZipForm::Join};

bool ZipForm::Command::Publish(const EventPublishing& event) {
  // Tested before the event number, so a file without a copy gives false and does not reach the
  // throw below.
  if (!HasGzipCopy(event)) return false;
  if (!event.event) {
    throw EventForms::FormError(event.name + " is no event file name, so it goes into no run's archive");
  }
  // Of opens the share at the run's first event; later events of that run get the same one.
  _shares.Of(event.event->run).Add(event.name, GzipCopyPath(event.formsFolder, event.name));
  return true;
}

void ZipForm::Join(const std::string& shared, const std::vector<std::string>& parts, const std::string& output) {
  EventForms::JoinArchives(shared, parts, output, InExportOrder);
}

}  // namespace EvExport
