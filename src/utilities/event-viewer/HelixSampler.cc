#include "event-viewer/HelixSampler.hh"

#include <cmath>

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
  // The rotation and translation of VectorTransform's regular sense, done in
  // place with the same operations in the same order, so the bytes written
  // are those of the transform, without its allocations and option checks.
  const std::vector<double>& r = placed.rotation;
  const double inverseRadius = 1.0 / p[2];
  double z = p[7];
  // Strict: a NaN on either side ends the sampling.
  while (length > z) {
    if (static_cast<double>(samples.size()) >= maxSamples) return Outcome::capped;
    z += step;
    const double phi = (p[3] * z + p[4]) * inverseRadius;
    const double x = p[0] + p[2] * std::cos(phi);
    const double y = p[1] + p[2] * std::sin(phi);
    const double gx = r[0] * x + r[1] * y + r[2] * z;
    const double gy = r[3] * x + r[4] * y + r[5] * z;
    const double gz = r[6] * x + r[7] * y + r[8] * z;
    samples.push_back({gx + placed.tx, gy + placed.ty, gz + placed.tz});
  }
  return Outcome::complete;
}

}  // namespace EventViewer
