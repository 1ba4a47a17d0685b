/*
 * Puts the outcome of a search into plain text: a table for one car, a single line for a search
 * that found no car, and CSV rows for the paths of several. Each function gathers its text in a
 * string first, and the two writers send it to the stream at the end. WriteOptimizeTable goes from
 * the attribute rows to the gain, the file car's broken rules, the rules at their limit, and last
 * the balance point and ballast, leaving out the parts that do not apply. Its problem and result
 * pointers must be set, and ranges and found values are matched to the attributes by index.
 */
#include "report/optimize_report.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "base/text.h"
#include "car/car_attribute.h"
#include "output/csv.h"

namespace {

constexpr double kMillisecondsPerSecond = 1000;
// Decimals of the times, as the study's table prints them; of the values,
// enough for the search's tolerance of a thousandth of a range.
constexpr int kTimeDecimals = 4;
constexpr int kValueDecimals = 4;
constexpr int kGainDecimals = 1;
constexpr int kLengthDecimals = 2;
constexpr int kFirstColumn = 24;
constexpr int kColumn = 12;
// Easing a rule that gains less than this (below the last printed digit
// of a time) does not bind.
constexpr double kBindingGainS = 5e-6;

std::string Label(const CarAttribute& attribute) {
  const std::string_view unit = CarAttributeUnit(attribute.property);
  std::string label = CarAttributeName(attribute);
  if (!unit.empty()) {
    label += " (";
    label += unit;
    label += ')';
  }
  return label;
}

void AppendRow(std::string& out, const std::string& label, const std::string& file,
               const std::string& best, const std::string& tail = {}) {
  out += label;
  // The size is cast to int before the subtraction, since an unsigned difference would wrap for a
  // long label. A label of 20 characters gets 4 blanks; one of 30 still gets 1, which pushes its
  // row's columns to the right.
  out += std::string(
      static_cast<std::size_t>(std::max(1, kFirstColumn - static_cast<int>(label.size()))), ' ');
  AppendRightAligned(out, file, kColumn);
  AppendRightAligned(out, best, kColumn);
  if (!tail.empty()) out += "  " + tail;
  out += '\n';
}

std::string SignedMs(double seconds) {
  const double ms = seconds * kMillisecondsPerSecond;
  // Built by appending, which g++ 12 does not take for an overlapping copy.
  std::string text(1, ms > 0 ? '-' : '+');
  text += Fixed(std::abs(ms), kGainDecimals);
  text += " ms";
  return text;
}

void AppendBalancePoint(std::string& out, const OptimizeProblem& problem, const Car& best) {
  // The balance point is reported only when the search could move it through one of these three
  // properties.
  const bool moves = std::any_of(problem.attributes.begin(), problem.attributes.end(),
                                 [](const SearchedAttribute& s) {
                                   return s.attribute.property == CarProperty::kCMx ||
                                          s.attribute.property == CarProperty::kBase ||
                                          s.attribute.property == CarProperty::kNose;
                                 });
  if (!moves) return;
  const BodyProfile body = best.GetBodyProfile();
  out += "Balance point of the best car: ";
  out += Fixed(body.CMx, 2);
  out += " in ahead of the rear axle, ";
  // CMx counts forward from the rear axle, and the nose lies `base` plus `nose` ahead of that
  // axle. With a nose of 1, a base of 4.5 and a CMx of 1.2, the point is 4.30 behind the nose.
  out += Fixed(body.nose + body.base - body.CMx, 2);
  out += " in behind the nose;\n";
  out += Fixed(100 * FrontShare(best), 1);
  out += " % of the weight on the front axle.\n";
}

// Where the car gives its weight without ballast: how much goes where to
// make the best car of it.
void AppendBallast(std::string& out, const OptimizeProblem& problem, const Car& best) {
  // No value means there is nothing to report. When there is one, the car must also have an
  // unballasted weight, as that is read below without a check.
  const std::optional<Ballast> ballast = BallastFor(problem.car, best);
  if (!ballast) return;
  out += "Ballast for the car without it (";
  out += Fixed(*problem.car.Unballasted(), 2);
  out += " oz, its centre of mass taken at the file's CMx):";
  // With nothing to add, the position has no meaning and the text stops here. A weight of 0 ends
  // in "none.", while -0.25 adds that the best car weighs 0.25 oz less.
  if (ballast->weightOz <= 0) {
    out += " none";
    if (ballast->weightOz < 0)
      out += "; the best car weighs " + Fixed(-ballast->weightOz, 2) + " oz less";
    out += ".\n";
    return;
  }
  out += "\n  ";
  out += Fixed(ballast->weightOz, 2);
  out += " oz, centred ";
  // The words after the number carry the sign, so -0.5 reads "0.50 in behind the rear axle".
  out += Fixed(std::fabs(ballast->aheadOfRearAxleIn), 2);
  out += ballast->aheadOfRearAxleIn < 0 ? " in behind" : " in ahead of";
  out += " the rear axle, ";
  out += Fixed(ballast->behindNoseIn, 2);
  out += " in behind the nose";
  out += ballast->withinBody ? ".\n" : "; that lies outside the body, so no ballast balances it.\n";
}

}  // namespace

