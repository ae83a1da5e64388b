/*
 * Turns a spill record into text by walking it from spill to events to detector parts, with every
 * helper appending to one growing string. The Add overloads write the named values, AddTof and
 * AddSciFi write one line for each point, cluster or track, and SpillRecordText drives them and
 * marks what is absent. Lists are written in their stored order, so two records that differ only
 * in order give different texts.
 */
#include "tests/tools/ev-export/records/SpillRecordText.hh"

#include <cstdio>

namespace EvExportTest {

namespace {

// %a writes a finite double exactly: 1.5 named x typically adds " x=0x1.8p+0". The longest such
// number takes 24 characters, which leaves room in the buffer for a name of up to 37; a longer one
// could cut digits off.
void Add(std::string& text, const char* name, double value) {
  char digits[64];
  std::snprintf(digits, sizeof digits, " %s=%a", name, value);
  text += digits;
}

// The getter's return type picks the overload: an int comes here, while a float is promoted to
// double and written in hexadecimal.
void Add(std::string& text, const char* name, int value) {
  text += ' ';
  text += name;
  text += '=';
  text += std::to_string(value);
}

// The name stands as a label without "=", followed by the three components, as in " position x=...
// y=... z=...".
void Add(std::string& text, const char* name, const VANT::ThreeVector& v) {
  text += ' ';
  text += name;
  Add(text, "x", v.x());
  Add(text, "y", v.y());
  Add(text, "z", v.z());
}

// Repeats the station on every line, so a point that moved from one station to another changes the
// text. An empty array adds nothing.
void AddTof(std::string& text, const char* station, const VANT::TOFSpacePointArray& points) {
  for (const VANT::TOFSpacePoint& p : points) {
    text += "\n  ";
    text += station;
    Add(text, "x", p.GetGlobalPosX());
    Add(text, "y", p.GetGlobalPosY());
    Add(text, "z", p.GetGlobalPosZ());
  }
}

void AddSciFi(std::string& text, const VANT::SciFiEvent& scifi) {
  for (const VANT::SciFiCluster* c : scifi.GetClusters()) {
    text += "\n  cluster";
    Add(text, "tracker", c->GetTracker());
    Add(text, "station", c->GetStation());
    Add(text, "plane", c->GetPlane());
    Add(text, "alpha", c->GetAlpha());
    Add(text, "position", c->GetPosition());
  }
  for (const VANT::SciFiSpacePoint* p : scifi.GetSpacePoints()) {
    text += "\n  spacepoint";
    Add(text, "tracker", p->GetTracker());
    Add(text, "station", p->GetStation());
    Add(text, "position", p->GetPosition());
  }
  for (const VANT::SciFiStraightPRTrack* t : scifi.GetStraightPRTracks()) {
    text += "\n  straight";
    Add(text, "tracker", t->GetTracker());
    Add(text, "x0", t->GetX0());
    Add(text, "mx", t->GetMx());
    Add(text, "y0", t->GetY0());
    Add(text, "my", t->GetMy());
  }
  for (const VANT::SciFiHelicalPRTrack* t : scifi.GetHelicalPRTracks()) {
    text += "\n  helical";
    Add(text, "tracker", t->GetTracker());
    Add(text, "circle_x0", t->GetCircleX0());
    Add(text, "circle_y0", t->GetCircleY0());
    Add(text, "radius", t->GetRadius());
    Add(text, "dsdz", t->GetDsDz());
    Add(text, "line_sz_c", t->GetLineSzC());
    Add(text, "reference", t->GetReferencePosition());
  }
  for (const VANT::SciFiTrack* t : scifi.GetTracks()) {
    text += "\n  track";
    Add(text, "tracker", t->GetTracker());
    // Indented deeper than the track's own line, so the text shows which track each point belongs
    // to.
    for (const VANT::SciFiTrackPoint* p : t->GetTrackPoints()) {
      text += "\n    point";
      Add(text, "tracker", p->GetTracker());
      Add(text, "station", p->GetStation());
      Add(text, "plane", p->GetPlane());
      Add(text, "position", p->GetPosition());
      Add(text, "momentum", p->GetMomentum());
    }
  }
}

}  // namespace

std::string SpillRecordText(const VANT::Data& data) {
  const VANT::Spill* spill = data.GetSpill();
  if (spill == nullptr) return "no spill";
  std::string text = "spill type=" + spill->GetDaqEventType();
  Add(text, "run", spill->GetRunNumber());
  Add(text, "spill", spill->GetSpillNumber());
  const VANT::ReconEventPArray* events = spill->GetReconEvents();
  // Tells a missing list from an empty one, which adds nothing after the spill's line.
  if (events == nullptr) return text + " no events";
  for (const VANT::ReconEvent* event : *events) {
    // A null entry gets a line of its own, so it still counts in the sequence of events.
    if (event == nullptr) {
      text += "\nnull event";
      continue;
    }
    text += "\nevent";
    // The heading is written even when the stations hold no points, which sets an event with an
    // empty TOF part apart from one without any; the SciFi part below works the same way.
    if (const VANT::TOFEvent* tof = event->GetTOFEvent()) {
      text += "\n  tof";
      const VANT::TOFEventSpacePoint& points = tof->GetTOFEventSpacePoint();
      AddTof(text, "tof0", points.GetTOF0SpacePointArray());
      AddTof(text, "tof1", points.GetTOF1SpacePointArray());
      AddTof(text, "tof2", points.GetTOF2SpacePointArray());
    }
    if (const VANT::SciFiEvent* scifi = event->GetSciFiEvent()) {
      text += "\n  scifi";
      AddSciFi(text, *scifi);
    }
  }
  return text;
}

}  // namespace EvExportTest
