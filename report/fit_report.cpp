/*
 * Turns a finished fit into its text outputs: the report for reading, two CSV tables, and the cars
 * for a new race file. The report takes its parameter rows from FitRowOf and its warnings from
 * FitFlagLines, which build on the same labels and rounding, so a value reads alike in both. Data
 * is joined by index: result.residuals runs parallel to problem.runs, and a correlation's `first`
 * and `second` point into result.parameters. Times are held in seconds; the report turns
 * residuals, offsets and scatter into milliseconds, while the CSV keeps seconds.
 */
#include "report/fit_report.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "base/text.h"
#include "output/csv.h"
#include "report/fit_rows.h"

namespace {

constexpr double kMillisecondsPerSecond = 1000;
// Significant digits of a standard error: its value shows as many decimals.
constexpr int kErrorDigits = 2;
constexpr int kMostDecimals = 9;
constexpr int kTimeDecimals = 4;     // s, as the report writes times
constexpr int kMsDecimals = 2;       // ms of residuals and offsets
constexpr int kScatterDecimals = 2;  // of the scatter in ms and of the correlations
// A start of 0.1234567 is scaled to 123456.7, rounded to 123457 and divided back to 0.123457.
constexpr double kStartScale = 1e6;  // the race file's values, to the millionth

void Pad(std::string& line, std::string_view text, std::size_t width) {
  AppendRightAligned(line, text, width);
}

// Text as wide as the column or wider goes in whole with no space after it, so callers add 2 to
// the widest entry to keep columns apart.
void PadLeft(std::string& line, std::string_view text, std::size_t width) {
  line += text;
  if (text.size() < width) line.append(width - text.size(), ' ');
}

// With its sign, a value that rounds to zero as "+0.00": the lanes' mean
// residuals are zero up to the last bit when their offsets are fitted.
std::string Signed(double value, int decimals) {
  std::string text = FixedStr(value, 0, decimals);
  // Tested on the rounded text, not on the number: -0.004 at two decimals gives "-0.00", which
  // holds nothing but signs, zeros and points, and so becomes "+0.00". A test of `value` itself
  // would miss it.
  const bool zero = text.find_first_not_of("-0.") == std::string::npos;
  if (text.front() == '-' && !zero) return text;
  // Signed in place: g++ 12 warns of a false overlap in a sign plus a text.
  if (text.front() == '-') text.erase(0, 1);
  text.insert(text.begin(), '+');
  return text;
}

// The decimals that show an error of `error` to kErrorDigits digits.
int DecimalsFor(double error) {
  // Zero, negative, infinite and NaN errors leave here, before log10 and the cast to int, which
  // have no usable result for them. NaN fails `error > 0`, hence the negated form.
  if (!(error > 0) || !std::isfinite(error)) return kTimeDecimals;
  // The floor of log10 is the place of the first digit. For 0.004 it is -3, so 2 - 1 + 3 = 4
  // decimals, and the error shows as 0.0040; for 0.25 it is -1, which gives 2 decimals.
  const int decimals = kErrorDigits - 1 - static_cast<int>(std::floor(std::log10(error)));
  // An error of 370 would ask for -1 decimals and gets 0; a very small one stops at kMostDecimals.
  return std::clamp(decimals, 0, kMostDecimals);
}

// An infinite or NaN error shows as a dash, so the column never holds "inf" or "nan".
std::string ErrorText(double error, int decimals) {
  return std::isfinite(error) ? FixedStr(error, 0, decimals) : std::string("-");
}

std::string CarNameOf(const FitProblem& problem, std::size_t car) {
  return problem.cars[car].Name();
}

std::string PlainRange(const FitAttributeRange& range) {
  return ReadableStr(range.plausibleLow) + " to " + ReadableStr(range.plausibleHigh);
}

}  // namespace

// The scope decides which optional is read without a test: kLane needs `lane` set, and a scope
// other than kLane and kAllCars needs `car` set. A new scope without a car would need its own
// branch before the last line.
std::string FitParameterLabel(const FitProblem& problem, const FittedParameter& parameter) {
  if (parameter.scope == FitScope::kLane) {
    return "lane.offset of lane " + IntToStr(static_cast<long long>(*parameter.lane));
  }
  const std::string name = FitParameterName({parameter.scope, parameter.attribute});
  if (parameter.scope == FitScope::kAllCars) return name;
  return name + " of \"" + CarNameOf(problem, *parameter.car) + "\"";
}

