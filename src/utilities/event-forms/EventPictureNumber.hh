#pragma once

namespace EventForms {

// The most characters FormatFixed1 writes: a sign, the 309 integer digits of
// the largest double, the point and the tenth.
constexpr int kFixed1Length = 312;

// Writes a page coordinate of the pictures with one decimal at out, which has
// room for kFixed1Length characters, exactly
// as printf's %.1f and std::to_chars(fixed, 1) write it: the exact binary
// value rounded half to even, a minus sign whenever the sign bit is set (-0.0
// too). Returns the end. A page coordinate (below 9999 in magnitude) is
// rounded from ten times its value unless that lies within 1e-9 of a tie;
// the ties and the other values below 2^53 are rounded in integers, exactly;
// the rest, and the infinities and NaN, go to std::to_chars.
char* FormatFixed1(double value, char* out);

}  // namespace EventForms
