#include "fuzz/race_check.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/program.h"

namespace {

constexpr std::string_view kPrompt = "Please name the Race Data file or \"Q\" to quit.\n";

bool Contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

// How the program names the race it reads from the console.
constexpr std::string_view kConsoleName = "race: (standard input)";

// One line of a warning: "race: (standard input):LINE:COLUMN: warning: ...".
// Takes ":LINE:COLUMN" off the front of `text`; false, and `text` as it
// was, when it does not begin so.
bool TakePlace(std::string_view& text) {
  std::string_view rest = text;
  for (int number = 0; number < 2; ++number) {
    if (!rest.starts_with(':')) return false;
    rest.remove_prefix(1);
    const std::size_t digits = rest.find_first_not_of("0123456789");
    if (digits == 0 || digits == std::string_view::npos) return false;
    rest.remove_prefix(digits);
  }
  text = rest;
  return true;
}

bool IsWarningLine(std::string_view line) {
  if (!line.starts_with(kConsoleName)) return false;
  line.remove_prefix(kConsoleName.size());
  return TakePlace(line) && line.starts_with(": warning: ");
}

// Standard error of a race that ran: its warnings, then the reasons why the
// track or a car cannot race, one line each.
bool OnlyWarningsAndReasons(std::string_view errors) {
  bool reasons = false;
  while (!errors.empty()) {
    const std::size_t end = errors.find('\n');
    if (end == std::string_view::npos) return false;
    const std::string_view line = errors.substr(0, end);
    errors.remove_prefix(end + 1);
    if (!reasons && IsWarningLine(line)) continue;
    std::string_view reason = line.substr(std::min(line.size(), kConsoleName.size()));
    // A reason about one element of the file gives its place.
    TakePlace(reason);
    if (!line.starts_with(kConsoleName) || !reason.starts_with(": ")) return false;
    reasons = true;
    if (!reason.starts_with(": lane ") && !reason.starts_with(": the track cannot be raced on: "))
      return false;
  }
  return true;
}

// Runs the program with `options` on the race typed at the console.
RaceOutcome RunWithOptions(std::string_view raceFile, std::vector<std::string> args) {
  // The empty answer to the prompt makes the program read the race from the
  // console, the same reader path as a named file.
  std::istringstream console(std::string("\n").append(raceFile));
  std::ostringstream out;
  std::ostringstream err;
  // Every report file of the race writes into one text that outlives the
  // program's streams.
  RaceOutcome outcome;
  ProgramSettings settings;
  settings.opener = [&outcome](const std::string&, std::string&) -> std::unique_ptr<Output> {
    return std::make_unique<StringOutput>(outcome.reportFile);
  };
  args.push_back("");
  outcome.status = RunProgram(args, console, out, err, settings);
  outcome.console = std::move(out).str();
  outcome.errors = std::move(err).str();
  return outcome;
}

}  // namespace

RaceOutcome RunRaceText(std::string_view raceFile) { return RunWithOptions(raceFile, {"race"}); }

RaceOutcome CheckRaceText(std::string_view raceFile) {
  return RunWithOptions(raceFile, {"race", "--check"});
}

std::string CheckFault(const RaceOutcome& outcome) {
  if (outcome.console != kPrompt) return "a check wrote more than the prompt to the console";
  if (!outcome.reportFile.empty()) return "a check wrote a report file";
  switch (outcome.status) {
    case kExitOk:
      if (!outcome.errors.empty()) return "a check that found nothing wrote to standard error";
      return {};
    case kExitFindings:
      if (outcome.errors.empty()) return "a check that found something said nothing";
      if (!OnlyWarningsAndReasons(outcome.errors)) {
        return "a check wrote more than warnings and reasons to standard error";
      }
      return {};
    case kExitLoadFailed:
      if (outcome.errors.empty()) return "a check of a race that did not load has no diagnosis";
      return {};
    default:
      return "a check ended with exit status " + std::to_string(outcome.status);
  }
}

bool HasNonFiniteNumber(std::string_view text) {
  // printf writes "nan"/"inf" in %f and "NAN"/"INF" in %E; the only program
  // text with these letters is "Infinite", whose capital I keeps it out.
  return Contains(text, "nan") || Contains(text, "inf") || Contains(text, "NAN") ||
         Contains(text, "INF");
}

bool MayNameNonFinite(std::string_view raceFile) {
  std::string letters;
  letters.reserve(raceFile.size());
  for (char c : raceFile) {
    if (c != '\\') letters += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return Contains(letters, "nan") || Contains(letters, "inf");
}

std::string RaceFault(std::string_view raceFile, const RaceOutcome& outcome) {
  std::string_view console = outcome.console;
  if (!console.starts_with(kPrompt)) return "the console does not begin with the file prompt";
  console.remove_prefix(kPrompt.size());
  switch (outcome.status) {
    case kExitOk:
      if (!OnlyWarningsAndReasons(outcome.errors)) {
        return "a race that ran wrote more than warnings and reasons to standard error";
      }
      if (console.empty() && outcome.reportFile.empty()) return "a race that ran wrote no report";
      break;
    case kExitLoadFailed:
      if (outcome.errors.empty()) return "a race that did not load has no diagnosis";
      if (!console.empty() || !outcome.reportFile.empty())
        return "a race that did not load wrote a report";
      return {};
    default:
      return "exit status " + std::to_string(outcome.status) +
             " is neither a report (0) nor a failed load (2)";
  }
  if (!MayNameNonFinite(raceFile) &&
      (HasNonFiniteNumber(console) || HasNonFiniteNumber(outcome.reportFile))) {
    return "a report shows a number as nan or inf";
  }
  return {};
}
