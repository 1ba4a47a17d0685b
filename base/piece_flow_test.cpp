#include "base/piece_flow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "base/worker_pool.h"

namespace {

constexpr std::size_t kBudget = 100;

// Runs `count` pieces of the given sizes on `jobs` threads, each holding
// its bytes for a moment and then writing its number in its turn; gives
// the order written and the most held at once that any piece saw.
struct FlowOutcome {
  std::vector<std::size_t> written;
  std::size_t mostHeld = 0;
};

FlowOutcome RunPieces(std::size_t jobs, const std::vector<std::size_t>& bytes,
                      PieceFlow::Turns turns = PieceFlow::Turns::kTaken) {
  WorkerPool pool(jobs);
  PieceFlow flow(bytes.size(), kBudget, turns);
  FlowOutcome outcome;
  Mutex mutex;
  std::atomic<std::size_t> mostHeld = 0;
  pool.Run(bytes.size(), [&](std::size_t n) {
    const PieceGuard guard(flow, n);
    if (!flow.Begin(n, bytes[n])) return;
    const std::size_t held = flow.Held();
    std::size_t seen = mostHeld.load();
    while (held > seen && !mostHeld.compare_exchange_weak(seen, held)) {
    }
    // Later pieces finish first now and then, and must wait for their turn.
    std::this_thread::sleep_for(std::chrono::microseconds((bytes.size() - n) % 7 * 50));
    if (turns == PieceFlow::Turns::kTaken && !flow.AwaitTurn(n)) return;
    const MutexLock lock(mutex);
    outcome.written.push_back(n);
  });
  outcome.mostHeld = mostHeld;
  return outcome;
}

}  // namespace

TEST(PieceFlow, HoldsWithinTheBudgetAndWritesInOrderOnAnyNumberOfThreads) {
  // Pieces that fit a few at a time, and among them some larger than the
  // whole budget, which run alone.
  std::vector<std::size_t> bytes;
  for (std::size_t n = 0; n < 200; ++n) bytes.push_back(n % 17 == 5 ? 3 * kBudget : 10 + n % 40);
  std::vector<std::size_t> inOrder(bytes.size());
  for (std::size_t n = 0; n < inOrder.size(); ++n) inOrder[n] = n;
  for (const PieceFlow::Turns turns : {PieceFlow::Turns::kNone, PieceFlow::Turns::kTaken}) {
    for (const std::size_t jobs : {1u, 2u, 8u, 32u}) {
      FlowOutcome outcome = RunPieces(jobs, bytes, turns);
      // Pieces without turns write as they come.
      if (turns == PieceFlow::Turns::kNone)
        std::sort(outcome.written.begin(), outcome.written.end());
      EXPECT_EQ(outcome.written, inOrder) << jobs << " threads";
      // What was held at once: within the budget, or one large piece alone.
      EXPECT_TRUE(outcome.mostHeld <= kBudget || outcome.mostHeld == 3 * kBudget)
          << jobs << " threads: " << outcome.mostHeld;
    }
  }
}

TEST(PieceFlow, TheThreadsWorkSideBySideWhenThePiecesAreSmall) {
  // Pieces of a tenth of the budget: the pool's eight threads are not held
  // back to one at a time.
  const std::vector<std::size_t> bytes(400, kBudget / 10);
  for (const PieceFlow::Turns turns : {PieceFlow::Turns::kNone, PieceFlow::Turns::kTaken}) {
    const FlowOutcome outcome = RunPieces(8, bytes, turns);
    EXPECT_GT(outcome.mostHeld, kBudget / 10);
    EXPECT_LE(outcome.mostHeld, kBudget);
  }
}

TEST(PieceFlow, APieceThatFailsEndsTheJobWithoutLeavingTheOthersWaiting) {
  for (const std::size_t jobs : {1u, 4u, 16u}) {
    WorkerPool pool(jobs);
    PieceFlow flow(100, kBudget, PieceFlow::Turns::kTaken);
    std::atomic<std::size_t> written = 0;
    const auto run = [&] {
      pool.Run(100, [&](std::size_t n) {
        const PieceGuard guard(flow, n);
        if (!flow.Begin(n, kBudget / 4)) return;
        if (n == 10) throw std::runtime_error("piece 10");
        if (flow.AwaitTurn(n)) ++written;
      });
    };
    EXPECT_THROW(run(), std::runtime_error) << jobs << " threads";
    // No piece after the failed one had its turn.
    EXPECT_LE(written, 10u) << jobs << " threads";
  }
}

