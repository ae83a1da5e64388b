#include "ev-export/input/BlankLine.hh"

#include <cstddef>

namespace EvExport {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The length of the white-space character at the start of text, else 0.
std::size_t WhiteSpaceAt(std::string_view text) {
  switch (static_cast<unsigned char>(text[0])) {
    case ' ':
    case '\t':
    case '\r':
    case '\f':
    case '\v':
      return 1;
    default:
      break;
  }
  // The characters beyond ASCII that Unicode counts as white space, and the byte-order mark.
  static constexpr std::string_view kWide[] = {
      "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
      "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
      "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80", kByteOrderMark,
  };
  for (std::string_view space : kWide) {
    if (text.substr(0, space.size()) == space) return space.size();
  }
  return 0;
}

}  // namespace

bool IsBlankLine(std::string_view line) {
  while (!line.empty()) {
    const std::size_t length = WhiteSpaceAt(line);
    if (length == 0) return false;
    line.remove_prefix(length);
  }
  return true;
}

std::size_t LeadingByteOrderMark(std::string_view line) {
  return line.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
}

}  // namespace EvExport
