#ifndef RACE_REPORT_RACE_FILE_H_
#define RACE_REPORT_RACE_FILE_H_

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "car/car.h"
#include "sim/probe_list.h"
#include "track/track.h"

// What a race file holds besides its cars.
struct RaceFileFrame {
  double step = 1;                    // in
  std::string trackKind;              // the race element's "track" keyword
  const Track* track = nullptr;       // loaded; its ramp is written as it was read
  std::string title;                  // of the report
  const ProbeList* probes = nullptr;  // the file's own probes, without the finish
};

// Longest number a written race file holds, in characters: enough for
// every value from about 1e-97 to 1e99 in full precision.
inline constexpr std::size_t kMaxRaceFileNumber = 40;

// A number as a written race file holds it: the shortest text that the
// race file's reader reads back as the very same value. Where the shortest
// form's exponent is beyond what the reader takes (-63 to 63), the digits
// are shifted into the mantissa ("0.0000001e-63" for 1e-70). None for a
// value that no text of at most kMaxRaceFileNumber characters holds (a
// subnormal such as 1e-320, 1e300, an infinity).
std::optional<std::string> RaceFileNumber(double value);

// Why these cars cannot be written as a race file that races them as the
// program raced them: a number that no race file holds, or a tag longer
// than the reader looks at (a long name). None when they can.
std::optional<std::string> RaceFileProblem(const RaceFileFrame& frame,
                                           const std::vector<Car>& cars);

// Writes an ordinary race file that races these cars on the frame's track
// as the program raced them: every number in full precision, each car's
// axles and wheel pairs written out front and rear (a stock or
// cylinder-built wheel as the dimensions and moment it came to), so that
// the file races to the same times. Returns what RaceFileProblem returns;
// the file stops short at a problem, so check first.
std::optional<std::string> WriteRaceFile(std::ostream& out, const RaceFileFrame& frame,
                                         const std::vector<Car>& cars);

#endif  // RACE_REPORT_RACE_FILE_H_
