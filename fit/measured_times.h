#ifndef RACE_FIT_MEASURED_TIMES_H_
#define RACE_FIT_MEASURED_TIMES_H_

#include <cstddef>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The finish times measured on a real track, read from a CSV file (RFC 4180,
// the first row naming the columns, names matched case-insensitively), in
// one of two forms:
// - a times file: columns car and time, and optionally heat, lane,
//   weight_oz (the car's weight at that run) and error_s (the run's
//   uncertainty); one row per run;
// - a race-management program's results export: columns Class, Round, Heat,
//   Lane, FirstName, LastName (or Name), CarNumber, CarName, FinishTime,
//   Scale MPH, FinishPlace and Completed. Only Lane, Round, Heat, CarName
//   (CarNumber when cars are matched by number), FinishTime and Completed
//   are read; the others may be missing. A Completed cell that is empty,
//   0, no or false is a run not completed.
// Any other column is not read.

// A measured run of one of the race file's cars.
struct MeasuredRun {
  std::size_t line = 0;             // the line of the times file it came from (from 1)
  std::size_t car = 0;              // the car: index into the race's cars, lane order, from 0
  std::optional<std::size_t> lane;  // the lane it ran in, from 1, when the file says
  std::optional<std::string> heat;  // heat (and round) as the file gives them, for the output
  std::optional<double> weightOz;   // the car's weight at that run, when the file gives it
  double timeS = 0;                 // measured finish time
  std::optional<double> errorS;     // the run's uncertainty (weight 1/error^2)
};
// A row that cannot be used: where it is and why, a phrase such as 'the
// time "DNF" is not a number'. The place is that of the cell that says why
// (a row's quoted cell may span lines), or of the row.
struct LeftOutRow {
  std::size_t line;
  std::string reason;
  // The column of that place, from 1.
  std::size_t column = 1;
};
// Something read otherwise than its writer may have meant (a column that is
// not read), at a place of the file.
struct TimesWarning {
  std::size_t line;
  std::size_t column;
  std::string message;
};
enum class TimesFormat { kPlain, kRaceManager };
// How a row names its car: by the race file's car name, or by a number
// that the race file's car name begins with ("12 Blue Streak" is car 12).
enum class CarMatch { kName, kNumber };
// The timer's time for a lane whose car did not finish: a time at or above
// it is no run.
inline constexpr double kDefaultNoFinishS = 9.999;
struct TimesReading {
  CarMatch match = CarMatch::kName;
  double noFinishS = kDefaultNoFinishS;
};
struct MeasuredTimes {
  TimesFormat format = TimesFormat::kPlain;
  std::vector<MeasuredRun> runs;
  std::vector<LeftOutRow> leftOut;
  std::vector<TimesWarning> warnings;
};
// A file that cannot be used at all: the message, beginning with
// "FILE:LINE:COL: " or "FILE: ".
struct TimesError {
  std::string message;
};

// The most rows of measured runs a file may hold: a season of race nights
// is a few thousand.
inline constexpr std::size_t kMaxMeasuredRows = 100000;
// The highest lane number a row may name.
inline constexpr std::size_t kMaxMeasuredLane = 1000;
// The names of the race's cars that a row naming none of them lists.
inline constexpr std::size_t kCarNamesListed = 12;

// Reads the measured runs of the cars named `carNames` (the race's cars in
// lane order) from `in`, whose name `fileName` is as messages show it. Rows
// that cannot be used are left out with the reason; a file with no usable
// row, a first row that names neither form's columns, a CSV error or more
// than kMaxMeasuredRows rows is an error. A read failure of `in` ends the
// reading; the caller tells it by the stream's state.
std::variant<MeasuredTimes, TimesError> ReadMeasuredTimes(std::istream& in,
                                                          std::string_view fileName,
                                                          std::span<const std::string> carNames,
                                                          const TimesReading& reading);

#endif  // RACE_FIT_MEASURED_TIMES_H_
