/*
 * Checks that a message log gives its messages newest first through its cursor, and in either
 * order through its walks. HasMessages puts the cursor back on the newest message, so it comes
 * before the calls of Next.
 */
#include "base/message_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(MessageLog, NewestMessageComesFirst) {
  MessageLog log;
  EXPECT_FALSE(log.HasMessages());
  EXPECT_FALSE(log.Next());
  log.Add("A");
  log.Add("B");
  ASSERT_TRUE(log.HasMessages());
  EXPECT_EQ(log.Next(), "B");
  EXPECT_EQ(log.Next(), "A");
  EXPECT_FALSE(log.Next());
  // Past the last message the cursor stays at the end and does not start over.
  EXPECT_FALSE(log.Next());
  log.Release();
  EXPECT_FALSE(log.HasMessages());
}

TEST(MessageLog, WalksGiveEveryMessageInEitherOrder) {
  MessageLog log;
  for (const char* message : {"A", "B", "C"}) log.Add(message);
  EXPECT_EQ(std::vector<std::string>(log.NewestFirst().begin(), log.NewestFirst().end()),
            (std::vector<std::string>{"C", "B", "A"}));
  const auto oldest = log.OldestFirst();
  EXPECT_EQ(std::vector<std::string>(oldest.begin(), oldest.end()),
            (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(log.Item(1), "C");
  EXPECT_EQ(log.Item(3), "A");
}
