#pragma once

#include <string>
#include <vector>

#include "ev-export/forms/CommandRole.hh"
#include "ev-export/forms/FormDescription.hh"
#include "ev-export/forms/RunShares.hh"
#include "ev-export/forms/SharedFileRules.hh"
#include "ev-export/forms/WorkerRole.hh"
#include "event-forms/PhoenixPart.hh"

namespace EvExport {

// The Phoenix event-data files a run writes, one per run number
// (DROVEvents_<run>.json in the output folder). The worker makes each event's
// Phoenix text of the event and helices the export drew; the text travels with
// the spill's outcome, and the command appends it to this run's own share of
// the run's file (RunShares), and the last run at work joins the shares.
struct PhoenixForm {
  static const FormDescription kDescription;
  static const SharedFileRules kSharedFile;

  class Worker : public WorkerRole {
   public:
    void Make(SpillMaking& spill) const override;
  };

  class Command : public SharedRole<EventForms::PhoenixPart, &EventForms::PhoenixPart::Close, kSharedFile> {
   public:
    using SharedRole::SharedRole;
    bool Publish(const EventPublishing& event) override;
  };

  // Joins a run's Phoenix file at shared with the shares parts into output.
  static void Join(const std::string& shared, const std::vector<std::string>& parts, const std::string& output);
};

}  // namespace EvExport
