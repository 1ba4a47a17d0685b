#ifndef RACE_REPORT_OPTIMIZE_REPORT_H_
#define RACE_REPORT_OPTIMIZE_REPORT_H_

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "optimize/optimize.h"

// What the table of one car's search shows.
struct OptimizeTableInput {
  std::string carName;
  std::optional<std::string> rulesFile;  // as named on the command line; none: no rules
  const OptimizeProblem* problem = nullptr;
  std::vector<SearchRange> ranges;
  const OptimizeResult* result = nullptr;
  std::vector<RelaxationGain> gains;
};

// The table of `race --optimize` for one car, to standard output: the
// file's car and the best car side by side, the finish times and the gain,
// the rules that bind with what easing each would gain, and where the
// centre of mass went.
void WriteOptimizeTable(std::ostream& out, const OptimizeTableInput& input);

// The path of the searches as CSV (--csv), a row for every car raced:
// the car, the local search and the step within the searches, each
// attribute's value, the finish time and whether the car keeps the rules.
void WriteOptimizeCsv(std::ostream& out, const std::vector<OptimizeTableInput>& inputs);

// The line said when no car within the ranges keeps the rules and
// finishes.
std::string NoLegalCarLine(const std::string& carName);

#endif  // RACE_REPORT_OPTIMIZE_REPORT_H_
