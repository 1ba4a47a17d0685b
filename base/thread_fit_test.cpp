#include "base/thread_fit.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/worker_pool.h"

TEST(FitJobs, TakesTheFewestOfWhatTheWorkPaysForThePiecesTheIdleCoresAndTheMost) {
  constexpr double kWorth = kSamplesWorthAThread;
  struct Case {
    std::size_t most, pieces;
    double work;
    std::size_t idle, jobs;
  };
  for (const Case& c : {
           Case{8, 4, kWorth / 10, 15, 1},      // too little work for a second thread
           Case{8, 100, 3.5 * kWorth, 15, 3},   // one thread for each share it pays for
           Case{8, 1000, 100 * kWorth, 15, 8},  // never more than asked
           Case{16, 5, 100 * kWorth, 15, 5},    // nor than the pieces
           Case{16, 1000, 100 * kWorth, 4, 4},  // nor than the idle processors
           Case{16, 1000, 100 * kWorth, 0, 1},  // the caller's own always
           Case{16, 0, 0, 15, 1},               // nothing to do
           Case{kMaxJobs, kMaxJobs * 2, std::numeric_limits<double>::infinity(), kMaxJobs * 2,
                kMaxJobs},
       }) {
    EXPECT_EQ(FitJobs(c.most, c.pieces, c.work, c.idle), c.jobs)
        << c.most << " " << c.pieces << " " << c.work << " " << c.idle;
  }
}

TEST(IdleCoresFromLoad, CountsTheProcessorsThatTheOtherReadyThreadsLeave) {
  struct Case {
    const char* line;
    std::size_t cores;
    std::optional<std::size_t> idle;
  };
  for (const Case& c : {
           Case{"0.50 0.40 0.30 1/250 1234\n", 15, 15},  // this thread alone
           Case{"8.11 7.54 5.14 9/1234 5678", 15, 7},
           Case{"22.0 20.0 18.0 30/900 77", 15, 1},  // busier than its processors
           Case{"1.00 1.00 1.00 15/300 1", 15, 1},
           Case{"1.00 1.00 1.00 0/300 1", 15, std::nullopt},  // not even this one
           Case{"1.00 1.00 1.00", 15, std::nullopt},
           Case{"", 15, std::nullopt},
           Case{"1.00 1.00 1.00 x/300 1", 15, std::nullopt},
       }) {
    EXPECT_EQ(IdleCoresFromLoad(c.line, c.cores), c.idle) << c.line;
  }
}
