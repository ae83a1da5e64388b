#include "event-forms/EventPictureNumber.hh"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace EventForms {
namespace {

// "00" to "99".
constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The exact binary value rounded half to even, in integers below 2^53.
char* Exactly(double value, char* out) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  // value = mantissa * 2^exponent exactly.
  const std::uint64_t mantissa = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  const int exponent = (biased == 0 ? 1 : biased) - 1075;
  if (exponent > 0) {  // 2^53 and beyond, the infinities and NaN
    return std::to_chars(out, out + kFixed1Length, value, std::chars_format::fixed, 1).ptr;
  }
  // Tenths: ten times the value, below 2^57, rounded to the nearest integer, half to even.
  const std::uint64_t times10 = mantissa * 10;
  const int shift = -exponent;
  std::uint64_t tenths = 0;
  if (shift == 0) {
    tenths = times10;
  } else if (shift < 58) {  // from 58 on, times10 / 2^shift is below a half: 0
    tenths = times10 >> shift;
    const std::uint64_t rest = times10 & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    if (rest > half || (rest == half && (tenths & 1) != 0)) ++tenths;
  }
  if (negative) *out++ = '-';
  // The integer digits, at most 17, are counted first and written in place
  // from the last, two at a time: a few stores, and nothing read back.
  std::uint64_t whole = tenths / 10;
  int length = 1;
  for (std::uint64_t power = 10; length < 17 && whole >= power; power *= 10) ++length;
  out[length] = '.';
  out[length + 1] = static_cast<char>('0' + tenths % 10);
  char* at = out + length;
  for (; whole >= 100; whole /= 100) {
    at -= 2;
    std::memcpy(at, kPairs + 2 * (whole % 100), 2);
  }
  if (whole >= 10) {
    std::memcpy(at - 2, kPairs + 2 * whole, 2);
  } else {
    at[-1] = static_cast<char>('0' + whole);
  }
  return out + length + 2;
}

}  // namespace

// Most page coordinates are far from a tie between two tenths: ten times the
// value, as rounded, then rounds as the exact value does, and the digits are
// at most four before the point (below 9999, so 9999.0 at the most).
char* FormatFixed1(double value, char* out) {
  const double magnitude = std::fabs(value);
  if (!(magnitude < 9999.0)) return Exactly(value, out);
  const double times10 = magnitude * 10;  // within 2^-37 of ten times the value
  const double below = std::floor(times10);
  const double part = times10 - below;  // exact
  if (std::fabs(part - 0.5) < 1e-9) return Exactly(value, out);
  const auto tenths = static_cast<std::uint32_t>(below) + (part > 0.5 ? 1 : 0);
  const std::uint32_t whole = tenths / 10;
  if (std::signbit(value)) *out++ = '-';
  if (whole < 10) {
    *out++ = static_cast<char>('0' + whole);
  } else if (whole < 100) {
    std::memcpy(out, kPairs + 2 * whole, 2);
    out += 2;
  } else {
    if (whole < 1000) {
      *out++ = static_cast<char>('0' + whole / 100);
    } else {
      std::memcpy(out, kPairs + 2 * (whole / 100), 2);
      out += 2;
    }
    std::memcpy(out, kPairs + 2 * (whole % 100), 2);
    out += 2;
  }
  out[0] = '.';
  out[1] = static_cast<char>('0' + tenths % 10);
  return out + 2;
}

}  // namespace EventForms
