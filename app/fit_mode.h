#ifndef RACE_APP_FIT_MODE_H_
#define RACE_APP_FIT_MODE_H_

#include <iosfwd>

#include "app/options.h"
#include "app/race.h"
#include "app/race_source.h"
#include "output/output_file.h"

class WorkerPool;

// What a fit needs of the program's surroundings.
struct FitSurroundings {
  // Standard input, where "--fit -" reads the times.
  std::istream& in;
  // The fit's table goes to `out`; warnings and errors to `err`.
  std::ostream& out;
  std::ostream& err;
  // Opens the files that --csv, --html and --write-race name.
  const OutputOpener& opener;
  // The descriptors behind standard input and output; -1 for none.
  int inputDescriptor = -1;
  int outputDescriptor = -1;
};

// race --fit TIMES RACE_FILE, on the race loaded from `raceFile`, its track
// prepared and its warnings told: reads the measured times (each row left
// out told as a warning), fits the plan's parameters (or the default set)
// on the pool's threads, prints the fit's table and writes the files the
// options name, all complete before the first replaces an old file.
// Nothing is written when the times cannot be used (status 2), the
// parameters cannot be fitted to them (2), the track or a car with runs
// cannot race (3) or a file cannot be read or written (1). Returns the exit
// status.
int RunFit(const Race& race, const RaceSource& raceFile, const RunPlan& plan,
           const FitSurroundings& around, WorkerPool* pool);

#endif  // RACE_APP_FIT_MODE_H_
