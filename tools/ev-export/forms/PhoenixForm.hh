#pragma once

#include <map>

#include "ev-export/output/OpenedOnce.hh"
#include "ev-export/forms/OutputForm.hh"
#include "event-forms/PhoenixRunFile.hh"

namespace EvExport {

// The Phoenix event-data files a run writes, one per run number
// (DROVEvents_<run>.json in the output folder). The worker makes each event's
// Phoenix text of the event and helices the export drew; the text travels with the spill's outcome,
// and the command appends it to the run's file, open from its first event to
// the end of the run.
class PhoenixForm : public OutputForm {
 public:
  static const FormDescription kDescription;

  explicit PhoenixForm(const FormPlace& place) : _place(place) {}

  const FormDescription& description() const override { return kDescription; }
  bool MakesBesideExport() const override { return true; }
  void Make(SpillMaking& spill) const override;

  bool Publish(const EventPublishing& event, FormNotes& notes, Commits& commits) override;
  // Closes every file.
  void Finish(FormNotes& notes, Commits& commits) override;

 private:
  const FormPlace _place;
  std::map<int, OpenedOnce<EventForms::PhoenixRunFile>> _files;  // in the command, by run number
};

}  // namespace EvExport
