#pragma once

#include <string>
#include <vector>

#include "event-forms/DetectorOutline.hh"
#include "ev-export/forms/OutputForm.hh"
#include "ev-export/forms/RunModuleTree.hh"

namespace EvExport {

// A quick-look picture of every event, DROVEvent_<run>_<spill>_<event>.svg
// (EventPicture.hh): the worker draws each event, read again from the
// spill's record, with its helices placed by the run's module tree and the
// outline of the run's detector geometry; the command moves the pictures into
// the output folder.
class SvgForm : public OutputForm {
 public:
  static const FormDescription kDescription;

  explicit SvgForm(const FormPlace& place) : _place(place) {}

  const FormDescription& description() const override { return kDescription; }
  bool MakesBesideExport() const override { return true; }
  void Prepare() override;
  void Make(SpillMaking& spill) const override;
  bool Publish(const EventPublishing& event, FormNotes& notes, Commits& commits) override;

  // The picture's name for an event file name: the same numbers, ending in .svg.
  static std::string PictureName(const std::string& eventFile);

 private:
  const FormPlace _place;
  RunModuleTree _tree;                            // in the worker
  std::vector<EventForms::DetectorPart> _outline;  // in the worker; none when the geometry cannot be read
};

}  // namespace EvExport
