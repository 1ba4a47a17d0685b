#ifndef RACE_REPORT_FIT_REPORT_H_
#define RACE_REPORT_FIT_REPORT_H_

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "fit/fit.h"
#include "fit/measured_times.h"
#include "report/race_file.h"

// The outputs of a fit (race --fit TIMES RACE_FILE): each writes into a
// stream, which the caller gives the file the option names, written safely
// as the race's own outputs are.

// Standard output: the fitted values with their standard errors, the
// scatter, the correlations, the flags, every run's residual, the lanes'
// mean residuals, the fitted cars' times and the runs that tell apart each
// change a builder can make. The rows of the times file left out are counted.
void WriteFitReport(std::ostream& out, const FitProblem& problem, const FitResult& result,
                    const MeasuredTimes& times);

// --csv FILE: two tables, one after the other, an empty line between them.
// The parameters: car, lane, parameter, value, standard_error (car empty for
// every car's number and a lane's offset, lane empty but for an offset, in
// s). Then the runs: line, car, lane, heat, weight_oz, measured_s,
// predicted_s, residual_s, standardized.
void WriteFitCsv(std::ostream& out, const FitProblem& problem, const FitResult& result);

// --write-race FILE: the race file with the fitted values, which races each
// car to its fitted time (without lane offsets, which a race file holds
// none of). Returns what WriteRaceFile returns: check RaceFileProblem on
// FitRaceCars first.
std::optional<std::string> WriteFitRaceFile(std::ostream& out, const RaceFileFrame& frame,
                                            const FitResult& result);
// The cars that file holds.
std::vector<Car> FitRaceCars(const FitResult& result);

// --html FILE: the page of the fit: measured against predicted times for
// every run with the band of one scatter either side, the residuals by
// lane, and the table of the fitted values.
struct FitPageInput {
  std::string_view title;  // the report's
  std::string_view raceFileName;
  std::string_view timesFileName;
  const FitProblem& problem;
  const FitResult& result;
  const MeasuredTimes& times;
};
void WriteFitPage(std::ostream& out, const FitPageInput& page);

#endif  // RACE_REPORT_FIT_REPORT_H_
