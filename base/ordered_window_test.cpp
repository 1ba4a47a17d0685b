#include "base/ordered_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kWorkers = 4;

// Runs `workers` threads that work pieces of `window` until `done` holds.
class Workers {
 public:
  template <typename Work>
  Workers(OrderedWindow<std::size_t>& window, const std::atomic<bool>& done, const Work& work) {
    for (std::size_t t = 0; t < kWorkers; ++t) {
      threads_.emplace_back([&window, &done, work] {
        while (!done.load()) {
          if (!window.WorkNext(work)) std::this_thread::yield();
        }
      });
    }
  }
  ~Workers() {
    for (std::thread& thread : threads_) thread.join();
  }

 private:
  std::vector<std::thread> threads_;
};

}  // namespace

// Made by many, taken in order by one: every piece once, each within the
// window of the piece being taken, whose slots are used again and again.
TEST(OrderedWindow, TakesPiecesMadeByManyInOrderWithinTheWindow) {
  constexpr std::size_t kPieces = 20000;
  constexpr std::size_t kSize = 8;
  OrderedWindow<std::size_t> window;
  window.Restart(kSize, kPieces);
  std::atomic<bool> done = false;
  std::atomic<std::size_t> outside = 0;
  std::vector<std::atomic<int>> calls(kPieces);
  const auto work = [&](std::size_t k, std::size_t& item) {
    if (k >= window.Taken() + kSize) ++outside;
    ++calls[k];
    item = k * 3;
  };
  {
    Workers workers(window, done, work);
    for (std::size_t k = 0; k < kPieces; ++k) {
      while (!window.Ready(k)) window.WorkNext(work);
      ASSERT_EQ(window.ItemOf(k), k * 3);
      window.Take();
    }
    done = true;
  }
  EXPECT_EQ(outside, 0u);
  for (std::size_t k = 0; k < kPieces; ++k) ASSERT_EQ(calls[k], 1) << k;
  EXPECT_FALSE(window.WorkNext(work));
}

// Fed in order by one, worked by many, taken in order by the feeder: no
// piece is worked before it is open, and a grown window keeps the pieces
// open and not yet taken.
TEST(OrderedWindow, WorksOnlyOpenPiecesAndKeepsThemAcrossAResize) {
  constexpr std::size_t kPieces = 5000;
  OrderedWindow<std::size_t> window(4);
  for (std::size_t k = 0; k < 3; ++k) {
    window.ItemOf(k) = k;
    window.Open(k + 1);
  }
  window.Resize(16);
  std::atomic<bool> done = false;
  std::atomic<std::size_t> unopened = 0;
  const auto work = [&](std::size_t k, std::size_t& item) {
    if (k >= window.Opened() || item != k) ++unopened;
    item = k + 1;
  };
  {
    Workers workers(window, done, work);
    std::size_t taken = 0;
    const auto takeReady = [&] {
      while (taken < window.Opened() && window.Ready(taken)) {
        ASSERT_EQ(window.ItemOf(taken), taken + 1);
        window.Take();
        ++taken;
      }
    };
    for (std::size_t k = 3; k < kPieces; ++k) {
      while (!window.HasRoomFor(k)) takeReady();
      window.ItemOf(k) = k;
      window.Open(k + 1);
    }
    while (taken < kPieces) takeReady();
    done = true;
  }
  EXPECT_EQ(unopened, 0u);
}

// The taker must not wait for ever for a piece whose work failed.
TEST(OrderedWindow, APieceIsReadyAlsoWhenItsWorkThrows) {
  OrderedWindow<std::size_t> window;
  window.Restart(2, 1);
  EXPECT_THROW(window.WorkNext([](std::size_t, std::size_t&) { throw std::runtime_error("x"); }),
               std::runtime_error);
  EXPECT_TRUE(window.Ready(0));
}