// Lane offsets return early with their own unit and fixed decimals; `car` and `start` stay empty
// for them. Other parameters leave `lane` empty, and `car` too when the parameter belongs to no
// single car.
FitParameterRow FitRowOf(const FitProblem& problem, const FittedParameter& parameter) {
  FitParameterRow row;
  row.name = FitParameterName({parameter.scope, parameter.attribute});
  if (parameter.scope == FitScope::kLane) {
    row.name += " (ms)";
    row.lane = IntToStr(static_cast<long long>(*parameter.lane));
    // The factor must be applied to the value and its error alike: an offset of -0.0015 s becomes
    // "-1.50", and an error of 0.002 s becomes "2.00".
    row.value = Signed(parameter.value * kMillisecondsPerSecond, kMsDecimals);
    row.standardError = ErrorText(parameter.standardError * kMillisecondsPerSecond, kMsDecimals);
    return row;
  }
  if (parameter.car) row.car = CarNameOf(problem, *parameter.car);
  // Taken from the error and used for both columns: a value of 0.2 with an error of 0.004 reads
  // 0.2000 and 0.0040.
  const int decimals = DecimalsFor(parameter.standardError);
  // A file's value as written there; every car's mean to as many digits as
  // a race file's values commonly have.
  row.start = ReadableStr(std::round(parameter.start * kStartScale) / kStartScale);
  row.value = FixedStr(parameter.value, 0, decimals);
  row.standardError = ErrorText(parameter.standardError, decimals);
  return row;
}

// `run` is an index into problem.runs, not the line number that the label prints. Lane and heat
// appear when the run has them.
std::string FitRunLabel(const FitProblem& problem, std::size_t run) {
  const MeasuredRun& r = problem.runs[run];
  std::string label = "line " + IntToStr(static_cast<long long>(r.line)) + " (\"" +
                      CarNameOf(problem, r.car) + "\"";
  if (r.lane) label += ", lane " + IntToStr(static_cast<long long>(*r.lane));
  if (r.heat) label += ", heat " + *r.heat;
  return label + ")";
}

// Flags come in a fixed order: convergence, parameters, correlated pairs, then runs. A parameter
// gives at most one line of its own, though it can be named again in a pair.
std::vector<std::string> FitFlagLines(const FitProblem& problem, const FitResult& result) {
  std::vector<std::string> lines;
  if (!result.converged) {
    lines.push_back("the fit did not converge within " +
                    IntToStr(static_cast<long long>(result.evaluations)) +
                    " evaluations: the values are the best found, not the best there is; fit "
                    "fewer parameters or start from better values in the race file");
  }
  for (const FittedParameter& parameter : result.parameters) {
    // Lane offsets carry no attribute and so have no range to be held against; an attribute
    // without a range is passed over below.
    if (!parameter.attribute) continue;
    const std::optional<FitAttributeRange> range = FitRangeOf(parameter.attribute->property);
    if (!range) continue;
    const std::string label = FitParameterLabel(problem, parameter);
    // Tested before `implausible`, so that a parameter marked as both is reported once, as being
    // at its bound.
    if (parameter.atBound) {
      // The mark does not say which bound was met, so the nearer one is taken by the middle of the
      // range. With bounds 0 and 2, a value of 0 is at or below 1 and counts as the lower.
      const bool low = parameter.value <= (range->lower + range->upper) / 2;
      lines.push_back(label + " is at its " + (low ? "lower" : "upper") + " bound " +
                      ReadableStr(low ? range->lower : range->upper) +
                      ": the times ask for more than it can give; its standard error means "
                      "little, and another parameter is likely missing or wrong");
    } else if (parameter.implausible) {
      // The value is taken from the table's row, so the flag shows the same digits as the table
      // does.
      lines.push_back(label + " = " + FitRowOf(problem, parameter).value +
                      " is outside the plausible range " + PlainRange(*range) + " (" +
                      std::string(range->source) +
                      "): check the race file's other numbers of the car and the track");
    }
  }
  for (const FitCorrelation& pair : result.correlations) {
    // The sign does not matter, since a strong negative correlation hides the two parameters from
    // each other just as well. A value exactly at the limit is not flagged.
    if (std::abs(pair.r) <= kIndistinctCorrelation) continue;
    lines.push_back(FitParameterLabel(problem, result.parameters[pair.first]) + " and " +
                    FitParameterLabel(problem, result.parameters[pair.second]) +
                    " cannot be told apart (correlation " + Signed(pair.r, kScatterDecimals) +
                    "): the runs fix only a combination of them; fit one, or race the cars in "
                    "more lanes or at other weights");
  }
  for (std::size_t i = 0; i < result.residuals.size(); ++i) {
    const double off = result.residuals[i].standardized;
    // Limits deviations on both sides, and a run exactly at the limit passes. The text below gives
    // the size without its sign: -3.4 reads as 3.4.
    if (std::abs(off) <= kOutlierScatters) continue;
    lines.push_back("the run of " + FitRunLabel(problem, i) + " is " +
                    FixedStr(std::abs(off), 0, 1) +
                    " standard deviations off: check it for a timer fault or a car that "
                    "touched the rail, and leave it out if it was one");
  }
  return lines;
}