TEST(PieceFlow, WhatPiecesLeaveForTheirTurnsRunsInOrderWhenTheTurnsCome) {
  // On one thread, in a set order: pieces 3 and 1 leave their writes before
  // piece 0 has ended, piece 2 waits to end as a piece that takes its turn.
  PieceFlow flow(4, kBudget, PieceFlow::Turns::kTaken);
  for (std::size_t n = 0; n < 4; ++n) ASSERT_TRUE(flow.Begin(n, 10));
  std::vector<std::size_t> written;
  flow.EndAtTurn(3, [&] { written.push_back(3); });
  flow.EndAtTurn(1, [&] { written.push_back(1); });
  // A piece that left its turn is not ended by its guard.
  flow.End(1);
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(flow.Held(), 40u);  // what waits for its turn stays in the budget
  flow.End(0);
  EXPECT_EQ(written, (std::vector<std::size_t>{1}));
  EXPECT_EQ(flow.Held(), 20u);
  ASSERT_TRUE(flow.AwaitTurn(2));
  written.push_back(2);
  flow.End(2);
  EXPECT_EQ(written, (std::vector<std::size_t>{1, 2, 3}));
  EXPECT_EQ(flow.Held(), 0u);
}

TEST(PieceFlow, APieceWhoseTurnHasComeWritesAtOnceAndAGivenUpJobWritesNothing) {
  PieceFlow flow(3, kBudget, PieceFlow::Turns::kTaken);
  for (std::size_t n = 0; n < 3; ++n) ASSERT_TRUE(flow.Begin(n, 10));
  std::vector<std::size_t> written;
  flow.EndAtTurn(0, [&] { written.push_back(0); });
  EXPECT_EQ(written, (std::vector<std::size_t>{0}));
  flow.EndAtTurn(2, [&] { written.push_back(2); });
  flow.GiveUp();
  flow.End(1);
  EXPECT_EQ(written, (std::vector<std::size_t>{0}));
}

TEST(PieceFlow, LeftTurnsComeOutInOrderOnAnyNumberOfThreads) {
  // Pieces that end out of order now and then: every write in piece order.
  for (const std::size_t jobs : {1u, 3u, 8u}) {
    WorkerPool pool(jobs);
    PieceFlow flow(300, kBudget, PieceFlow::Turns::kTaken);
    std::vector<std::size_t> written;  // only the turn's writer touches it
    pool.Run(300, [&](std::size_t n) {
      const PieceGuard guard(flow, n);
      if (!flow.Begin(n, 1 + n % 5)) return;
      if (n % 7 == 3) {
        // Some wait for their turn as before.
        if (flow.AwaitTurn(n)) written.push_back(n);
        return;
      }
      flow.EndAtTurn(n, [&written, n] { written.push_back(n); });
    });
    std::vector<std::size_t> inOrder(300);
    for (std::size_t n = 0; n < inOrder.size(); ++n) inOrder[n] = n;
    EXPECT_EQ(written, inOrder) << jobs << " threads";
    EXPECT_EQ(flow.Held(), 0u);
  }
}

TEST(PieceFlow, NoPieceBeginsTheReachOrMoreAfterTheOneWhoseTurnItIs) {
  constexpr std::size_t kReach = 3;
  for (const std::size_t jobs : {2u, 8u}) {
    WorkerPool pool(jobs);
    PieceFlow flow(200, kBudget, PieceFlow::Turns::kTaken, kReach);
    // Counted just before a piece ends: never fewer than the pieces whose
    // turns are over.
    std::atomic<std::size_t> ending = 0;
    std::atomic<std::size_t> farthest = 0;  // a piece's number less `ending` at its start, + 1
    pool.Run(200, [&](std::size_t n) {
      const PieceGuard guard(flow, n);
      if (!flow.Begin(n, 1)) return;
      const std::size_t ahead = n + 1 > ending.load() ? n + 1 - ending.load() : 0;
      std::size_t seen = farthest.load();
      while (ahead > seen && !farthest.compare_exchange_weak(seen, ahead)) {
      }
      if (n % 2 == 0) {
        ++ending;
        flow.EndAtTurn(n, [] {});
      } else if (flow.AwaitTurn(n)) {
        ++ending;
      }
    });
    EXPECT_LE(farthest.load(), kReach) << jobs << " threads";
    EXPECT_EQ(flow.Held(), 0u);
  }
}
