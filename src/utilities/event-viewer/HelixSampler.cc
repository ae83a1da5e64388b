#include "event-viewer/HelixSampler.hh"

#include <cmath>
#include <string>

#include "event-viewer/VectorTransform.hh"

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
  return tracker == Tracker::upstream ? "ParentGeometryFile.dat/Tracker0.dat"
                                      : "ParentGeometryFile.dat/Tracker1.dat";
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
  placed.tx = translation.x();
  placed.ty = translation.y();
  placed.tz = translation.z();
  return placed;
}

HelixSampler::Outcome HelixSampler::Sample(Tracker tracker, const std::vector<double>& p,
                                           const PointSink& sink) const {
  const TrackerPlacement& placed = Of(tracker);
  if (placed.placement != Placement::placed) return Outcome::notPlaced;
  if (!CanSample()) return Outcome::noStep;
  if (p.size() < kHelixParameters) return Outcome::tooFewParameters;
  const double maxSamples = MaxSamples();
  const std::string regular = "reg";
  const double inverseRadius = 1.0 / p[2];
  double z = p[7];
  double samples = 0;
  // Strict: a NaN on either side ends the sampling.
  while (length > z) {
    if (samples >= maxSamples) return Outcome::capped;
    z += step;
    const double phi = (p[3] * z + p[4]) * inverseRadius;
    VectorTransform sample({p[0] + p[2] * std::cos(phi), p[1] + p[2] * std::sin(phi), z});
    sample.Rotate(placed.rotation, regular);
    sample.Translate(placed.tx, placed.ty, placed.tz, regular);
    const std::vector<double>& global = sample.GetCoordinates();
    sink(global[0], global[1], global[2]);
    ++samples;
  }
  return Outcome::complete;
}

}  // namespace EventViewer
