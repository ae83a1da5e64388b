#pragma once

#include <string>

#include "ev-export/forms/OutputForm.hh"

namespace EvExport {

// The gzip copy of every event file, which both compressed forms read: the
// heprep.gz file, and the deflated data of the heprep.zip entry, so that
// choosing both compresses once.

// Where the gzip copy of the event file name lies.
std::string GzipCopyPath(const std::string& formsFolder, const std::string& name);

// Makes the gzip copy of every event file of the spill that has none yet.
void MakeGzipCopies(SpillMaking& spill);

// Whether the copy of the event was made (the worker told why when not).
bool HasGzipCopy(const EventPublishing& event);

}  // namespace EvExport
