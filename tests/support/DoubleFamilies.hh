#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

// Doubles that a %g formatter of six digits gets wrong first, a family at a
// time, drawn from a seeded generator so that a failure can be had again.
namespace double_families {

enum class Family {
  bitPatterns,        // any finite double, every exponent alike
  wideMagnitudes,     // a random significand times 10 to -30 ... 30
  shortDecimals,      // what the inputs hold: a few digits, a few decimals
  nearTies,           // six digits and a half, scaled, and the doubles beside them
  roundingEdges,      // beside 10^k and 999999.5 x 10^k, where the exponent or notation turns
  notationBoundaries  // beside 1e-5, 1e-4, 1e5 and 1e6, where %g changes notation
};
constexpr Family kFamilies[] = {Family::bitPatterns, Family::wideMagnitudes, Family::shortDecimals,
                                Family::nearTies,    Family::roundingEdges,  Family::notationBoundaries};

inline const char* NameOf(Family family) {
  switch (family) {
    case Family::bitPatterns:
      return "bit patterns";
    case Family::wideMagnitudes:
      return "wide magnitudes";
    case Family::shortDecimals:
      return "short decimals";
    case Family::nearTies:
      return "near ties";
    case Family::roundingEdges:
      return "rounding edges";
    case Family::notationBoundaries:
      return "notation boundaries";
  }
  return "?";
}

// The double `steps` representable values away from value (either side).
inline double Step(double value, int steps) {
  const double toward = steps < 0 ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  for (int i = 0; i < (steps < 0 ? -steps : steps); ++i) value = std::nextafter(value, toward);
  return value;
}

class Generator {
 public:
  Generator(Family family, std::uint64_t seed) : family(family), random(seed) {}

  // The next finite value of the family, of either sign.
  double Next() {
    const double value = Magnitude();
    return Draw(2) == 0 ? -value : value;
  }

 private:
  std::uint64_t Draw(std::uint64_t n) { return random() % n; }
  int Between(int low, int high) { return low + static_cast<int>(Draw(static_cast<std::uint64_t>(high - low + 1))); }
  double Unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(random); }

  double Magnitude() {
    switch (family) {
      case Family::bitPatterns:
        for (;;) {
          const std::uint64_t bits = random() & ~(std::uint64_t{1} << 63);
          double value;
          std::memcpy(&value, &bits, sizeof value);
          if (std::isfinite(value)) return value;
        }
      case Family::wideMagnitudes:
        return (1.0 + 9.0 * Unit()) * std::pow(10.0, Between(-30, 30));
      case Family::shortDecimals:
        return static_cast<double>(Draw(100000000)) / std::pow(10.0, Between(0, 9));
      case Family::nearTies:
        return Step((static_cast<double>(100000 + Draw(900000)) + 0.5) * std::pow(10.0, Between(-22, 17)),
                    Between(-3, 3));
      case Family::roundingEdges: {
        const double edge =
            Draw(2) == 0 ? std::pow(10.0, Between(-25, 25)) : 999999.5 * std::pow(10.0, Between(-25, 20));
        return Step(edge, Between(-4, 4));
      }
      case Family::notationBoundaries: {
        const double edges[] = {1e-5, 1e-4, 1e5, 1e6, 9.999995e-5, 9.999995e-6, 99999.95, 999999.5};
        const double edge = edges[Draw(sizeof edges / sizeof edges[0])];
        return Step(edge, Between(-1000, 1000));
      }
    }
    return 0;
  }

  Family family;
  std::mt19937_64 random;
};

}  // namespace double_families
