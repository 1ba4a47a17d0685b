#ifndef RACE_FUZZ_OPTIONS_CHECK_H_
#define RACE_FUZZ_OPTIONS_CHECK_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// An input of the options target: two bytes that choose the command line,
// then the race file.
//
// Byte 0, the options:
//   bits 0-1  the run: 0 a race, 1 a --vary study of one attribute, 2 a
//             --vary study of two (a grid), 3 --sensitivity
//   bit 2     --csv
//   bit 3     --html (a race and the --vary studies)
//   bit 4     --trace for a race, --write-race for the --vary studies
//   bit 5     --car naming the race's first car (the studies)
//   bit 6     --check in place of the race: the bits of the outputs are unused
//   bit 7     --no-warnings
// Byte 1, the attributes of the --vary studies: bits 0-3 the first one's,
// bits 4-7 the second one's (the next attribute when both name one), as
// indices into a table of sixteen attributes, each with a small range (three
// values at most, some with values no car can have).
//
// A bit that the run cannot take is left out, so that every input reaches a
// run rather than a usage error. The race file is written to a regular file
// of its own, so that a race of many cars is read on several threads.
inline constexpr std::size_t kOptionsHeaderBytes = 2;

// Most samples of the cars' paths that one input may race, counted before it
// runs: lanes times the track's length over the step, twice for the ideal
// cars of the records, the page and the studies, and six times when traced,
// for the rows written, read back and checked. An input beyond it is
// skipped, so that every input ends in well under a second.
inline constexpr double kMaxFuzzSamples = 50000;

// The command line that the first two bytes of an input choose, with its
// files in `folder`; `firstCar` is the name --car takes, and `jobs` is
// given to --jobs.
std::vector<std::string> ChosenArguments(std::uint8_t options, std::uint8_t axes,
                                         const std::string& folder, const std::string& firstCar,
                                         std::size_t jobs);

// What one input of the options target came to.
struct OptionsVerdict {
  // True when the input was not run: too short for its header, or more work
  // than kMaxFuzzSamples.
  bool skipped = false;
  // Empty when every check held; otherwise a sentence that says what failed.
  std::string fault;
};

// Runs the whole program on the race file of `input` with the options its
// header chooses, once with --jobs 1 and once with --jobs 8, the race file
// and the outputs in a temporary folder (the report file the race names goes
// there too, whatever its name). Checks that:
// - each run ends orderly: a report or accident report (0), a failed load or
//   a limit (2), or findings of --check (3);
// - both runs give the same status, standard output, standard error and
//   output files, byte for byte;
// - a run leaves no file in the folder but the race file and the outputs,
//   and those only after it ended with 0 and was no --check;
// - no number in standard output or an output file is nan or inf;
// - a page has no script, no event handler and nothing fetched from outside.
OptionsVerdict OptionsFault(std::string_view input);

// The page checks alone: empty when `page` runs nothing and fetches nothing;
// otherwise what it holds. Words that a name of `raceFile` may have put into
// the page's text ("href=", "onload=") count only when the race file does not
// hold them; a tag ("<script") counts always, since the page escapes every
// "<" of a name.
std::string PageFault(std::string_view page, std::string_view raceFile);

#endif  // RACE_FUZZ_OPTIONS_CHECK_H_
