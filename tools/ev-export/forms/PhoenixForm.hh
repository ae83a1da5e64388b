#pragma once

#include <map>
#include <string>
#include <vector>

#include "ev-export/forms/OutputForm.hh"
#include "ev-export/output/OpenedOnce.hh"
#include "event-forms/PhoenixPart.hh"

namespace EvExport {

// The Phoenix event-data files a run writes, one per run number
// (DROVEvents_<run>.json in the output folder). The worker makes each event's
// Phoenix text of the event and helices the export drew; the text travels with the spill's outcome,
// and the command appends it to this run's own share of the run's file, in its working folder, where it
// counts as written. At the end the shares go where the run that joins them finds them (SharedFileJoin).
class PhoenixForm : public OutputForm {
 public:
  static const FormDescription kDescription;

  explicit PhoenixForm(const FormPlace& place) : _place(place) {}

  const FormDescription& description() const override { return kDescription; }
  bool MakesBesideExport() const override { return true; }
  void Make(SpillMaking& spill) const override;

  bool Publish(const EventPublishing& event, FormNotes& notes) override;
  // Closes every share and publishes it.
  void Finish(FormNotes& notes) override;

  // Joins a run's Phoenix file at shared with the shares parts into output.
  static void Join(const std::string& shared, const std::vector<std::string>& parts, const std::string& output);

 private:
  const FormPlace _place;
  std::map<int, OpenedOnce<EventForms::PhoenixPart>> _shares;  // in the command, by run number
};

}  // namespace EvExport
