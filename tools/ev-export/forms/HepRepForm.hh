#pragma once

#include "ev-export/forms/OutputForm.hh"

namespace EvExport {

// The plain HepRep files, DROVEvent_<run>_<spill>_<event>.heprep, as the
// exporter writes them: the export makes them, the command moves them into
// the output folder.
class HepRepForm : public OutputForm {
 public:
  static const FormDescription kDescription;

  explicit HepRepForm(const FormPlace& place) : _place(place) {}

  const FormDescription& description() const override { return kDescription; }
  bool Publish(const EventPublishing& event, FormNotes& notes) override;

 private:
  const FormPlace _place;
};

}  // namespace EvExport
