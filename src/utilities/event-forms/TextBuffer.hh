#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

namespace EventForms {

// A long text written a few characters at a time, in place at the end of a
// buffer that grows in steps: a formatter writes straight into Room, where
// a string appended to would check and copy for every piece. The room is
// never filled in advance, so what is not written costs no memory.
class TextBuffer {
 public:
  explicit TextBuffer(std::size_t expected)
      : _capacity(std::max<std::size_t>(expected, 64)), _text(new char[_capacity]) {}

  // Room for size more characters at the end of the text; Wrote then takes
  // the end of what was written there.
  char* Room(std::size_t size) {
    if (_capacity - _used < size) Grow(size);
    return _text.get() + _used;
  }
  void Wrote(const char* end) { _used = static_cast<std::size_t>(end - _text.get()); }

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

  // The text written, in a string of its own size.
  std::string Text() const { return std::string(_text.get(), _used); }

 private:
  void Grow(std::size_t size) {
    _capacity = std::max(2 * _capacity, _used + size);
    std::unique_ptr<char[]> larger(new char[_capacity]);
    std::memcpy(larger.get(), _text.get(), _used);
    _text = std::move(larger);
  }

  std::size_t _capacity;
  std::unique_ptr<char[]> _text;  // the text, then room for more
  std::size_t _used = 0;
};

}  // namespace EventForms