// The whole report is gathered in `text` and goes to `out` in one piece at the end.
// result.residuals must hold an entry for each run of `problem`, since the run table reads it by
// the run's index.
void WriteFitReport(std::ostream& out, const FitProblem& problem, const FitResult& result,
                    const MeasuredTimes& times) {
  std::string text =
      "Fit of " + IntToStr(static_cast<long long>(result.runCount)) + " measured runs";
  if (!times.leftOut.empty()) {
    text += " (" + IntToStr(static_cast<long long>(times.leftOut.size())) + " " +
            (times.leftOut.size() == 1 ? "row" : "rows") + " of the times file left out)";
  }
  // With 24 runs and 5 free parameters this reads 19 degrees of freedom.
  text += ": " + IntToStr(static_cast<long long>(result.freeParameters)) + " free parameters, " +
          IntToStr(static_cast<long long>(result.runCount - result.freeParameters)) +
          " degrees of freedom";
  text += result.converged ? ", converged" : ", NOT converged";
  text += " after " + IntToStr(static_cast<long long>(result.evaluations)) + " evaluations.\n\n";

  // The rows are made before anything is printed, because the column widths depend on the longest
  // name and car among them.
  std::vector<FitParameterRow> rows;
  // The lengths of the headings "Parameter" and "Car", so that a column is never narrower than its
  // title.
  std::size_t nameWidth = 9, carWidth = 3;
  for (const FittedParameter& parameter : result.parameters) {
    rows.push_back(FitRowOf(problem, parameter));
    nameWidth = std::max(nameWidth, rows.back().name.size());
    carWidth = std::max(carWidth, rows.back().car.size());
  }
  std::string head;
  PadLeft(head, "Parameter", nameWidth + 2);
  PadLeft(head, "Car", carWidth + 2);
  // Its four characters are the width the rows give the lane below; the widths 12, 14 and 14 must
  // likewise agree between heading and rows.
  head += "Lane";
  Pad(head, "File", 12);
  Pad(head, "Fitted", 14);
  Pad(head, "Std. error", 14);
  text += head + '\n';
  for (const FitParameterRow& row : rows) {
    std::string line;
    PadLeft(line, row.name, nameWidth + 2);
    PadLeft(line, row.car, carWidth + 2);
    Pad(line, row.lane, 4);
    Pad(line, row.start, 12);
    Pad(line, row.value, 14);
    Pad(line, row.standardError, 14);
    text += line + '\n';
  }
  text += "\nResidual standard deviation (the run-to-run scatter): " +
          FixedStr(result.scatterS * kMillisecondsPerSecond, 0, kScatterDecimals) + " ms\n";
  // One run with a stated error is enough; with none, the weighted scatter has nothing to be
  // compared with and is left out.
  const bool stated = std::any_of(problem.runs.begin(), problem.runs.end(),
                                  [](const MeasuredRun& run) { return run.errorS.has_value(); });
  if (stated) {
    text += "Scatter over the runs' stated errors (1: as they say): " +
            FixedStr(result.weightedScatter, 0, kScatterDecimals) + "\n";
  }

  if (!result.correlations.empty()) {
    text += "\nCorrelations above " + ReadableStr(kReportedCorrelation) + ":\n";
    // Prints the pairs as the fit gives them, without testing them against the limit named in the
    // heading.
    for (const FitCorrelation& pair : result.correlations) {
      // One decimal more than in the flags: -0.97 stands here as -0.970.
      text += "  " + FitParameterLabel(problem, result.parameters[pair.first]) + " and " +
              FitParameterLabel(problem, result.parameters[pair.second]) + ": " +
              Signed(pair.r, kScatterDecimals + 1) + '\n';
    }
  }
  const std::vector<std::string> flags = FitFlagLines(problem, result);
  text += "\nFlags:" + std::string(flags.empty() ? " none\n" : "\n");
  for (const std::string& flag : flags) text += "  ! " + flag + '\n';

  text += "\nRuns (residual: measured minus predicted, predicted with the lane's offset):\n";
  std::size_t runCarWidth = 3;
  for (const MeasuredRun& run : problem.runs) {
    runCarWidth = std::max(runCarWidth, CarNameOf(problem, run.car).size());
  }
  std::string runHead;
  Pad(runHead, "Line", 6);
  runHead += "  ";
  PadLeft(runHead, "Car", runCarWidth + 2);
  // The gaps are counted to fit the rows below: lane 4 and two spaces, heat 10, then right-aligned
  // 10, 11 and 15. Changing a width there means changing this text as well.
  runHead += "Lane  Heat        Measured  Predicted  Residual (ms)";
  text += runHead + '\n';
  for (std::size_t i = 0; i < problem.runs.size(); ++i) {
    const MeasuredRun& run = problem.runs[i];
    std::string line;
    Pad(line, IntToStr(static_cast<long long>(run.line)), 6);
    line += "  ";
    PadLeft(line, CarNameOf(problem, run.car), runCarWidth + 2);
    // A missing lane or heat shows a dash, so the columns after it stay in place.
    Pad(line, run.lane ? IntToStr(static_cast<long long>(*run.lane)) : "-", 4);
    line += "  ";
    PadLeft(line, run.heat.value_or("-"), 10);
    Pad(line, FixedStr(run.timeS, 0, kTimeDecimals), 10);
    Pad(line, FixedStr(result.residuals[i].predictedS, 0, kTimeDecimals), 11);
    Pad(line, Signed(result.residuals[i].residualS * kMillisecondsPerSecond, kMsDecimals), 15);
    text += line + '\n';
  }
  if (!result.lanes.empty()) {
    text += "\nMean residual by lane:\n";
    for (const FitLaneMean& lane : result.lanes) {
      std::string line = "  lane ";
      Pad(line, IntToStr(static_cast<long long>(lane.lane)), 3);
      Pad(line, IntToStr(static_cast<long long>(lane.runs)), 6);
      // The space after "run" makes up for the missing s and keeps the residuals in line.
      line += lane.runs == 1 ? " run " : " runs";
      Pad(line, Signed(lane.meanResidualS * kMillisecondsPerSecond, kMsDecimals), 10);
      text += line + " ms\n";
    }
  }

  text += "\nFitted cars (finish time on the race's track, without lane offsets):\n";
  for (const FittedCar& car : result.cars) {
    // An empty time is the sign that the car did not reach the finish, so it must be tested before
    // it is read.
    text += "  \"" + car.car.Name() + "\": " +
            (car.timeS ? FixedStr(*car.timeS, 0, kTimeDecimals) + " s"
                       : std::string("does not finish")) +
            (car.runs == 0 ? " (no runs: its own numbers as the file has them)" : "") + '\n';
  }

  // The formula explains the counts that follow, which come ready from the fit. For a scatter of 4
  // ms and an effect of 8 ms it gives 2 (1.4)^2 = 3.92, so about 4 runs of each car. The 2.80 is
  // the sum of the normal quantiles 1.96 (two-sided 5 %) and 0.84 (80 % power).
  text +=
      "\nRuns of each of two cars that tell apart each change a builder can make, at the "
      "fitted\nscatter of " +
      FixedStr(result.scatterS * kMillisecondsPerSecond, 0, kScatterDecimals) +
      " ms (two-sided at 5 %, 80 % power: n = 2 (2.80 scatter / effect)^2, to plan\n"
      "an experiment):\n";
  for (const FittedCar& car : result.cars) {
    if (car.changes.empty()) continue;
    text += "  \"" + car.car.Name() + "\"\n";
    // Measured afresh for each car, so one car's long descriptions do not widen another's list.
    std::size_t width = 0;
    for (const FitChangeWorth& change : car.changes) width = std::max(width, change.change.size());
    for (const FitChangeWorth& change : car.changes) {
      std::string line = "    ";
      PadLeft(line, change.change, width + 2);
      // Two different gaps: no effect at all means the change is not available, while an effect
      // without a number of runs is printed with its size and "no effect".
      if (!change.effectMs) {
        text += line + "cannot be had\n";
        continue;
      }
      Pad(line, Signed(*change.effectMs, kMsDecimals) + " ms", 12);
      line += change.runs ? "  " + IntToStr(static_cast<long long>(*change.runs)) + " runs"
                          : std::string("  no effect");
      if (change.oneSided) line += " (one-sided)";
      text += line + '\n';
    }
  }
  out << text;
}

