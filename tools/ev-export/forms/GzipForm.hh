#pragma once

#include "ev-export/forms/CommandRole.hh"
#include "ev-export/forms/FormDescription.hh"

namespace EvExport {

// The event files gzip-compressed, DROVEvent_<run>_<spill>_<event>.heprep.gz:
// the worker compresses each file beside the export (GzipCopyMaker), the
// command moves the copy into the output folder.
struct GzipForm {
  static const FormDescription kDescription;

  class Command : public PlacedRole {
   public:
    using PlacedRole::PlacedRole;
    bool Publish(const EventPublishing& event) override;
  };
};

}  // namespace EvExport
