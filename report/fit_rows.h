#ifndef RACE_REPORT_FIT_ROWS_H_
#define RACE_REPORT_FIT_ROWS_H_

#include <string>
#include <vector>

#include "fit/fit.h"

// What the fit's table and its page both write, in the same words.

// A fitted parameter's row: its name, its car and lane (empty when it has
// none), its unit, and the race file's and the fitted value with the
// standard error, the value to the decimals its error shows (lane offsets in
// ms).
struct FitParameterRow {
  std::string name;
  std::string car;
  std::string lane;
  std::string start;
  std::string value;
  std::string standardError;
};
FitParameterRow FitRowOf(const FitProblem& problem, const FittedParameter& parameter);

// A parameter as a flag names it: 'axle.friction of "Blue Lightning"',
// 'all:shape.aero', 'lane.offset of lane 2'.
std::string FitParameterLabel(const FitProblem& problem, const FittedParameter& parameter);

// Every flag of the fit, one line each, with what it means: a parameter at
// its bound, a fit that did not converge, parameters that cannot be told
// apart, a value outside its plausible range, a run far off.
std::vector<std::string> FitFlagLines(const FitProblem& problem, const FitResult& result);

// A run as a flag names it: 'line 14 ("Red Baron", lane 2, heat 3)'.
std::string FitRunLabel(const FitProblem& problem, std::size_t run);

#endif  // RACE_REPORT_FIT_ROWS_H_