// Values go out in their own units, without the rounding and milliseconds of the report, so that a
// program can calculate with them. Both tables are collected in `text` and written together.
void WriteFitCsv(std::ostream& out, const FitProblem& problem, const FitResult& result) {
  std::string text;
  CsvRow(text).Texts({"car", "lane", "parameter", "value", "standard_error"}).End();
  for (const FittedParameter& parameter : result.parameters) {
    CsvRow row(text);
    // Car and lane are tested by presence, not by scope, and an absent one still takes up its
    // field; otherwise the later values would slip under the wrong headings.
    if (parameter.car) {
      row.Text(CarNameOf(problem, *parameter.car));
    } else {
      row.Empty();
    }
    if (parameter.lane) {
      row.Count(*parameter.lane);
    } else {
      row.Empty();
    }
    // An infinite or NaN error is passed on as no value instead of as a number.
    row.Text(FitParameterName({parameter.scope, parameter.attribute}))
        .Number(parameter.value)
        .Number(std::isfinite(parameter.standardError)
                    ? std::optional<double>(parameter.standardError)
                    : std::nullopt)
        .End();
  }
  text += "\r\n";
  CsvRow(text)
      .Texts({"line", "car", "lane", "heat", "weight_oz", "measured_s", "predicted_s", "residual_s",
              "standardized"})
      .End();
  for (std::size_t i = 0; i < problem.runs.size(); ++i) {
    const MeasuredRun& run = problem.runs[i];
    CsvRow row(text);
    row.Count(run.line).Text(CarNameOf(problem, run.car));
    if (run.lane) {
      row.Count(*run.lane);
    } else {
      row.Empty();
    }
    if (run.heat) {
      row.Text(*run.heat);
    } else {
      row.Empty();
    }
    // The weight stated for the run comes first; without one, the weight of its car stands in, so
    // the column has a number either way.
    row.Number(run.weightOz.value_or(problem.cars[run.car].Weight()))
        .Number(run.timeS)
        .Number(result.residuals[i].predictedS)
        .Number(result.residuals[i].residualS)
        .Number(result.residuals[i].standardized)
        .End();
  }
  out << text;
}

// Copies the cars in the order of result.cars, so the caller may change them without touching the
// fit.
std::vector<Car> FitRaceCars(const FitResult& result) {
  std::vector<Car> cars;
  for (const FittedCar& car : result.cars) cars.push_back(car.car);
  return cars;
}

// Makes no check of its own and hands on WriteRaceFile's answer unchanged.
std::optional<std::string> WriteFitRaceFile(std::ostream& out, const RaceFileFrame& frame,
                                            const FitResult& result) {
  return WriteRaceFile(out, frame, FitRaceCars(result));
}
