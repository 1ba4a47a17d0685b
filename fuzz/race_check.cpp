#include "fuzz/race_check.h"

#include <cctype>
#include <memory>
#include <ostream>
#include <sstream>

#include "app/program.h"

namespace {

constexpr std::string_view kPrompt = "Please name the Race Data file or \"Q\" to quit.\n";

bool Contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

}  // namespace

RaceOutcome RunRaceText(std::string_view raceFile) {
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
  outcome.status = RunProgram({"race", ""}, console, out, err, settings);
  outcome.console = std::move(out).str();
  outcome.errors = std::move(err).str();
  return outcome;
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
      if (!outcome.errors.empty()) return "a race that ran wrote to standard error";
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
