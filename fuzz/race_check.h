#ifndef RACE_FUZZ_RACE_CHECK_H_
#define RACE_FUZZ_RACE_CHECK_H_

#include <string>
#include <string_view>

// What the whole program did with one race file: everything it wrote, kept
// in memory.
struct RaceOutcome {
  int status = -1;
  std::string console;     // the prompt, the accident report, a report without a file
  std::string reportFile;  // everything written to the report files the race named
  std::string errors;      // standard error: warnings and reasons, a load diagnosis or an
                           // input/output failure
};

// Runs the program exactly as a user who answers the file prompt with an
// empty line and then types `raceFile` on the console: load, run and report
// (or the load diagnosis). Report files are in-memory streams, so no "file"
// attribute creates, empties or even looks at a file on disk. The
// program-wide message log is released first, so each call starts afresh.
RaceOutcome RunRaceText(std::string_view raceFile);
// The same with --check: the race is loaded, set on the track and traced,
// and nothing is raced or written.
RaceOutcome CheckRaceText(std::string_view raceFile);

// Empty when `outcome` is one of the program's orderly ends for `raceFile`;
// otherwise a sentence that says what is wrong: an exit status other than a
// report (0) or a failed load with its diagnosis (2), a missing report or
// diagnosis, anything but warnings and reasons on standard error beside a
// report, or a number printed as nan or inf.
std::string RaceFault(std::string_view raceFile, const RaceOutcome& outcome);

// Empty when the --check `outcome` is one of its orderly ends: nothing found
// (0, nothing on standard error), findings (3: warnings and reasons only), or
// a failed load with its diagnosis (2); and nothing but the prompt on the
// console and no report file in any case. Otherwise what is wrong.
std::string CheckFault(const RaceOutcome& outcome);

// True when printf-style number formatting wrote a non-finite value into
// `text`: "nan", "inf" or their upper-case forms, signed or not. The report's
// own word "Infinite" does not count.
bool HasNonFiniteNumber(std::string_view text);

// True when `raceFile`, with its escaping backslashes removed, holds "nan" or
// "inf" in any case: a car, track or report name may then print such a word
// by itself, so the report's text says nothing about its numbers.
bool MayNameNonFinite(std::string_view raceFile);

#endif  // RACE_FUZZ_RACE_CHECK_H_
