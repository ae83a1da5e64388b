#pragma once

// Writes a finite value exactly as printf's %g (precision 6) does, at out,
// and returns the end: at most 13 characters. About twice as fast as
// std::to_chars in that format, so every form that prints the HepRep file's
// numbers uses it.
char* FormatGeneral6(double value, char* out);
