#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ev-export/forms/OutputForm.hh"
#include "event-forms/EventPicture.hh"

namespace EvExport {

// A quick-look picture of every event, DROVEvent_<run>_<spill>_<event>.svg
// (EventPicture.hh): the worker draws each event as the export drew it,
// helices included, with the outline of the run's detector geometry; the
// command moves the pictures into the output folder.
class SvgForm : public OutputForm {
 public:
  static const FormDescription kDescription;

  explicit SvgForm(const FormPlace& place) : _place(place) {}

  const FormDescription& description() const override { return kDescription; }
  bool MakesBesideExport() const override { return true; }
  void Prepare(const EventViewer::EVExportSettings& settings) override;
  void Make(SpillMaking& spill) const override;
  bool Publish(const EventPublishing& event, FormNotes& notes) override;

  // The picture's name for an event file name: the same numbers, ending in .svg.
  static std::string PictureName(const std::string& eventFile);

 private:
  const FormPlace _place;
  // In the worker: drawn with the outline of the run's geometry, none when it cannot be read.
  std::unique_ptr<EventForms::EventPicture> _picture;
};

}  // namespace EvExport
