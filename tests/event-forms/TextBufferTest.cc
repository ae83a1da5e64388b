// The buffer the long texts of the forms are written in: what is written
// stays, in order, however far past the expected size the text grows.
#include <gtest/gtest.h>

#include <charconv>
#include <string>

#include "event-forms/TextBuffer.hh"

namespace EventForms {
namespace {

TEST(TextBufferTest, KeepsTheTextThroughEveryGrowth) {
  for (const std::size_t expected : {0, 1, 64, 100, 5000}) {
    SCOPED_TRACE(expected);
    TextBuffer buffer(expected);
    std::string same;
    for (int i = 0; i < 3000; ++i) {
      // Pieces of three kinds and lengths: a character, copied text, a number written in place.
      buffer.Append(',');
      same += ',';
      const std::string word(static_cast<std::size_t>(i % 37), static_cast<char>('a' + i % 26));
      buffer.Append(word.data(), word.size());
      same += word;
      char* const at = buffer.Room(64);
      buffer.Wrote(std::to_chars(at, at + 64, i * 7919).ptr);
      same += std::to_string(i * 7919);
      EXPECT_EQ(buffer.size(), same.size());
    }
    EXPECT_EQ(buffer.Text(), same);
  }
}

TEST(TextBufferTest, TruncateDropsOnlyWhatFollows) {
  TextBuffer buffer(8);
  buffer.Append("[{\"a\":", 6);
  const std::size_t mark = buffer.size();
  buffer.Append("[1,2,3]", 7);
  buffer.Truncate(mark);
  buffer.Append("[]", 2);
  buffer.Truncate(100);  // past the end: nothing to drop
  EXPECT_EQ(buffer.Text(), "[{\"a\":[]");
}

}  // namespace
}  // namespace EventForms
