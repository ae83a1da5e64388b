#pragma once

// What the event display shows of an event and how: type names, drawing
// attributes, colours and attribute definitions. Every output form of an event
// takes them from here, so that the forms cannot disagree.

namespace EventViewer {

// Red, green and blue, each from 0 to 1.
struct Colour {
  double red = 0;
  double green = 0;
  double blue = 0;
};

// An attribute that an item of the display carries, as a HepRep attdef
// describes it.
struct AttributeDefinition {
  const char* name;  // HepRep attribute name
  const char* description;
  const char* type;
  const char* unit;
  const char* key;  // name of the same value in the Phoenix form
};

// The names under which one tracker's items are shown.
struct TrackerDisplay {
  const char* trackPoints;  // group of the five stations' track points
  const char* trackPoint;   // one track point
  const char* spacePoints;  // group of the space points
  const char* spacePoint;   // one space point
  const char* straightTrack;
  const char* helicalTrack;
};

namespace display {

// Group types, at the top of the type tree.
inline constexpr const char* kTofPoints = "TOFPoints";
inline constexpr const char* kTrackPoints = "TrackPoints";
inline constexpr const char* kSpacePoints = "SpacePoints";
inline constexpr const char* kStraightTracks = "StraightTrack";  // holds the helical tracks too

inline constexpr TrackerDisplay kUpstream = {"TKUTrackPoints", "TKUTrackPoint",    "TKUSpacePoints",
                                             "TKUSpacePoint",  "TKUStraightTrack", "TKUHelicalTrackTest"};
inline constexpr TrackerDisplay kDownstream = {"TKDTrackPoints", "TKDTrackPoint",    "TKDSpacePoints",
                                               "TKDSpacePoint",  "TKDStraightTrack", "TKDHelicalTrackTest"};

// Drawing attributes and their values.
inline constexpr const char* kDrawAs = "DrawAs";
inline constexpr const char* kMarkName = "MarkName";
inline constexpr const char* kMarkColour = "MarkColor";
inline constexpr const char* kLineColour = "LineColor";
inline constexpr const char* kPoint = "Point";
inline constexpr const char* kLine = "Line";
inline constexpr const char* kBox = "Box";
inline constexpr const char* kCross = "Cross";

// Cyan boxes, yellow and orange crosses, red lines.
inline constexpr Colour kTofColour = {0.0, 1.0, 1.0};
inline constexpr Colour kTrackPointColour = {1.0, 1.0, 0.0};
inline constexpr Colour kSpacePointColour = {1.0, 0.3, 0.0};
inline constexpr Colour kTrackColour = {1.0, 0.0, 0.0};

// The momentum at a track point: x, y, z, in the framework's unit, labelled GeV.
inline constexpr AttributeDefinition kMomentum[3] = {
    {"Px", "Track momentum x component", "Physics", "GeV", "px"},
    {"Py", "Track momentum y component", "Physics", "GeV", "py"},
    {"Pz", "Track momentum z component", "Physics", "GeV", "pz"},
};

// The cluster values of a space point, per plane: the alpha, then the z.
// Only plane 0's alpha description names the alpha.
inline constexpr AttributeDefinition kClusterAlpha[3] = {
    {"alpha P0", "Cluster info for plane 0 - alpha", "Physics", "channel", "alpha P0"},
    {"alpha P1", "Cluster info for plane 1", "Physics", "channel", "alpha P1"},
    {"alpha P2", "Cluster info for plane 2", "Physics", "channel", "alpha P2"},
};
inline constexpr AttributeDefinition kClusterZ[3] = {
    {"z P0", "Cluster info for plane 0 - z", "Physics", "mm", "z P0"},
    {"z P1", "Cluster info for plane 1 - z", "Physics", "mm", "z P1"},
    {"z P2", "Cluster info for plane 2 - z", "Physics", "mm", "z P2"},
};

}  // namespace display
}  // namespace EventViewer
