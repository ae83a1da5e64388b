// The pictures' page numbers: one decimal, the same text as std::to_chars in
// fixed format with precision 1 (what the pictures wrote before) and as
// printf's %.1f, on a table of edge values and on generated ones of every kind.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "event-forms/EventPictureNumber.hh"

namespace EventForms {
namespace {

// What FormatFixed1 writes, into a buffer one character longer than the room
// it may use, whose last character it must leave as it was.
std::string Formatted(double value) {
  char buffer[kFixed1Length + 1];
  std::memset(buffer, '#', sizeof buffer);
  const char* end = FormatFixed1(value, buffer);
  EXPECT_LE(end - buffer, kFixed1Length);
  EXPECT_EQ(buffer[kFixed1Length], '#') << "written beyond the room";
  return std::string(static_cast<const char*>(buffer), end);
}

std::string ToChars(double value) {
  char digits[400];
  return std::string(digits, std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 1).ptr);
}

std::string Printf(double value) {
  char digits[400];
  std::snprintf(digits, sizeof digits, "%.1f", value);
  return digits;
}

double FromBits(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

TEST(EventPictureNumberTest, EdgeValues) {
  const double two53 = 9007199254740992.0;
  struct Case {
    double value;
    const char* text;
  } const cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {-0.04, "-0.0"},  // a minus sign whenever the sign bit is set
      {-0.05, "-0.1"},  // 0.05 lies a little above its decimal
      {0.25, "0.2"},    // exact ties round to the even tenth
      {0.75, "0.8"},
      {1.25, "1.2"},
      {-1.75, "-1.8"},
      {0.35, "0.3"},  // a little below its decimal
      {0.45, "0.5"},  // a little above
      {9.95, "9.9"},
      {99.96, "100.0"},  // rounding carries into a new digit
      {1199.95, "1200.0"},
      {999.96, "1000.0"},  // into a fourth digit before the point
      {-1199.94, "-1199.9"},
      {9998.96, "9999.0"},  // the largest rounded from ten times the value
      {9999.04, "9999.0"},  // the first rounded in integers
      {1e-300, "0.0"},
      {std::numeric_limits<double>::denorm_min(), "0.0"},
      {-std::numeric_limits<double>::denorm_min(), "-0.0"},
      {4503599627370495.5, "4503599627370495.5"},  // the last halves a double holds
      {two53 - 1, "9007199254740991.0"},           // the largest value rounded in integers
      {two53, "9007199254740992.0"},               // the first given to std::to_chars
      {-1e20, "-100000000000000000000.0"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Formatted(c.value), c.text);
    EXPECT_EQ(Formatted(c.value), ToChars(c.value));
    EXPECT_EQ(Formatted(c.value), Printf(c.value));
  }
  EXPECT_EQ(Formatted(std::numeric_limits<double>::max()), ToChars(std::numeric_limits<double>::max()));
  EXPECT_EQ(Formatted(-std::numeric_limits<double>::max()).size(), static_cast<std::size_t>(kFixed1Length));
  EXPECT_EQ(Formatted(std::numeric_limits<double>::quiet_NaN()), ToChars(std::numeric_limits<double>::quiet_NaN()));
}

// Generated values of every kind that a page number can be, each with its two
// neighbours, against the old formatting; a sample of them against printf too.
TEST(EventPictureNumberTest, GeneratedValuesAsBefore) {
  std::mt19937_64 random(20240611);
  std::uniform_real_distribution<double> page(-2000.0, 3000.0);
  std::uniform_int_distribution<int> power(-30, 60);
  std::uniform_int_distribution<std::int64_t> tenth(-12000000, 12000000);
  std::uniform_int_distribution<int> bitsBelow(1, 56);
  const auto generated = [&](int kind) {
    switch (kind) {
      case 0:  // any bit pattern: every exponent, subnormals, infinities and NaNs
        return FromBits(random());
      case 1:  // coordinates within and around a page
        return page(random);
      case 2:  // any magnitude up to past 2^53
        return page(random) * std::pow(2.0, power(random));
      case 3:  // halfway between two tenths, as near as a double comes
        return (static_cast<double>(tenth(random)) + 0.5) / 10;
      default: {  // dyadic values with few fraction bits: the exact ties among them
        const int below = bitsBelow(random);
        return std::ldexp(static_cast<double>(random() >> (8 + below % 8)), -below);
      }
    }
  };
  long compared = 0, differing = 0;
  for (int i = 0; i < 400000; ++i) {
    const double centre = generated(i % 5);
    for (const double value : {std::nextafter(centre, -HUGE_VAL), centre, std::nextafter(centre, HUGE_VAL)}) {
      ++compared;
      const std::string text = Formatted(value);
      if (text != ToChars(value) || (i % 16 == 0 && text != Printf(value))) {
        char exact[40];
        std::snprintf(exact, sizeof exact, "%a", value);
        if (++differing <= 10) ADD_FAILURE() << exact << ": " << text << " against " << ToChars(value);
      }
    }
  }
  EXPECT_EQ(differing, 0) << "of " << compared;
}

}  // namespace
}  // namespace EventForms
