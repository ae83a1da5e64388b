#pragma once

#include <cstddef>

// The bytes FormatGeneral6 may use at out: its text is at most 13 of them.
inline constexpr std::size_t kFormatGeneral6Room = 32;

// Writes a finite value exactly as printf's %g (precision 6) does, at out,
// and returns the end. About three times as fast as std::to_chars in that
// format, so every form that prints the HepRep file's numbers uses it.
char* FormatGeneral6(double value, char* out);
