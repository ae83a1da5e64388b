#pragma once

#include <string>
#include <vector>

#include "event-forms/DetectorOutline.hh"
#include "event-viewer/EVEvent.hh"
#include "event-viewer/HelixSampler.hh"

namespace EventForms {

// A quick-look picture of one event for logbooks, shift reports and talks, as
// SVG text: the side projection (y against z) and the beam projection (y
// against x) side by side, each with the detector's outline, and the run,
// spill and event numbers, scale bars and a legend. The items are drawn in
// the colours of the HepRep file: cyan boxes for the TOF points, yellow
// crosses for the track points, orange crosses for the space points and red
// lines for the fits, the straight fits solid and the helical ones dashed.
// What lies outside a projection's frame is cut off at its edge. The picture
// is the same text for the same event, outline and helices.
//
// helices places the helical tracks (none are drawn without it); outline is
// the detector's, which also sets the frames (the event's points do when it
// is empty).
std::string EventPictureSvg(const EventViewer::EVEvent& event, const EventViewer::HelixSampler* helices,
                            const std::vector<DetectorPart>& outline);

}  // namespace EventForms
