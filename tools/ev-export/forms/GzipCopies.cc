/*
 * Makes the gzip copies and later tells whether one was made by its existence alone, so maker and
 * check must both take the path from GzipCopyPath.
 */
#include "ev-export/forms/GzipCopies.hh"

#include <unistd.h>

#include "ev-export/forms/SpillEvents.hh"
#include "event-forms/FormError.hh"
#include "event-forms/GzipCopy.hh"

namespace EvExport {

std::string GzipCopyPath(const std::string& formsFolder, const std::string& name) {
  return formsFolder + "/" + name + ".gz";
}

void GzipCopyMaker::Make(SpillMaking& spill) const {
  for (const std::string& name : spill.names) {
    const std::string copy = GzipCopyPath(spill.formsFolder, name);
    // Written under a temporary name and renamed: a copy there is complete.
    if (access(copy.c_str(), F_OK) == 0) continue;
    // Caught for each file, so that one failed copy does not keep the spill's other events from
    // getting theirs.
    try {
      EventForms::WriteGzipCopy(spill.stagingFolder + "/" + name, copy, EventForms::kDefaultGzipLevel,
                                spill.drawing.geometry.get());
    } catch (const EventForms::FormError& e) {
      spill.Fail(e);
    }
  }
}

bool HasGzipCopy(const EventPublishing& event) {
  return access(GzipCopyPath(event.formsFolder, event.name).c_str(), F_OK) == 0;
}

}  // namespace EvExport
