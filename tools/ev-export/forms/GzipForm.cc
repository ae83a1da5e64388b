#include "ev-export/forms/GzipForm.hh"

#include "ev-export/forms/GzipCopies.hh"
#include "ev-export/forms/OutputMove.hh"

namespace EvExport {

const FormDescription GzipForm::kDescription = {
    "heprep.gz", "DROVEvent_<run>_<spill>_<event>.heprep.gz", "the same files gzip-compressed (.heprep.gz)",
    "the same files gzip-compressed; each decompresses to its `.heprep` file byte for byte"};

bool GzipForm::Command::Publish(const EventPublishing& event) {
  if (!HasGzipCopy(event)) return false;
  // The copy stays for the archive, published after this form from the same copy.
  MoveIntoOutput(GzipCopyPath(event.formsFolder, event.name), event.name + ".gz", true, _place);
  return true;
}

}  // namespace EvExport
