#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace EventForms {

// A long text written a few characters at a time, in place at the end of a
// buffer that grows in steps: a formatter writes straight into Room, where
// a string appended to would check and copy for every piece.
class TextBuffer {
 public:
  explicit TextBuffer(std::size_t expected) { _text.resize(std::max<std::size_t>(expected, 64)); }

  // Room for size more characters at the end of the text; Wrote then takes
  // the end of what was written there.
  char* Room(std::size_t size) {
    if (_text.size() - _used < size) _text.resize(std::max(2 * _text.size(), _used + size));
    return &_text[_used];
  }
  void Wrote(const char* end) { _used = static_cast<std::size_t>(end - _text.data()); }

  void Append(const char* text, std::size_t size) {
    std::memcpy(Room(size), text, size);
    _used += size;
  }
  void Append(char c) {
    *Room(1) = c;
    ++_used;
  }

  std::size_t size() const { return _used; }
  // Drops what was written past size.
  void Truncate(std::size_t size) { _used = std::min(size, _used); }

  std::string_view View() const { return {_text.data(), _used}; }
  // The text, once written; the buffer's room goes with it.
  std::string Take() && {
    _text.resize(_used);
    return std::move(_text);
  }

 private:
  std::string _text;  // the text, then room for more
  std::size_t _used = 0;
};

}  // namespace EventForms
