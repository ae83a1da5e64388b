#pragma once

#include <string_view>

namespace EvExport {

// Whether a line holds no spill: nothing but white space as Unicode counts it
// (the blanks of JSON, form feed, vertical tab, the no-break space, the wide
// spaces of U+2000 to U+200A, ...) and byte-order marks, in UTF-8.
bool IsBlankLine(std::string_view line);

// The length of the byte-order mark that begins line, else 0.
std::size_t LeadingByteOrderMark(std::string_view line);

}  // namespace EvExport
