#include "event-viewer/GeneralFormat.hh"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Powers of ten that doubles hold exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPower = 22;

}  // namespace

// One correctly rounded multiplication or division by an exact power of ten
// brings the value to six integer digits. Where that cannot settle the
// rounding (a near-tie, a scale beyond the exact powers, zero or a subnormal)
// std::to_chars decides.
char* FormatGeneral6(double value, char* out) {
  const double magnitude = std::fabs(value);
  // log10(2) times the binary exponent: the decimal exponent or one below it.
  std::uint64_t bits;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int binaryExponent = static_cast<int>(bits >> 52) - 1023;
  int exponent = (binaryExponent * 78913) >> 18;
  double scaled = 0;
  bool inRange = false;
  for (int attempt = 0; attempt < 3 && magnitude >= 1e-300; ++attempt) {
    const int shift = 5 - exponent;
    if (shift > kMaxExactPower || shift < -kMaxExactPower) break;
    scaled = shift >= 0 ? magnitude * kExactPowersOfTen[shift] : magnitude / kExactPowersOfTen[-shift];
    if (scaled < 1e5) {
      --exponent;
    } else if (scaled >= 1e6) {
      ++exponent;
    } else {
      inRange = true;
      break;
    }
  }
  const double whole = std::floor(scaled);
  const double fraction = scaled - whole;
  // The scaled value is within 1e-10 of the exact one: only a near-tie is in doubt.
  if (!inRange || std::fabs(fraction - 0.5) < 1e-9) {
    return std::to_chars(out, out + 32, value, std::chars_format::general, 6).ptr;
  }
  long digits = static_cast<long>(whole) + (fraction > 0.5 ? 1 : 0);
  if (digits == 1000000) {
    digits = 100000;
    ++exponent;
  }
  char d[6];
  for (int i = 5; i >= 0; --i) {
    d[i] = static_cast<char>('0' + digits % 10);
    digits /= 10;
  }
  int significant = 6;
  while (significant > 1 && d[significant - 1] == '0') --significant;

  if (std::signbit(value)) *out++ = '-';
  if (exponent < -4 || exponent >= 6) {
    *out++ = d[0];
    if (significant > 1) {
      *out++ = '.';
      for (int i = 1; i < significant; ++i) *out++ = d[i];
    }
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    const int power = exponent < 0 ? -exponent : exponent;
    *out++ = static_cast<char>('0' + power / 10);
    *out++ = static_cast<char>('0' + power % 10);
  } else if (exponent >= 0) {
    for (int i = 0; i <= exponent; ++i) *out++ = d[i];
    if (significant > exponent + 1) {
      *out++ = '.';
      for (int i = exponent + 1; i < significant; ++i) *out++ = d[i];
    }
  } else {
    *out++ = '0';
    *out++ = '.';
    for (int i = -1; i > exponent; --i) *out++ = '0';
    for (int i = 0; i < significant; ++i) *out++ = d[i];
  }
  return out;
}
