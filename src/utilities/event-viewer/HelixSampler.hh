#pragma once

#include <vector>

#include "Geometry/DrovModule.hh"
#include "event-viewer/TrackerView.hh"

namespace EventViewer {

// A point of a helix in the global frame, mm.
struct HelixPoint {
  double x, y, z;
};
using HelixSamples = std::vector<HelixPoint>;

// Samples the helical tracks of both trackers in the global frame, placed by
// one geometry module tree. Every output form draws exactly these points.
//
// A tracker is placed by the first module of the tree named after it: its
// global rotation, and the global position (mm) of its first daughter. The
// helix is sampled along the tracker's axis from one step beyond its reference
// z up to the first sample at or beyond L, the y dimension of the upstream
// tracker's module, in steps of L / 300 truncated to whole millimetres; each
// local sample is rotated, then translated into the global frame.
class HelixSampler {
 public:
  // Why a tracker's helix can or cannot be placed.
  enum class Placement { placed, noModule, noDaughter };
  // How a sampling ended.
  enum class Outcome {
    complete,
    notPlaced,         // the tracker could not be placed: no sample
    noStep,            // L gives no step of at least 1 mm: no sample
    tooFewParameters,  // fewer than the eight helix parameters: no sample
    capped,            // MaxSamples() samples were taken and the rest dropped
  };

  // Looks both trackers up in root, which must outlive the sampler.
  explicit HelixSampler(const DrovModule& root);

  // "ParentGeometryFile.dat/Tracker0.dat" or ".../Tracker1.dat".
  static const char* ModuleName(Tracker tracker);
  // Every module of the tree with the tracker's name; not owned.
  const std::vector<const DrovModule*>& Modules(Tracker tracker) const;
  Placement PlacementOf(Tracker tracker) const;

  double Length() const { return length; }  // L, mm; NaN without an upstream module
  double Step() const { return step; }      // mm
  bool CanSample() const;
  // A corrupt reference z far below the tracker would sample for ever (or
  // until the disk is full): ten times the tracker's own samples is the most.
  double MaxSamples() const;

  // p: the eight helix parameters of the tracker's helical track. Puts every
  // global sample into samples (emptied first), in order.
  Outcome Sample(Tracker tracker, const std::vector<double>& p, HelixSamples& samples) const;

 private:
  struct TrackerPlacement {
    std::vector<const DrovModule*> modules;  // not owned: point into the tree
    Placement placement = Placement::noModule;
    std::vector<double> rotation;   // nine elements, row by row
    double tx = 0, ty = 0, tz = 0;  // mm
  };
  static TrackerPlacement Place(const DrovModule& root, Tracker tracker);
  const TrackerPlacement& Of(Tracker tracker) const { return trackers[static_cast<int>(tracker)]; }

  TrackerPlacement trackers[2];
  double length = 0;  // mm
  double step = 0;    // mm
};

}  // namespace EventViewer
