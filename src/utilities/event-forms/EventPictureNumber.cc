#include "event-forms/EventPictureNumber.hh"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace EventForms {
namespace {

// "00" to "99".
constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

}  // namespace

char* FormatFixed1(double value, char* out) {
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

}  // namespace EventForms
