#include "event-viewer/HelixSampler.hh"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "event-viewer/RotationMatrix.hh"

namespace EventViewer {

namespace {

constexpr int kHelixParameters = 8;

}  // namespace

HelixSampler::HelixSampler(const DrovModule& root)
    : trackers{Place(root, Tracker::upstream), Place(root, Tracker::downstream)} {
  const std::vector<const DrovModule*>& upstream = Of(Tracker::upstream).modules;
  // The upstream tracker's length sets the sampling of both helices.
  length = upstream.empty() ? std::nan("") : upstream.front()->dimensions().y();
  step = std::trunc(length / 300.0);
}

const char* HelixSampler::ModuleName(Tracker tracker) {
  return tracker == Tracker::upstream ? "ParentGeometryFile.dat/Tracker0.dat" : "ParentGeometryFile.dat/Tracker1.dat";
}

const std::vector<const DrovModule*>& HelixSampler::Modules(Tracker tracker) const { return Of(tracker).modules; }

HelixSampler::Placement HelixSampler::PlacementOf(Tracker tracker) const { return Of(tracker).placement; }

bool HelixSampler::CanSample() const { return std::isfinite(length) && step >= 1.0; }

double HelixSampler::MaxSamples() const {
  // Divided first: ten times a huge L would overflow to infinity, and no bound.
  return std::floor(10.0 * (length / step));
}

HelixSampler::TrackerPlacement HelixSampler::Place(const DrovModule& root, Tracker tracker) {
  TrackerPlacement placed;
  placed.modules = root.findModulesByName(ModuleName(tracker));
  if (placed.modules.empty()) return placed;
  const DrovModule* origin = placed.modules.front()->daughter(0);
  if (!origin) {
    placed.placement = Placement::noDaughter;
    return placed;
  }
  const VANT::ThreeVector translation = origin->globalPosition();
  placed.placement = Placement::placed;
  placed.rotation = placed.modules.front()->globalRotation();
  // The matrix's own check of its nine elements, which ends the process on a bad tree.
  RotationMatrix{placed.rotation};
  placed.tx = translation.x();
  placed.ty = translation.y();
  placed.tz = translation.z();
  return placed;
}

HelixSampler::Outcome HelixSampler::Sample(Tracker tracker, const std::vector<double>& p, HelixSamples& samples) const {
  samples.clear();
  const TrackerPlacement& placed = Of(tracker);
  if (placed.placement != Placement::placed) return Outcome::notPlaced;
  if (!CanSample()) return Outcome::noStep;
  if (p.size() < kHelixParameters) return Outcome::tooFewParameters;
  const double maxSamples = MaxSamples();
  // About the samples the loop takes, so that they are allocated once; never
  // more than the cap (a NaN reserves nothing).
  const double expected = std::ceil((length - p[7]) / step) + 1;
  if (expected > 0) samples.reserve(static_cast<std::size_t>(std::min(expected, maxSamples)));
  // The rotation and translation of VectorTransform's regular sense, done in
  // place with the same operations in the same order, so the bytes written
  // are those of the transform, without its allocations and option checks.
  // Held in locals: the stores of the samples would otherwise make the
  // compiler read every parameter again for every sample.
  const double x0 = p[0], y0 = p[1], radius = p[2], slope = p[3], phase = p[4];
  const std::vector<double>& rotation = placed.rotation;
  const double r0 = rotation[0], r1 = rotation[1], r2 = rotation[2], r3 = rotation[3], r4 = rotation[4],
               r5 = rotation[5], r6 = rotation[6], r7 = rotation[7], r8 = rotation[8];
  const double tx = placed.tx, ty = placed.ty, tz = placed.tz;
  const double end = length, stride = step;
  const double inverseRadius = 1.0 / radius;
  double z = p[7];
  // Strict: a NaN on either side ends the sampling.
  while (end > z) {
    if (static_cast<double>(samples.size()) >= maxSamples) return Outcome::capped;
    z += stride;
    const double phi = (slope * z + phase) * inverseRadius;
    const double x = x0 + radius * std::cos(phi);
    const double y = y0 + radius * std::sin(phi);
    const double gx = r0 * x + r1 * y + r2 * z;
    const double gy = r3 * x + r4 * y + r5 * z;
    const double gz = r6 * x + r7 * y + r8 * z;
    samples.push_back({gx + tx, gy + ty, gz + tz});
  }
  return Outcome::complete;
}

}  // namespace EventViewer
