#pragma once

#include "ev-export/forms/CommandRole.hh"
#include "ev-export/forms/FormDescription.hh"

namespace EvExport {

// The event files gzip-compressed, DROVEvent_<run>_<spill>_<event>.heprep.gz:
// the worker compresses each file beside the export (GzipCopyMaker), the
// command moves the copy into the output folder.
struct GzipForm {
  static const FormDescription kDescription;

  class Command : public CommandRole {
   public:
    explicit Command(const FormPlace& place) : _place(place) {}
    bool Publish(const EventPublishing& event) override;

   private:
    const FormPlace _place;
  };
};

}  // namespace EvExport
