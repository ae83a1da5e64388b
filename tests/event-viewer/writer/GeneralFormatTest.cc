#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iomanip>
#include <limits>
#include <string>

#include "event-viewer/GeneralFormat.hh"
#include "tests/support/DoubleFamilies.hh"

namespace {

// In exactly the room the formatter may use, so that the sanitizers see any byte past it.
std::string Formatted(double value) {
  char text[kFormatGeneral6Room];
  return std::string(text, FormatGeneral6(value, text));
}

std::string Printed(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

TEST(GeneralFormatTest, WritesTheTextOfPrintfForEdgeValues) {
  const double values[] = {
      0.0,
      -0.0,
      1.0,
      -1.0,
      0.5,
      123456.0,
      1234567.0,
      100000.0,
      999999.0,
      999999.4,
      999999.5,        // a tie in the sixth digit: the even neighbour
      999999.5000001,  // past the tie: the next power of ten, one digit
      1e6,
      0.0001,
      0.00001,
      9.999995e-5,  // rounds up into the fixed notation
      9.999994e-5,
      99999.95,
      0.1,
      2.0 / 3.0,
      1e-17,  // the last scale of the fast path
      1e-18,
      1e22,
      1e23,
      1e28,
      123456.5,
      0.1234565,
      5673390.0,  // the no-data marker
      98.663,
      13908.0,
      -17.54,
      std::numeric_limits<double>::min(),
      std::numeric_limits<double>::denorm_min(),
      std::numeric_limits<double>::max(),
      std::numeric_limits<double>::lowest(),
      std::nextafter(1e5, 0.0),
      std::nextafter(1e-4, 0.0),
  };
  for (double value : values) {
    SCOPED_TRACE(Printed(value));
    EXPECT_EQ(Formatted(value), Printed(value));
  }
}

// A few hundred thousand values of each family that a fast formatter gets
// wrong first; the benchmark bench_general_format checks many millions more.
TEST(GeneralFormatTest, WritesTheTextOfPrintfForGeneratedValues) {
  constexpr int kPerFamily = 100000;
  for (const double_families::Family family : double_families::kFamilies) {
    SCOPED_TRACE(double_families::NameOf(family));
    double_families::Generator values(family, 20240611);
    int differing = 0;
    for (int i = 0; i < kPerFamily; ++i) {
      const double value = values.Next();
      const std::string formatted = Formatted(value);
      const std::string printed = Printed(value);
      if (formatted != printed && ++differing <= 5) {
        ADD_FAILURE() << std::setprecision(17) << value << ": " << formatted << " instead of " << printed;
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace
