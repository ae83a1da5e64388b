#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "event-viewer/GrowingText.hh"

namespace {

// Pieces of every size up to past the first capacity, by each way of adding:
// the text is what a string built alongside holds, across every growth.
TEST(GrowingTextTest, KeepsEveryPieceAcrossGrowth) {
  GrowingText text;
  std::string expected;
  for (std::size_t size = 0; size < 6000; size += 7) {
    const std::string piece(size, static_cast<char>('a' + size % 26));
    switch (size % 3) {
      case 0:
        text.Append(piece);
        break;
      case 1: {
        char* at = text.Room(size + 64);  // more room than is used
        std::memcpy(at, piece.data(), size);
        text.Extend(at + size);
        break;
      }
      case 2:
        for (char c : piece) text.Append(c);
        break;
    }
    expected += piece;
    ASSERT_EQ(text.size(), expected.size());
  }
  EXPECT_EQ(text.view(), expected);
}

TEST(GrowingTextTest, EmptiedKeepsItsMemoryAndStartsAgain) {
  GrowingText text;
  EXPECT_TRUE(text.empty());
  text.Append(std::string(10000, 'x'));
  const char* memory = text.data();
  text.clear();
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(text.view(), "");
  text.Append("again");
  EXPECT_EQ(text.view(), "again");
  EXPECT_EQ(text.data(), memory);
  EXPECT_EQ(text.Room(9000), memory + 5);  // within what it holds: no growth
}

}  // namespace
