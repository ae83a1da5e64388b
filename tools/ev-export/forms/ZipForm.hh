#pragma once

#include <string>
#include <vector>

#include "ev-export/forms/CommandRole.hh"
#include "ev-export/forms/FormDescription.hh"
#include "ev-export/forms/RunShares.hh"
#include "ev-export/forms/SharedFileRules.hh"
#include "event-forms/HepRepArchive.hh"

namespace EvExport {

// The heprep.zip archives a run writes, one per run number
// (DROVEvents_<run>.heprep.zip in the output folder), each event file an
// entry, by spill and event number. The worker makes the gzip copy an entry is
// read from (GzipCopyMaker); the command adds each entry to this run's own
// share of the archive (RunShares), and the last run at work joins the shares.
struct ZipForm {
  static const FormDescription kDescription;
  static const SharedFileRules kSharedFile;

  class Command : public SharedRole<EventForms::HepRepArchive, &EventForms::HepRepArchive::Seal, kSharedFile> {
   public:
    using SharedRole::SharedRole;
    bool Publish(const EventPublishing& event) override;
  };

  // Joins a run's archive at shared with the shares parts into output.
  static void Join(const std::string& shared, const std::vector<std::string>& parts, const std::string& output);
};

}  // namespace EvExport
