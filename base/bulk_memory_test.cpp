/*
 * Checks the size, zeroing and ownership of memory blocks, from no bytes at all to just over two
 * huge pages.
 */
#include "base/bulk_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

namespace {

bool AllZero(const BulkMemory& block) {
  const auto* bytes = static_cast<const unsigned char*>(block.Data());
  return std::all_of(bytes, bytes + block.Size(), [](unsigned char b) { return b == 0; });
}

}  // namespace

TEST(BulkMemory, GivesZeroedRoomOfAtLeastTheSizeAskedFor) {
  // Small, just below a huge page, one, and a little more than two.
  for (const std::size_t bytes : {std::size_t{1}, std::size_t{5000}, kHugePageBytes - 8,
                                  kHugePageBytes, 2 * kHugePageBytes + 1}) {
    BulkMemory block(bytes);
    ASSERT_NE(block.Data(), nullptr) << bytes;
    EXPECT_GE(block.Size(), bytes);
    // A block of huge pages is a whole number of them.
    if (bytes >= kHugePageBytes) {
      // The largest case, 2 * 2097152 + 1 bytes, passes only with at least three huge pages,
      // 6291456 bytes.
      EXPECT_EQ(block.Size() % kHugePageBytes, 0u) << bytes;
    }
    EXPECT_TRUE(AllZero(block)) << bytes;
    // Writes up to Size(), not just the bytes asked for, since the rounded-up tail must be usable
    // too.
    std::memset(block.Data(), 0x5a, block.Size());
  }
}

TEST(BulkMemory, MovesItsRoomAndHoldsNoneWhenAskedForNone) {
  EXPECT_EQ(BulkMemory(0).Data(), nullptr);
  BulkMemory first(4096);
  static_cast<char*>(first.Data())[100] = 'x';
  BulkMemory second(std::move(first));
  EXPECT_EQ(first.Data(), nullptr);
  EXPECT_EQ(first.Size(), 0u);
  EXPECT_EQ(static_cast<char*>(second.Data())[100], 'x');
  BulkMemory third(kHugePageBytes);
  // The target already owns a huge-page block, so the assignment must replace both pointer and
  // size: 4096 afterwards, not 2097152.
  third = std::move(second);
  EXPECT_EQ(static_cast<char*>(third.Data())[100], 'x');
  EXPECT_EQ(third.Size(), 4096u);
  EXPECT_EQ(second.Data(), nullptr);
}
