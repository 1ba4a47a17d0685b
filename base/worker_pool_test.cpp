#include "base/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

TEST(WorkerPool, DoesEveryPieceOnceJobAfterJob) {
  for (const std::size_t jobs : {1u, 2u, 7u}) {
    WorkerPool pool(jobs);
    EXPECT_EQ(pool.Jobs(), jobs);
    // Jobs of every size, one after the other, on the same threads: some
    // right after the last, while the threads are still awake, some after
    // a pause long enough for them to have gone to sleep.
    for (const std::size_t count : {0u, 1u, 3u, 1000u, 5u}) {
      // The odd counts 1, 3 and 5 pause first, far beyond the 200 microseconds a thread spins; 0
      // and 1000 follow at once.
      if (count % 2 == 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      std::vector<std::atomic<int>> calls(count);
      pool.Run(count, [&](std::size_t i) { ++calls[i]; });
      for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(calls[i], 1) << jobs << " " << i;
    }
  }
}

TEST(WorkerPool, OfOneJobRunsInOrderOnTheCallersThread) {
  WorkerPool pool(1);
  std::vector<std::size_t> order;
  const std::thread::id caller = std::this_thread::get_id();
  pool.Run(5, [&](std::size_t i) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    order.push_back(i);
  });
  EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
}

TEST(WorkerPool, HandsAFailureToTheCallerAndStaysUsable) {
  constexpr std::size_t kPieces = 100000;
  constexpr std::size_t kFailing = 10;
  for (const std::size_t jobs : {1u, 4u}) {
    WorkerPool pool(jobs);
    std::atomic<std::size_t> done{0};
    EXPECT_THROW(pool.Run(kPieces,
                          [&](std::size_t i) {
                            if (i == kFailing) throw std::runtime_error("piece 10");
                            // Long enough that the other threads cannot run
                            // out the whole job while the failing one unwinds.
                            if (jobs > 1)
                              std::this_thread::sleep_for(std::chrono::microseconds(20));
                            ++done;
                          }),
                 std::runtime_error);
    // The pieces after the failure were skipped: on one thread, every one.
    if (jobs == 1) {
      EXPECT_EQ(done, kFailing);
    } else {
      EXPECT_LT(done, kPieces / 2);
    }
    std::atomic<std::size_t> again{0};
    pool.Run(50, [&](std::size_t) { ++again; });
    EXPECT_EQ(again, 50u);
  }
}

TEST(ForEachPiece, DoesEveryPieceOnceAndStaysOnTheCallerWhenSharingIsNotWorthIt) {
  WorkerPool one(1);
  WorkerPool four(4);
  const std::thread::id caller = std::this_thread::get_id();
  struct Case {
    WorkerPool* pool;
    std::size_t pieces;
    bool alone;  // every piece in order on the caller's thread
  };
  for (const Case& c : {Case{nullptr, 5, true}, Case{&one, 5, true}, Case{&four, 1, true},
                        Case{&four, 0, true}, Case{&four, 300, false}}) {
    std::vector<std::atomic<int>> calls(c.pieces);
    std::vector<std::size_t> order;
    std::atomic<bool> elsewhere = false;
    ForEachPiece(c.pool, c.pieces, [&](std::size_t k) {
      ++calls[k];
      if (std::this_thread::get_id() != caller) elsewhere = true;
      // The plain vector has no lock, so it is filled only when one thread does all the pieces.
      if (c.alone) order.push_back(k);
    });
    for (std::size_t k = 0; k < c.pieces; ++k) EXPECT_EQ(calls[k], 1) << k;
    // A shared job makes no claim about `elsewhere`, since the caller may happen to take every
    // piece itself.
    if (c.alone) {
      EXPECT_FALSE(elsewhere);
      for (std::size_t k = 0; k < order.size(); ++k) EXPECT_EQ(order[k], k);
      EXPECT_EQ(order.size(), c.pieces);
    }
  }
  EXPECT_EQ(PiecesOf(0, 256), 0u);
  EXPECT_EQ(PiecesOf(256, 256), 1u);
  // Rounds up: (257 + 255) / 256 = 2.
  EXPECT_EQ(PiecesOf(257, 256), 2u);
}

TEST(WorkerPool, WorksWithTheThreadsTheSystemWouldStart) {
  // A system that starts `started` threads and then refuses, as it does
  // when the address space or the process limit runs out.
  for (const std::size_t started : {0u, 1u, 3u}) {
    std::size_t asked = 0;
    const ThreadStarter starter = [&](std::function<void()> serve) {
      if (asked++ == started) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      }
      return std::thread(std::move(serve));
    };
    WorkerPool pool(8, starter);
    EXPECT_EQ(pool.Jobs(), started + 1);
    for (const std::size_t count : {1u, 1000u}) {
      std::vector<std::atomic<int>> calls(count);
      pool.Run(count, [&](std::size_t i) { ++calls[i]; });
      for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(calls[i], 1) << started << " " << i;
    }
  }
}
