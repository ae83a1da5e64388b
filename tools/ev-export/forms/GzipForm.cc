#include "ev-export/forms/GzipForm.hh"

#include "ev-export/forms/GzipCopies.hh"
#include "ev-export/forms/OutputMove.hh"

namespace EvExport {

const FormDescription GzipForm::kDescription = {
    "heprep.gz", "DROVEvent_<run>_<spill>_<event>.heprep.gz", "the same files gzip-compressed (.heprep.gz)",
    "the same files gzip-compressed; each decompresses to its `.heprep` file byte for byte"};

void GzipForm::Make(SpillMaking& spill) const { MakeGzipCopies(spill); }

bool GzipForm::Publish(const EventPublishing& event, FormNotes& notes) {
  // The copy stays for the archive, published after this form from the same copy.
  return HasGzipCopy(event) &&
         MoveIntoOutput(GzipCopyPath(event.formsFolder, event.name), event.name + ".gz", true, _place, notes);
}

}  // namespace EvExport
