#pragma once

#include <string>

#include "event-viewer/DrawnEvent.hh"
#include "event-viewer/EVEvent.hh"

namespace EventForms {

// The key of an event in a Phoenix event-data file: "run 1862 spill 1 event 0".
std::string PhoenixEventKey(const EventViewer::EVEvent& event);

// One event in the Phoenix event-data format, as one line of JSON text:
// "run number", "event number" and "spill number" (and "runNumber" and
// "eventNumber", which Phoenix reads when a number is 0), then collections
// named after the HepRep types and drawn as the HepRep file draws them, in the
// global frame (mm):
//   Hits     TOFPoints            each TOF point present;
//   Vertices TKU/TKDTrackPoints   each track point present, with its "station"
//                                 (1 to 5) and "px", "py", "pz" (GeV);
//            TKU/TKDSpacePoints   each space point present, with the cluster
//                                 values the HepRep file gives it ("alpha P0",
//                                 "z P0", ...);
//   Tracks   TKU/TKDStraightTrack the points present of the straight track;
//            TKU/TKDHelicalTrackTest exactly the helix samples of the HepRep
//                                 file, the event's own.
// Points and values not present in the event are left out: a track without a
// point is no object, its collection then empty. Space points and track points
// are Vertices, which keep their values for the display to show on click, as
// Hits do not. Colours are the HepRep file's, "0xRRGGBB" for Hits and Tracks
// (read as hex numbers) and "#RRGGBB" for Vertices (read as CSS colours).
// The text is as a Phoenix run file holds it (PhoenixPart, joined by JoinPhoenixFiles): members in
// the order of their names, no blanks, numbers with 6 significant digits as
// the HepRep writer prints them (with ".0" on a whole number, so it reads as
// one with a fraction), NaN as null and the infinities as 1e+9999 and -1e+9999.
std::string PhoenixEventText(const EventViewer::DrawnEvent& event);

}  // namespace EventForms
