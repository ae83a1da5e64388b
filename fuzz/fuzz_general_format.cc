// The writer's number formatter against printf's %g: a double from the raw
// bytes, or a few decimal digits at a decimal scale (the numbers of a spill,
// where the rounding to six digits is most often close).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "event-viewer/GeneralFormat.hh"

namespace {

double ValueOf(const uint8_t* data, size_t size) {
  if (size >= 9 && data[0] % 2 == 0) {
    double value;
    std::memcpy(&value, data + 1, sizeof value);
    return value;
  }
  std::uint64_t digits = 0;
  std::memcpy(&digits, data + 1, std::min<size_t>(size - 1, 7));
  const int scale = size >= 9 ? static_cast<int8_t>(data[8]) % 40 : 0;
  const double value = static_cast<double>(digits % 100000000000000) * std::pow(10.0, scale - 12);
  return data[0] % 4 == 1 ? -value : value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const double value = ValueOf(data, size);
  if (!std::isfinite(value)) return 0;
  char formatted[kFormatGeneral6Room];
  char printed[64];
  *FormatGeneral6(value, formatted) = '\0';
  std::snprintf(printed, sizeof printed, "%g", value);
  if (std::strcmp(formatted, printed) != 0) {
    std::fprintf(stderr, "FormatGeneral6(%.17g) wrote %s, %%g writes %s\n", value, formatted, printed);
    std::abort();
  }
  return 0;
}
