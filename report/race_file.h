#ifndef RACE_REPORT_RACE_FILE_H_
#define RACE_REPORT_RACE_FILE_H_

#include <iosfwd>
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

// Writes an ordinary race file that races these cars on the frame's track
// as the program raced them: every number in full precision, each car's
// axles and wheel pairs written out front and rear (a stock or
// cylinder-built wheel as the dimensions and moment it came to), so that
// the file races to the same times.
void WriteRaceFile(std::ostream& out, const RaceFileFrame& frame, const std::vector<Car>& cars);

#endif  // RACE_REPORT_RACE_FILE_H_
