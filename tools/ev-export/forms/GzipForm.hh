#pragma once

#include "ev-export/forms/OutputForm.hh"

namespace EvExport {

// The event files gzip-compressed, DROVEvent_<run>_<spill>_<event>.heprep.gz:
// the worker compresses each file beside the export, the command moves the
// copy into the output folder.
class GzipForm : public OutputForm {
 public:
  static const FormDescription kDescription;

  explicit GzipForm(const FormPlace& place) : _place(place) {}

  const FormDescription& description() const override { return kDescription; }
  bool MakesBesideExport() const override { return true; }
  void Make(SpillMaking& spill) const override;
  bool Publish(const EventPublishing& event, FormNotes& notes) override;

 private:
  const FormPlace _place;
};

}  // namespace EvExport
