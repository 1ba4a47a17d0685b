/*
 * Checks that a message log hands out its newest message first, runs dry after the oldest and
 * empties on release.
 */
#include "base/message_log.h"

#include <gtest/gtest.h>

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
  EXPECT_FALSE(log.Next());
  log.Release();
  EXPECT_FALSE(log.HasMessages());
}
