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

// The three digits of 0 to 999 and how many of them are trailing zeros: six
// digits are two look-ups, and where the text ends is known without a scan.
struct ThreeDigits {
  char digits[3];
  char trailingZeros;
};
// One entry more than the numbers: the copies of four bytes below may read a
// few bytes past the last.
struct ThreeDigitTable {
  ThreeDigits of[1001];
};
constexpr ThreeDigitTable MakeThreeDigitTable() {
  ThreeDigitTable table{};
  for (int n = 0; n < 1000; ++n) {
    table.of[n].digits[0] = static_cast<char>('0' + n / 100);
    table.of[n].digits[1] = static_cast<char>('0' + n / 10 % 10);
    table.of[n].digits[2] = static_cast<char>('0' + n % 10);
    table.of[n].trailingZeros = static_cast<char>(n == 0 ? 3 : n % 100 == 0 ? 2 : n % 10 == 0 ? 1 : 0);
  }
  return table;
}
constexpr ThreeDigitTable kThreeDigits = MakeThreeDigitTable();

// Four bytes of the table: digits, and after them what a later copy
// overwrites or the text's end leaves out. The text is put together from the
// table alone: reading back bytes just written in smaller pieces would make
// the processor wait for them.
void PutFour(char* out, const char* from) { std::memcpy(out, from, 4); }

char* Exact(double value, char* out) {
  return std::to_chars(out, out + kFormatGeneral6Room, value, std::chars_format::general, 6).ptr;
}

// Where the scaled value lies from the half it was rounded to.
enum class Side { below, on, above, unknown };

#ifdef __SIZEOF_INT128__
__extension__ typedef unsigned __int128 Wide;

constexpr Wide PowerOfTen(int n) {
  Wide power = 1;
  while (n-- > 0) power *= 10;
  return power;
}

// value against reference times 2^shift, shift below 128.
Side Compare(Wide value, Wide reference, int shift) {
  // value >> shift against reference, then the bits shifted out.
  const Wide high = value >> shift;
  if (high != reference) return high > reference ? Side::above : Side::below;
  return value - (high << shift) != 0 ? Side::above : Side::on;
}

// Where magnitude times 10^shift lies from half + 1/2, exactly: integers of
// up to 127 bits hold the significand times the power of ten, within the
// fast path's scales.
Side SideOfHalf(double magnitude, int shift, std::uint32_t half) {
  std::uint64_t bits;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const Wide significand = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  // magnitude = significand x 2^power; twice the value against the odd 2 x half + 1.
  const int power = static_cast<int>(bits >> 52) - 1075 + 1;
  const Wide odd = 2 * Wide{half} + 1;
  if (shift >= 0) {
    // significand x 10^shift x 2^power against odd: a value of the fast path is no integer, so power < 0.
    if (power >= 0) return Side::unknown;
    return Compare(significand * PowerOfTen(shift), odd, -power);
  }
  // significand x 2^power against odd x 10^-shift.
  const Wide scaledOdd = odd * PowerOfTen(-shift);
  if (power >= 0) {
    const Wide value = significand << power;
    return value == scaledOdd ? Side::on : value > scaledOdd ? Side::above : Side::below;
  }
  return Compare(significand, scaledOdd, -power);
}
#else
// Without integers of 128 bits std::to_chars decides.
Side SideOfHalf(double, int, std::uint32_t) { return Side::unknown; }
#endif

// Writes the rounded six digits (1000000 when rounding carried), the first
// of which has the decimal exponent given, in printf's %g notation at out.
inline char* WriteDigits(std::uint32_t digits, int exponent, char* out) {
  if (digits == 1000000) {
    digits = 100000;
    ++exponent;
  }
  const ThreeDigits& high = kThreeDigits.of[digits / 1000];
  const ThreeDigits& low = kThreeDigits.of[digits % 1000];
  const int significant = digits % 1000 != 0 ? 6 - low.trailingZeros : 3 - high.trailingZeros;
  const char* const h = high.digits;
  const char* const l = low.digits;

  // Each form is written with copies of fixed length, then cut to its length.
  if (exponent < -4 || exponent >= 6) {
    const int power = exponent < 0 ? -exponent : exponent;  // at most 27 here
    out[0] = h[0];
    PutFour(out + 2, h + 1);
    PutFour(out + 4, l);
    out[1] = '.';
    out += significant > 1 ? significant + 1 : 1;
    out[0] = 'e';
    out[1] = exponent < 0 ? '-' : '+';
    out[2] = static_cast<char>('0' + power / 10);
    out[3] = static_cast<char>('0' + power % 10);
    return out + 4;
  }
  if (exponent >= 0) {
    // The integer digits, the point, the rest: h0 h1 h2 l0 l1 l2 with the point after the first integerDigits.
    const int integerDigits = exponent + 1;
    if (integerDigits <= 3) {
      PutFour(out, h);
      PutFour(out + integerDigits + 1, h + integerDigits);
      PutFour(out + 4, l);
    } else {
      PutFour(out, h);
      PutFour(out + 3, l);
      PutFour(out + integerDigits + 1, l + integerDigits - 3);
    }
    out[integerDigits] = '.';
    return out + (significant > integerDigits ? significant + 1 : integerDigits);
  }
  // 0.000ddd: the point and -exponent - 1 zeros before the digits.
  std::memcpy(out, "0.000", 5);
  out += 1 - exponent;
  PutFour(out, h);
  PutFour(out + 3, l);
  return out + significant;
}

// A value scaled exactly onto a half: its exact side of it decides, and a
// tie, as printf rounds it, goes to the even neighbour. Out of line, and
// reached by a jump, so that the common path saves no registers for it.
[[gnu::noinline]] char* WriteHalf(double magnitude, int shift, std::uint32_t half, int exponent, char* out) {
  const Side side = SideOfHalf(magnitude, shift, half);
  if (side == Side::unknown) return Exact(magnitude, out);
  return WriteDigits(half + (side == Side::above || (side == Side::on && half % 2 == 1) ? 1 : 0), exponent, out);
}

}  // namespace

// One correctly rounded multiplication or division by an exact power of ten
// brings the value to six integer digits. Rounding is monotonic and the
// halves are doubles there, so the rounded value lies on the exact one's side
// of every half, or on the half itself: only then is the exact value needed,
// and it is worked out in integers. Beyond the exact powers, and for
// subnormals, std::to_chars decides.
char* FormatGeneral6(double value, char* out) {
  const double magnitude = std::fabs(value);
  *out = '-';
  out += std::signbit(value) ? 1 : 0;
  if (magnitude == 0) {
    *out = '0';
    return out + 1;
  }
  // log10(2) times the binary exponent: the decimal exponent or one below it.
  std::uint64_t bits;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int binaryExponent = static_cast<int>(bits >> 52) - 1023;
  int exponent = (binaryExponent * 78913) >> 18;
  // Where the next power of ten is exact, one comparison settles which.
  if (exponent >= -1 && exponent < kMaxExactPower && magnitude >= kExactPowersOfTen[exponent + 1]) ++exponent;
  double scaled = 0;
  int shift = 0;
  bool inRange = false;
  for (int attempt = 0; attempt < 3; ++attempt) {
    shift = 5 - exponent;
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
  if (!inRange) return Exact(magnitude, out);
  const auto whole = static_cast<std::uint32_t>(scaled);
  const double fraction = scaled - whole;
  if (fraction == 0.5) return WriteHalf(magnitude, shift, whole, exponent, out);
  return WriteDigits(whole + (fraction > 0.5 ? 1 : 0), exponent, out);
}
