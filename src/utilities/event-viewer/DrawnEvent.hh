#pragma once

#include <string>

#include "event-viewer/EVEvent.hh"
#include "event-viewer/HelixSampler.hh"

namespace EventViewer {

// An event as every output form draws it: its record and the global samples
// of both trackers' helical tracks, worked out once by the export and shared
// by the forms that draw the event again.
struct DrawnEvent {
  EVEvent record;
  HelixSamples helices[2];  // by Tracker: upstream, downstream
  // When the run's settings ask for it (EVExportSettings::helixText), the
  // coordinates of each helix's samples as its HepRep file writes them: x, y
  // and z of every sample in turn, each followed by one space; otherwise empty.
  std::string helixText[2];

  const HelixSamples& Helix(Tracker tracker) const { return helices[static_cast<int>(tracker)]; }
  const std::string& HelixText(Tracker tracker) const { return helixText[static_cast<int>(tracker)]; }
};

}  // namespace EventViewer
