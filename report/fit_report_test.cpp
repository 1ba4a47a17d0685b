/*
 * Checks the wording of the flags and the exact bytes of the CSV on results filled in by hand, so
 * no fit has to run. SmallProblem supplies the runs and Axle the parameters that the tests share;
 * a test then sets the few fields its case is about. The expected texts depend on the names, line
 * numbers and errors set in these helpers, so a change there reaches both tests.
 */
#include "report/fit_report.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "report/fit_rows.h"

namespace {

// Two cars, three runs, two lanes: the smallest fit the flags speak of.
FitProblem SmallProblem() {
  FitProblem problem;
  problem.cars.resize(2);
  problem.cars[0].SetName("Blue");
  problem.cars[1].SetName("Red");
  for (std::size_t i = 0; i < 3; ++i) {
    MeasuredRun run;
    run.line = i + 2;
    run.car = i % 2;
    run.lane = i % 2 + 1;
    run.heat = std::to_string(i + 1);
    run.timeS = 3;
    problem.runs.push_back(run);
  }
  return problem;
}

FittedParameter Axle(std::size_t car, double value) {
  FittedParameter parameter;
  parameter.attribute = CarAttribute{CarProperty::kAxleFriction};
  parameter.car = car;
  parameter.start = 0.3;
  parameter.value = value;
  // This error sets four decimals, which is why 0.6 is expected as "0.6000" below.
  parameter.standardError = 0.004;
  return parameter;
}

// A fit where all is well flags nothing; each fault gets its own line that
// names what it is about.
TEST(FitFlagLines, FlagEachFaultOnceAndNothingElse) {
  const FitProblem problem = SmallProblem();
  FitResult clean;
  clean.converged = true;
  clean.parameters = {Axle(0, 0.2), Axle(1, 0.15)};
  // One entry for each run of SmallProblem, so that a case can spoil the third.
  clean.residuals.resize(3);
  EXPECT_TRUE(FitFlagLines(problem, clean).empty());

  struct Case {
    const char* what;
    // A plain function pointer is enough, as the lambdas capture nothing.
    void (*spoil)(FitResult&);
    const char* phrase;
  };
  const Case cases[] = {
      {"not converged", [](FitResult& r) { r.converged = false; }, "did not converge"},
      {"at a bound",
       [](FitResult& r) {
         r.parameters[0].value = 0;
         // The mark has to be set along with the value: FitFlagLines goes by it and does not
         // compare the value with the bounds to find out.
         r.parameters[0].atBound = true;
       },
       "axle.friction of \"Blue\" is at its lower bound 0"},
      {"implausible",
       [](FitResult& r) {
         r.parameters[1].value = 0.6;
         r.parameters[1].implausible = true;
       },
       "axle.friction of \"Red\" = 0.6000 is outside the plausible range 0.05 to 0.35 (a third to "
       "twice the 0.167 that Mann, Gibbs and Sah"},
      {"indistinct",
       [](FitResult& r) {
         // Negative on purpose, to show that the size counts and the sign is kept in the text.
         r.correlations.push_back({0, 1, -0.97});
       },
       "axle.friction of \"Blue\" and axle.friction of \"Red\" cannot be told apart (correlation "
       "-0.97)"},
      {"far off", [](FitResult& r) { r.residuals[2].standardized = -3.4; },
       "the run of line 4 (\"Blue\", lane 1, heat 3) is 3.4 standard deviations off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, so that faults do not add up and exactly one line can be
    // expected.
    FitResult spoilt = clean;
    c.spoil(spoilt);
    const std::vector<std::string> lines = FitFlagLines(problem, spoilt);
    // Stops the test here when the count is wrong, before lines[0] could be read from an empty
    // list.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(c.phrase), std::string::npos) << lines[0];
  }
  // Reported correlations up to 0.95 and residuals up to 3 deviations are
  // no fault.
  FitResult near = clean;
  // Both values lie exactly on their limits, which pins down that the comparisons let equality
  // pass.
  near.correlations.push_back({0, 1, 0.95});
  near.residuals[0].standardized = 3;
  EXPECT_TRUE(FitFlagLines(problem, near).empty());
}

// The data file's two tables: the parameters with the car or the lane they
// belong to, then after an empty line every run.
TEST(FitCsv, HoldsTheParametersThenTheRuns) {
  const FitProblem problem = SmallProblem();
  FitResult result;
  result.parameters = {Axle(1, 0.15)};
  FittedParameter offset;
  offset.scope = FitScope::kLane;
  offset.lane = 2;
  // In seconds, and expected unchanged in the file, where the report would show -1.50 ms.
  offset.value = -0.0015;
  offset.standardError = 0.002;
  result.parameters.push_back(offset);
  // Each entry is predicted time, residual and standardized residual. The runs measured 3 s, so a
  // prediction of 2.999 leaves 0.001.
  result.residuals = {{2.999, 0.001, 0.5}, {3.002, -0.002, -1}, {3.0005, -0.0005, -0.25}};
  std::ostringstream out;
  WriteFitCsv(out, problem, result);
  EXPECT_EQ(out.str(),
            "car,lane,parameter,value,standard_error\r\n"
            "Red,,axle.friction,0.15,0.004\r\n"
            ",2,lane.offset,-0.0015,0.002\r\n"
            "\r\n"
            "line,car,lane,heat,weight_oz,measured_s,predicted_s,residual_s,standardized\r\n"
            "2,Blue,1,1,5,3,2.999,0.001,0.5\r\n"
            "3,Red,2,2,5,3,3.002,-0.002,-1\r\n"
            "4,Blue,1,3,5,3,3.0005,-5e-04,-0.25\r\n");
}

}  // namespace
