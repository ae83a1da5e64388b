#pragma once

#include <string>

#include "ev-export/forms/CommandRole.hh"
#include "ev-export/forms/WorkerRole.hh"

namespace EvExport {

// The gzip copy of every event file, which both compressed forms read: the
// heprep.gz file, and the deflated data of the heprep.zip entry, so that
// choosing both compresses once.

// Where the gzip copy of the event file name lies.
std::string GzipCopyPath(const std::string& formsFolder, const std::string& name);

// The worker's part of both compressed forms: makes the gzip copy of every
// event file of the spill that has none yet.
class GzipCopyMaker : public WorkerRole {
 public:
  void Make(SpillMaking& spill) const override;
};

// Whether the copy of the event was made (the worker told why when not).
bool HasGzipCopy(const EventPublishing& event);

}  // namespace EvExport
