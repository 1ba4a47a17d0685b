/*
 * Checks that a RecordStore hands back spans that keep their contents while later records are
 * added. Each test stores records that RecordsOf derives from a lane number, then has IsCopyOf
 * derive them again and compare, so no second copy is held. The checks run after the last Keep,
 * when growth or another thread could have spoilt earlier records.
 */
#include "sim/record_store.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <span>
#include <thread>
#include <vector>

namespace {

// Records that tell whose they are: lane `lane`'s record k.
std::vector<ProbeResult> RecordsOf(std::size_t lane, std::size_t count) {
  std::vector<ProbeResult> records(count);
  for (std::size_t k = 0; k < count; ++k) {
    // Lane 3's record 2 gets time 3.002; the same expression yields the same double again, so
    // IsCopyOf can compare exactly.
    records[k].time = static_cast<double>(lane) + 0.001 * static_cast<double>(k);
    records[k].probe = k;
  }
  return records;
}

bool IsCopyOf(std::span<const ProbeResult> kept, std::size_t lane, std::size_t count) {
  if (kept.size() != count) return false;
  const std::vector<ProbeResult> records = RecordsOf(lane, count);
  for (std::size_t k = 0; k < count; ++k) {
    if (kept[k].time != records[k].time || kept[k].probe != records[k].probe) return false;
  }
  return true;
}

}  // namespace

TEST(RecordStore, KeepsEveryLanesRecordsWhileTheStoreGrows) {
  // Enough lanes to fill many blocks, of 13 records as a race of ten probes
  // writes, some of none, and one larger than the largest block.
  RecordStore store;
  std::vector<std::span<const ProbeResult>> kept;
  constexpr std::size_t kLanes = 30000;
  constexpr std::size_t kHugeLane = 7777;
  const auto countOf = [](std::size_t lane) -> std::size_t {
    // Exceeds the 32 MiB cap on doubling, so Take must size this block by the request.
    if (lane == kHugeLane) return 150000;  // about 45 MB of records
    return lane % 100 == 0 ? 0 : 13;
  };
  for (std::size_t lane = 0; lane < kLanes; ++lane) {
    const std::vector<ProbeResult> records = RecordsOf(lane, countOf(lane));
    // The source vector dies with this iteration, so the kept span must point into the store's own
    // memory.
    kept.push_back(store.Keep(records));
  }
  for (std::size_t lane = 0; lane < kLanes; ++lane) {
    ASSERT_TRUE(IsCopyOf(kept[lane], lane, countOf(lane))) << lane;
  }
}

TEST(RecordStore, KeepsTheRecordsExpectedInOneBlockAndMoreBeyond) {
  RecordStore store;
  constexpr std::size_t kLanes = 10;
  store.Expect(kLanes * 13);
  std::vector<std::span<const ProbeResult>> kept;
  // Runs one lane past the 130 records expected; that lane's place is left unchecked below, as it
  // may lie in another block.
  for (std::size_t lane = 0; lane <= kLanes; ++lane)
    kept.push_back(store.Keep(RecordsOf(lane, 13)));
  for (std::size_t lane = 0; lane <= kLanes; ++lane) ASSERT_TRUE(IsCopyOf(kept[lane], lane, 13));
  // The expected lanes lie side by side, one after the other.
  for (std::size_t lane = 1; lane < kLanes; ++lane) {
    EXPECT_EQ(kept[lane].data(), kept[lane - 1].data() + 13) << lane;
  }
}

TEST(RecordStore, KeepsRecordsWhenTheRoomExpectedIsMoreThanTheSystemHas) {
  RecordStore store;
  // Expect swallows the failed allocation and leaves the store empty, so Keep starts with an
  // ordinary first block.
  store.Expect(std::size_t{1} << 50);  // about 340 PB
  const std::span<const ProbeResult> kept = store.Keep(RecordsOf(3, 13));
  EXPECT_TRUE(IsCopyOf(kept, 3, 13));
}

TEST(RecordStore, LanesOnSeveralThreadsKeepTheirOwnCopies) {
  RecordStore store;
  constexpr std::size_t kThreads = 8;
  constexpr std::size_t kLanesEach = 2000;
  // Sized before the threads start: each then appends to its own inner vector, and only the store
  // is shared.
  std::vector<std::vector<std::span<const ProbeResult>>> kept(kThreads);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t i = 0; i < kLanesEach; ++i) {
        const std::size_t lane = t * kLanesEach + i;
        // Lengths run from 1 to 20, so blocks fill unevenly.
        kept[t].push_back(store.Keep(RecordsOf(lane, 1 + lane % 20)));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < kThreads; ++t) {
    for (std::size_t i = 0; i < kLanesEach; ++i) {
      const std::size_t lane = t * kLanesEach + i;
      ASSERT_TRUE(IsCopyOf(kept[t][i], lane, 1 + lane % 20)) << lane;
    }
  }
}
