// The HepRep writer's number formatter against printf's %g, the text it must
// write: every value of every family compared, then the speed of the three on
// the numbers an export writes most (helix coordinates).
//
//   bench_general_format [MILLIONS_PER_FAMILY] [SEED]
//
// Prints one line per family, "family=NAME values=N differing=D", then
// "formatter=NAME ns_per_value=T" for FormatGeneral6, std::to_chars
// (general, 6) and snprintf("%g"). Exits 1 when any value differs.
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "event-viewer/GeneralFormat.hh"
#include "tests/support/DoubleFamilies.hh"

namespace {

// Helix samples as the export writes them: a radius of tens of millimetres
// about a centre, a z of metres, every coordinate with its sign.
std::vector<double> HelixCoordinates(std::size_t count) {
  std::mt19937_64 random(1862);
  std::uniform_real_distribution<double> phase(0.0, 6.283185307179586), radius(20.0, 160.0), centre(-80.0, 80.0),
      z(13000.0, 21000.0);
  std::vector<double> values;
  values.reserve(count);
  while (values.size() < count) {
    const double r = radius(random), phi = phase(random);
    values.push_back(centre(random) + r * std::cos(phi));
    values.push_back(centre(random) + r * std::sin(phi));
    values.push_back(z(random));
  }
  values.resize(count);
  return values;
}

template <typename Format>
double NanosecondsPerValue(const std::vector<double>& values, Format format) {
  char text[64];
  std::size_t bytes = 0;  // used, so that no call is left out
  const auto start = std::chrono::steady_clock::now();
  for (double value : values) bytes += static_cast<std::size_t>(format(value, text) - text);
  const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
  if (bytes == 0) std::abort();
  return elapsed.count() / static_cast<double>(values.size());
}

}  // namespace

int main(int argc, char** argv) {
  const double millions = argc > 1 ? std::atof(argv[1]) : 10.0;
  const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  if (argc > 3 || !(millions > 0)) {
    std::fprintf(stderr, "usage: bench_general_format [MILLIONS_PER_FAMILY] [SEED]\n");
    return 2;
  }
  const auto perFamily = static_cast<long>(millions * 1e6);
  bool anyDiffer = false;
  for (const double_families::Family family : double_families::kFamilies) {
    double_families::Generator values(family, seed * 101 + static_cast<std::uint64_t>(family));
    long differing = 0;
    for (long i = 0; i < perFamily; ++i) {
      const double value = values.Next();
      char formatted[kFormatGeneral6Room], printed[64];
      *FormatGeneral6(value, formatted) = '\0';
      std::snprintf(printed, sizeof printed, "%g", value);
      if (std::strcmp(formatted, printed) != 0 && ++differing <= 5) {
        std::fprintf(stderr, "bench_general_format: %.17g: %s instead of %s\n", value, formatted, printed);
      }
    }
    std::printf("family=%s values=%ld differing=%ld\n", double_families::NameOf(family), perFamily, differing);
    anyDiffer = anyDiffer || differing != 0;
  }

  const std::vector<double> helix = HelixCoordinates(3000000);
  struct {
    const char* name;
    char* (*format)(double, char*);
  } const formatters[] = {
      {"FormatGeneral6", FormatGeneral6},
      {"to_chars",
       [](double value, char* out) { return std::to_chars(out, out + 64, value, std::chars_format::general, 6).ptr; }},
      {"snprintf", [](double value, char* out) { return out + std::snprintf(out, 64, "%g", value); }},
  };
  for (const auto& formatter : formatters) {
    std::printf("formatter=%s ns_per_value=%.2f\n", formatter.name, NanosecondsPerValue(helix, formatter.format));
  }
  return anyDiffer ? 1 : 0;
}
