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