void WriteOptimizeTable(std::ostream& out, const OptimizeTableInput& input) {
  const OptimizeProblem& problem = *input.problem;
  const OptimizeResult& result = *input.result;
  std::string text = "The fastest car";
  text += input.rulesFile ? " that keeps the rules of " + *input.rulesFile : " within the ranges";
  text += ": " + input.carName + "\n";
  text += "Each attribute found to ";
  text += ShortestStr(kSearchTolerance);
  text += " of its range; ";
  text += IntToStr(static_cast<long long>(result.evaluations));
  text += " cars raced.\n\n";
  AppendRow(text, "Attribute", "File's car", "Best car", "Range searched");
  for (std::size_t i = 0; i < problem.attributes.size(); ++i) {
    const CarAttribute& attribute = problem.attributes[i].attribute;
    const double file = problem.car.Get(attribute);
    const double best = result.values[i];
    // The file's value is printed in its shortest form, the found one at a fixed four decimals.
    AppendRow(text, Label(attribute), ShortestStr(file), Fixed(best, kValueDecimals),
              ShortestStr(input.ranges[i].from) + " to " + ShortestStr(input.ranges[i].to));
  }
  AppendRow(text, "Time (s)",
            result.fileTime ? Fixed(*result.fileTime, kTimeDecimals) : "no finish",
            Fixed(result.bestTime, kTimeDecimals));
  text += '\n';
  if (result.fileTime) {
    const double gainS = *result.fileTime - result.bestTime;
    // The distance the best car covers in the time gained, in lengths of that car: 0.01 s at a
    // speed of 200 is 2, which for a length of 7 gives 0.29.
    const double carLengths = gainS * result.bestSpeed / result.best.Box().length;
    text += "Gain at the finish: ";
    text += Fixed(gainS * kMillisecondsPerSecond, kGainDecimals);
    text += " ms, ";
    text += Fixed(carLengths, kLengthDecimals);
    text += " car lengths.\n";
  }
  // Separate from the finish time above: a file's car can finish and still break rules, and then
  // both parts are printed.
  if (!result.fileLegal) {
    text += "The file's car breaks the rules:";
    for (const RuleMargin& margin : RuleMargins(problem.rules, problem.car, result.fileLeastNormal))
      if (margin.excess > 0) text += " " + margin.rule + ";";
    // Each rule was added with a semicolon after it, and the last one becomes the full stop.
    text.back() = '.';
    text += '\n';
  }
  // A rule at its limit binds when easing it makes a faster car; one whose
  // easing gains nothing (a number the search does not move) is only at
  // its limit.
  std::string free;
  std::string binding;
  for (const RelaxationGain& gain : input.gains) {
    // A gain without a value, or one at or below the threshold, puts its rule in the second list.
    // So 4e-6 s does not bind and 6e-6 s does.
    if (gain.gainS && *gain.gainS > kBindingGainS) {
      binding += "  " + gain.rule + ": " + gain.change + ": " + SignedMs(*gain.gainS) + "\n";
    } else {
      if (!free.empty()) free += "; ";
      free += gain.rule;
    }
  }
  if (!binding.empty()) {
    text += "Rules that bind the best car, and what easing each would gain:\n" + binding;
  } else if (input.rulesFile) {
    // Said only when a rules file was given; without one there are no rules to speak of.
    text += "No rule binds the best car.\n";
  }
  if (!free.empty()) text += "At their limit, where easing them gains nothing: " + free + ".\n";
  AppendBalancePoint(text, problem, result.best);
  AppendBallast(text, problem, result.best);
  out << text;
}

std::string NoLegalCarLine(const OptimizeProblem& problem) {
  std::string line = "no car within the ranges keeps every rule and finishes: ";
  line += problem.car.Name();
  std::string broken;
  for (const RuleMargin& margin : RuleMargins(problem.rules, problem.car)) {
    if (margin.excess <= 0) continue;
    // The first broken rule brings the opening bracket and words, later ones a semicolon. The
    // closing bracket is added below only if some rule was found.
    broken += broken.empty() ? " (the file's car breaks: " : "; ";
    broken += margin.rule;
  }
  if (!broken.empty()) line += broken + ")";
  return line;
}

void WriteOptimizeCsv(std::ostream& out, const std::vector<OptimizeTableInput>& inputs) {
  std::string text;
  CsvRow header(text);
  header.Texts({"car", "search", "step"});
  // The attributes are the same for every car.
  if (!inputs.empty()) {
    // The columns come from the first input alone, so the others must have the same attributes in
    // the same order or their values would stand under the wrong names. With no inputs, only the
    // fixed columns are written.
    for (const SearchedAttribute& searched : inputs.front().problem->attributes) {
      std::string name = CarAttributeName(searched.attribute);
      const std::string_view unit = CarAttributeUnit(searched.attribute.property);
      if (!unit.empty()) {
        name += '_';
        name += unit;
      }
      header.Text(name);
    }
  }
  header.Texts({"time_s", "legal"});
  header.End();
  for (const OptimizeTableInput& input : inputs) {
    // Counts through the whole path of a car and does not restart with a new local search: starts
    // 0, 0, 1 give search and step 1 and 1, 1 and 2, then 2 and 3.
    std::size_t step = 0;
    for (const SearchStep& s : input.result->path) {
      CsvRow row(text);
      row.Text(input.carName).Count(s.start + 1).Count(++step);
      for (const double value : s.values) row.Number(value);
      row.Number(s.timeS).Text(s.legal ? "yes" : "no");
      row.End();
    }
  }
  out << text;
}
