#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

// Text built at its end by a writer that knows how many bytes a piece takes
// at most: it asks for that much room, writes into it and says where it
// stopped. Growing neither zero-fills the room (as resizing a std::string
// would) nor builds a piece elsewhere first; emptied, the text keeps its
// memory for the next one.
class GrowingText {
 public:
  const char* data() const { return bytes.get(); }
  std::size_t size() const { return length; }
  bool empty() const { return length == 0; }
  std::string_view view() const { return {bytes.get(), length}; }
  void clear() { length = 0; }

  // Where the next byte goes, with at least room bytes writable from there;
  // valid until the text grows again.
  char* Room(std::size_t room) {
    if (room > capacity - length) Grow(room);
    return bytes.get() + length;
  }
  // The bytes written into the room up to end become the text's.
  void Extend(const char* end) { length = static_cast<std::size_t>(end - bytes.get()); }

  void Append(std::string_view text) {
    char* at = Room(text.size());
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    length += text.size();
  }
  void Append(char c) {
    *Room(1) = c;
    ++length;
  }

 private:
  void Grow(std::size_t room);

  std::unique_ptr<char[]> bytes;
  std::size_t length = 0;
  std::size_t capacity = 0;
};
