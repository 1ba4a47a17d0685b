/*
 * Checks StringList through its public calls, on fresh lists in each case. Item and Count show the
 * entries, while the cursor shows only in what Next returns. Since a successful Next also moves
 * the cursor, the order of calls within a case matters.
 */
#include "base/string_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The list comes back with its cursor unset, so a case must call Reset before Next yields
// anything.
StringList ListOf(std::initializer_list<const char*> texts) {
  StringList list;
  for (const char* t : texts) list.Append(t);
  return list;
}

}  // namespace

TEST(StringList, AppendPrependAndItems) {
  StringList list = ListOf({"b", "c"});
  list.Prepend("a");
  EXPECT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.Item(1), "a");
  EXPECT_EQ(list.Item(3), "c");
  EXPECT_FALSE(list.Item(0));
  EXPECT_FALSE(list.Item(4));
}

TEST(StringList, CursorStopsAfterTheLastEntry) {
  StringList list = ListOf({"a", "b"});
  EXPECT_FALSE(list.Next());  // not reset yet
  ASSERT_TRUE(list.Reset());
  EXPECT_EQ(list.Next(), "a");
  EXPECT_EQ(list.Next(), "b");
  EXPECT_FALSE(list.Next());
  EXPECT_FALSE(list.Next());
  StringList empty;
  EXPECT_FALSE(empty.Reset());
  EXPECT_FALSE(empty.Next());
}

TEST(StringList, DeleteMovesACursorOnTheEntryToTheNext) {
  StringList list = ListOf({"a", "b", "c"});
  list.Reset();
  list.Next();  // cursor on "b"
  // The cursor is at index 1, the very index removed, so it stays at 1, where "c" now stands.
  list.Delete(2);
  EXPECT_EQ(list.Next(), "c");
  list.Delete(2);  // the last one
  EXPECT_EQ(list.Count(), 1u);
  list.Append("d");
  EXPECT_EQ(list.Item(2), "d");
  list.Delete(5);  // no such entry
  list.Delete(0);
  EXPECT_EQ(list.Count(), 2u);
}

TEST(StringList, DeleteFirstRemovesAPrefixOrNothing) {
  StringList list = ListOf({"a", "b", "c"});
  // A number beyond the 3 entries removes nothing; it is not cut down to 3.
  list.DeleteFirst(4);
  EXPECT_EQ(list.Count(), 3u);
  list.DeleteFirst(0);
  EXPECT_EQ(list.Count(), 3u);
  list.DeleteFirst(2);
  EXPECT_EQ(list.Count(), 1u);
  EXPECT_EQ(list.Item(1), "c");
  EXPECT_FALSE(list.Next());
  list.DeleteFirst(1);
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_FALSE(list.Reset());
}

TEST(StringList, CursorKeepsItsEntryWhileEntriesAreAddedAtEitherEnd) {
  StringList list = ListOf({"b", "c"});
  list.Reset();
  list.Next();  // cursor on "c"
  // The cursor goes from index 1 to 2 with "c". Reading "c" takes it to 3, the count, which clears
  // it; otherwise "d", appended at index 3, would be read next.
  list.Prepend("a");
  EXPECT_EQ(list.Next(), "c");
  list.Append("d");  // after the cursor has passed the last entry
  EXPECT_FALSE(list.Next());
  EXPECT_EQ(std::vector<std::string>(list.begin(), list.end()),
            (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(std::vector<std::string>(list.rbegin(), list.rend()),
            (std::vector<std::string>{"d", "c", "b", "a"}));
}
