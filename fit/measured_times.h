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
struct LeftOutRow {
  std::size_t line;
  std::string reason;
};
enum class TimesFormat { kPlain, kRaceManager };
enum class CarMatch { kName, kNumber };
inline constexpr double kDefaultNoFinishS = 9.999;
struct TimesReading {
  CarMatch match = CarMatch::kName;
  double noFinishS = kDefaultNoFinishS;
};
struct MeasuredTimes {
  TimesFormat format = TimesFormat::kPlain;
  std::vector<MeasuredRun> runs;
  std::vector<LeftOutRow> leftOut;
};
// A file that cannot be used at all: the message, beginning with "FILE:LINE:COL: " or "FILE: ".
struct TimesError {
  std::string message;
};
std::variant<MeasuredTimes, TimesError> ReadMeasuredTimes(std::istream& in,
                                                          std::string_view fileName,
                                                          std::span<const std::string> carNames,
                                                          const TimesReading& reading);

#endif  // RACE_FIT_MEASURED_TIMES_H_
