#pragma once

#include <string>
#include <vector>

#include "event-forms/DetectorOutline.hh"
#include "event-viewer/DrawnEvent.hh"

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
// The outline is the detector's; it also sets the frames (the event's points
// do when it has no point to draw), so all of a picture but the event's
// numbers and items is drawn once for all the pictures of one maker.
class EventPicture {
 public:
  explicit EventPicture(std::vector<DetectorPart> outline);

  // The event's helical tracks are drawn through its own helix samples.
  std::string Svg(const EventViewer::DrawnEvent& event) const;

  // A rectangle of the page into which one projection is drawn, and the range
  // of the projection's two coordinates (mm) it shows.
  struct Frame {
    const char* id;
    double left, top, width, height;  // px
    double uMin, uMax, vMin, vMax;    // mm
    double uScale = 1, vScale = 1;    // px per mm

    struct Point {
      double u = 0, v = 0;
    };
    Point ToPage(double u, double v) const { return {left + (u - uMin) * uScale, top + height - (v - vMin) * vScale}; }
  };

 private:
  // The picture's text between the event's numbers and items, as frames and outline settle it. A
  // picture is its opening with the event's numbers in the title, head, the numbers again, side,
  // the side view's items, beam, the beam view's items and tail.
  struct Backdrop {
    std::string head, side, beam, tail;
  };
  static Backdrop Draw(const Frame& side, const Frame& beam, const std::vector<DetectorPart>& outline);

  std::vector<DetectorPart> _outline;
  bool _fixedFrames = false;  // the outline sets the frames: they and the backdrop are the same for every event
  Frame _side{}, _beam{};
  Backdrop _backdrop;  // with fixed frames
};

}  // namespace EventForms
