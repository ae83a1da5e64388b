#pragma once

#include "ev-export/forms/CommandRole.hh"
#include "ev-export/forms/FormDescription.hh"

namespace EvExport {

// The plain HepRep files, DROVEvent_<run>_<spill>_<event>.heprep, as the
// exporter writes them: the export makes them, so the worker makes nothing
// more, and the command moves them into the output folder.
struct HepRepForm {
  static const FormDescription kDescription;

  class Command : public PlacedRole {
   public:
    using PlacedRole::PlacedRole;
    bool Publish(const EventPublishing& event) override;
  };
};

}  // namespace EvExport
