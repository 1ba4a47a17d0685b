#include "fit/local_search.h"

#include <gtest/gtest.h>

namespace {

// A bowl whose least lies at (0.7, 0.2) within the unit square.
double Bowl(const std::vector<double>& x) {
  return (x[0] - 0.7) * (x[0] - 0.7) + 2 * (x[1] - 0.2) * (x[1] - 0.2);
}

LocalSearchSetup SquareSetup(LocalMethod method) {
  LocalSearchSetup setup;
  setup.method = method;
  setup.lower = {0, 0};
  setup.upper = {1, 1};
  setup.firstStep = {0.2, 0.2};
  setup.absoluteTolerance = 1e-7;
  setup.mostEvaluations = 2000;
  setup.objective = Bowl;
  return setup;
}

TEST(SearchLocally, FindsTheLeastWithinTheBoundsAndTheConstraints) {
  for (const LocalMethod method : {LocalMethod::kModelled, LocalMethod::kConstrained}) {
    std::vector<double> x{0.1, 0.9};
    EXPECT_EQ(SearchLocally(SquareSetup(method), x), LocalSearchEnd::kConverged);
    EXPECT_NEAR(x[0], 0.7, 1e-5);
    EXPECT_NEAR(x[1], 0.2, 1e-5);
  }
  // Kept to x0 + x1 >= 1, the least lies where the bowl touches that line:
  // minimising (a - 0.7)^2 + 2 (1 - a - 0.2)^2 gives a = 2.3 / 3.
  LocalSearchSetup setup = SquareSetup(LocalMethod::kConstrained);
  setup.constraints = {[](const std::vector<double>& x) { return 1 - x[0] - x[1]; }};
  std::vector<double> x{0.9, 0.9};
  SearchLocally(setup, x);
  EXPECT_NEAR(x[0], 2.3 / 3, 1e-5);
  EXPECT_NEAR(x[1], 1 - 2.3 / 3, 1e-5);
  // A bound that cuts the bowl: the least is on it.
  LocalSearchSetup bounded = SquareSetup(LocalMethod::kModelled);
  bounded.upper = {0.5, 1};
  std::vector<double> y{0.1, 0.9};
  SearchLocally(bounded, y);
  EXPECT_NEAR(y[0], 0.5, 1e-6);
  EXPECT_NEAR(y[1], 0.2, 1e-5);
}

TEST(SearchLocally, ABudgetTooSmallSaysSo) {
  LocalSearchSetup setup = SquareSetup(LocalMethod::kModelled);
  setup.mostEvaluations = 6;
  std::vector<double> x{0.1, 0.9};
  EXPECT_EQ(SearchLocally(setup, x), LocalSearchEnd::kBudget);
}

}  // namespace
