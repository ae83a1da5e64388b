#pragma once

#include <string>

#include "ev-export/forms/CommandRole.hh"
#include "ev-export/forms/FormDescription.hh"
#include "ev-export/forms/WorkerRole.hh"
#include "event-forms/EventPicture.hh"
#include "event-viewer/EVExportSettings.hh"

namespace EvExport {

// A quick-look picture of every event, DROVEvent_<run>_<spill>_<event>.svg
// (EventPicture.hh): the worker draws each event as the export drew it,
// helices included, with the outline of the run's detector geometry; the
// command moves the pictures into the output folder.
struct SvgForm {
  static const FormDescription kDescription;

  // The picture's name for an event file name: the same numbers, ending in .svg.
  static std::string PictureName(const std::string& eventFile);

  class Worker : public WorkerRole {
   public:
    // Reads the outline of the geometry the exports put in front of every event.
    explicit Worker(const EventViewer::EVExportSettings& settings);
    void Make(SpillMaking& spill) const override;

   private:
    const EventForms::EventPicture _picture;  // with the run's outline, none when it cannot be read
  };

  class Command : public PlacedRole {
   public:
    using PlacedRole::PlacedRole;
    bool Publish(const EventPublishing& event) override;
  };
};

}  // namespace EvExport
