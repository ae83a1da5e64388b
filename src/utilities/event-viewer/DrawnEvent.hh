#pragma once

#include "event-viewer/EVEvent.hh"
#include "event-viewer/HelixSampler.hh"

namespace EventViewer {

// An event as every output form draws it: its record and the global samples
// of both trackers' helical tracks, worked out once by the export and shared
// by the forms that draw the event again.
struct DrawnEvent {
  EVEvent record;
  HelixSamples helices[2];  // by Tracker: upstream, downstream

  const HelixSamples& Helix(Tracker tracker) const { return helices[static_cast<int>(tracker)]; }
};

}  // namespace EventViewer
