#include "racefile/char_stack.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void RecordAll(CharStack& stack, const std::string& text) {
  for (char c : text) stack.Record(c);
}

std::string ReadAllPending(CharStack& stack) {
  std::string out;
  while (stack.HasPending()) out.push_back(stack.ReadPending());
  return out;
}

// 300 characters run past the 255-character blocks the replay once used;
// every character must come back in order.
std::string Numbered(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text.push_back(static_cast<char>('!' + i % 90));
  return text;
}

TEST(CharStack, RestoreReplaysEverythingSinceTheMarkInOrder) {
  CharStack stack;
  RecordAll(stack, "ab");
  stack.PushMark();
  const std::string text = Numbered(300);
  RecordAll(stack, text);
  EXPECT_FALSE(stack.HasPending());
  stack.RestoreMark();
  EXPECT_EQ(stack.Offset(), 2u);
  EXPECT_EQ(ReadAllPending(stack), text);
  // The mark stays: a second rewind gives the same characters again.
  stack.RestoreMark();
  EXPECT_EQ(ReadAllPending(stack), text);
  EXPECT_EQ(stack.Offset(), 302u);
}

TEST(CharStack, UnreadStepsBackOneCharacter) {
  CharStack stack;
  RecordAll(stack, "xy");
  stack.Unread();
  ASSERT_TRUE(stack.HasPending());
  EXPECT_EQ(stack.ReadPending(), 'y');
  EXPECT_FALSE(stack.HasPending());
}

TEST(CharStack, NestedMarksRestoreTheMostRecent) {
  CharStack stack;
  stack.PushMark();
  RecordAll(stack, "abc");
  stack.PushMark();
  RecordAll(stack, "def");
  stack.RestoreMark();
  EXPECT_EQ(ReadAllPending(stack), "def");
  stack.DropMark();
  // The outer mark still holds everything: nothing was released.
  EXPECT_EQ(stack.Held(), 6u);
  stack.RestoreMark();
  EXPECT_EQ(ReadAllPending(stack), "abcdef");
}

TEST(CharStack, DroppingTheOnlyMarkReleasesWhatWasDelivered) {
  CharStack stack;
  stack.PushMark();
  RecordAll(stack, Numbered(1000));
  stack.RestoreMark();
  for (int i = 0; i < 600; ++i) stack.ReadPending();
  stack.DropMark();
  // Only the 400 pending characters are kept, and offsets go on counting.
  EXPECT_EQ(stack.Held(), 400u);
  EXPECT_EQ(stack.Offset(), 600u);
  stack.PushMark();
  EXPECT_EQ(ReadAllPending(stack), Numbered(1000).substr(600));
  stack.RestoreMark();
  EXPECT_EQ(stack.Offset(), 600u);
}

TEST(CharStack, RestoreAndDropWithoutMarkDoNothing) {
  CharStack stack;
  RecordAll(stack, "abc");
  stack.RestoreMark();
  stack.DropMark();
  EXPECT_FALSE(stack.HasPending());
  EXPECT_EQ(stack.Held(), 3u);
}

TEST(CharStack, PositionsCountLinesAcrossReleasedHistory) {
  CharStack stack;
  stack.PushMark();
  RecordAll(stack, "ab\ncd\r\nef");
  EXPECT_EQ(stack.PositionOf(0).line, 1u);
  EXPECT_EQ(stack.PositionOf(1).column, 2u);
  EXPECT_EQ(stack.PositionOf(2).column, 3u);  // the line feed ends line 1
  EXPECT_EQ(stack.PositionOf(3).line, 2u);
  EXPECT_EQ(stack.PositionOf(3).column, 1u);
  EXPECT_EQ(stack.PositionOf(5).column, 3u);  // a carriage return is a byte
  stack.RestoreMark();
  for (int i = 0; i < 8; ++i) stack.ReadPending();  // up to "f" of line 3
  stack.DropMark();
  stack.PushMark();
  const LineColumn f = stack.PositionOf(8);
  EXPECT_EQ(f.line, 3u);
  EXPECT_EQ(f.column, 2u);
  // Released again in the middle of a line, with no line feed released.
  stack.ReadPending();
  stack.DropMark();
  const LineColumn end = stack.PositionOf(9);
  EXPECT_EQ(end.line, 3u);
  EXPECT_EQ(end.column, 3u);
}

}  // namespace
