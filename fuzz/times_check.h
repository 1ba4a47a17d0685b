#ifndef RACE_FUZZ_TIMES_CHECK_H_
#define RACE_FUZZ_TIMES_CHECK_H_

#include <string>
#include <string_view>

// Reads `timesFile` as a fit's measured times, for a race of a few cars
// (names with commas, quotes and leading numbers among them), with the cars
// matched by name and by number. Checks that:
// - an error names the file and, where it gives a place, one in the text,
// - a reading that succeeds has a run, and every run names one of the
//   cars, with a time above 0 and below the no-finish time, a lane from 1
//   to the limit, and a weight and an error above 0, all finite,
// - every run and every row left out is at a place in the text, after the
//   first row, in the order of the file, and every row left out says why,
// - the rows read and left out keep within the limit of rows.
// Empty when all hold; otherwise a sentence that says what failed.
std::string TimesFault(std::string_view timesFile);

#endif  // RACE_FUZZ_TIMES_CHECK_H_
