#include "ev-export/input/JsonCppFootprint.hh"

namespace EvExport {
namespace {

constexpr std::size_t kNodeBytes = 96;       // a std::map node: tree links, key, Json::Value
constexpr std::size_t kContainerBytes = 64;  // the std::map of an object or array

// glibc's block for a request of size bytes: its header besides, in 16-byte steps, 32 at least.
constexpr std::size_t Block(std::size_t size) {
  const std::size_t block = (size + 8 + 15) & ~static_cast<std::size_t>(15);
  return block < 32 ? 32 : block;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::size_t JsonCppTreeBytes(std::string_view text) {
  std::size_t bytes = 0;
  std::size_t values = 0;  // every value, the document itself too
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (IsBlank(c) || c == ',' || c == ':' || c == ']' || c == '}') {
      ++i;
    } else if (c == '{' || c == '[') {
      bytes += kContainerBytes;
      ++values;
      ++i;
    } else if (c == '"') {
      std::size_t end = i + 1;
      while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
      const std::size_t length = (end < text.size() ? end : text.size()) - i - 1;
      std::size_t next = end + 1;
      while (next < text.size() && IsBlank(text[next])) ++next;
      if (next < text.size() && text[next] == ':') {
        bytes += Block(length + 1);  // a key: its characters and a NUL
      } else {
        bytes += Block(length + 5);  // a string: its length, characters and a NUL
        ++values;
      }
      i = end + 1;
    } else {
      // A number, a word, or a byte that ends the parse there: one value at most.
      ++values;
      while (i < text.size() && !IsBlank(text[i]) && text[i] != ',' && text[i] != ']' && text[i] != '}' &&
             text[i] != ':')
        ++i;
    }
  }
  // The document itself is no node of a container.
  return bytes + (values > 0 ? values - 1 : 0) * kNodeBytes;
}

}  // namespace EvExport
