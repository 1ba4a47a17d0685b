/*
 * Feeds one text to the measured-times reader twice, matching cars by name and then by number, and
 * checks each result against rules worked out here from the text alone. The line lengths are
 * counted independently of the reader, and the places it reports are tested against them. An error
 * is judged by its message; a successful reading by its runs, left-out rows and warnings. The
 * first broken rule comes back as a sentence, and an empty string means that all held.
 */
#include "fuzz/times_check.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <variant>
#include <vector>

#include "fit/measured_times.h"

namespace {

const std::vector<std::string> kCars = {"101 Blue Lightning", "102 Red, Hot", "Copper \"Bullet\"",
                                        "7", "007 Spy"};
constexpr std::string_view kFileName = "t.csv";

// The lengths of the text's lines in bytes, a line ending at LF, at CR and
// at CR LF once.
std::vector<std::size_t> LineLengths(std::string_view text) {
  std::vector<std::size_t> lengths{0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lengths.push_back(0);
    } else {
      ++lengths.back();
    }
  }
  return lengths;
}

// True when line:column is a byte of the text or the end of a line.
bool InText(const std::vector<std::size_t>& lines, std::size_t line, std::size_t column) {
  // Lines and columns count from 1, and the column just past the last byte is allowed: "ab\r\nc"
  // gives lengths 2 and 1, so 1:3 is in the text but 1:4 is not.
  return line >= 1 && line <= lines.size() && column >= 1 && column <= lines[line - 1] + 1;
}

// The place at the start of an error's message, when it gives one:
// "t.csv:LINE:COL: ".
std::string ErrorFault(const std::string& message, const std::vector<std::size_t>& lines) {
  const std::string prefix = std::string(kFileName) + ":";
  if (!message.starts_with(prefix)) return "the error does not begin with the file's name";
  // A blank right after the file's name means an error without a place, so there is nothing more
  // to check.
  if (message.starts_with(std::string(kFileName) + ": ")) return {};
  std::size_t line = 0;
  std::size_t column = 0;
  const char* at = message.data() + prefix.size();
  const char* end = message.data() + message.size();
  // Parsing into an unsigned type takes no sign, so "-1" fails here rather than wrapping round.
  auto parsed = std::from_chars(at, end, line);
  if (parsed.ec != std::errc() || parsed.ptr == end || *parsed.ptr != ':') {
    return "the error's place has no line";
  }
  parsed = std::from_chars(parsed.ptr + 1, end, column);
  if (parsed.ec != std::errc() || parsed.ptr == end || *parsed.ptr != ':') {
    return "the error's place has no column";
  }
  if (!InText(lines, line, column)) return "the error's place is not in the text: " + message;
  return {};
}

std::string RunFault(const MeasuredRun& run, const TimesReading& reading) {
  if (run.car >= kCars.size()) return "a run names no car of the race";
  // The finite test comes first because a NaN would pass both comparisons.
  if (!std::isfinite(run.timeS) || run.timeS <= 0 || run.timeS >= reading.noFinishS) {
    return "a run's time is not above 0 and below the no-finish time";
  }
  if (run.lane && (*run.lane < 1 || *run.lane > kMaxMeasuredLane)) return "a run's lane is out";
  if (run.weightOz && !(std::isfinite(*run.weightOz) && *run.weightOz > 0)) {
    return "a run's weight is not above 0";
  }
  if (run.errorS && !(std::isfinite(*run.errorS) && *run.errorS > 0)) {
    return "a run's error is not above 0";
  }
  return {};
}

std::string ReadingFault(std::string_view text, const TimesReading& reading) {
  std::istringstream in{std::string(text)};
  const std::variant<MeasuredTimes, TimesError> read =
      ReadMeasuredTimes(in, kFileName, kCars, reading);
  const std::vector<std::size_t> lines = LineLengths(text);
  if (const auto* error = std::get_if<TimesError>(&read)) return ErrorFault(error->message, lines);
  const MeasuredTimes& times = std::get<MeasuredTimes>(read);
  if (times.runs.empty()) return "a reading without an error has no run";
  if (times.runs.size() + times.leftOut.size() > kMaxMeasuredRows) return "too many rows read";
  // Starting at 1 keeps the first row from being a run, and the strict comparison below also
  // rejects two runs on one line.
  std::size_t lastLine = 1;
  for (const MeasuredRun& run : times.runs) {
    if (std::string fault = RunFault(run, reading); !fault.empty()) return fault;
    // Column 1 exists even on an empty line, so this tests the line number alone.
    if (run.line <= lastLine || !InText(lines, run.line, 1)) {
      return "a run's line is not after the one before it in the text";
    }
    lastLine = run.line;
  }
  // Left-out rows are ordered among themselves, not against the runs.
  lastLine = 1;
  for (const LeftOutRow& row : times.leftOut) {
    if (row.reason.empty()) return "a row left out says not why";
    if (row.line <= lastLine || !InText(lines, row.line, row.column)) {
      return "a row left out is not at a place after the one before it in the text";
    }
    lastLine = row.line;
  }
  for (const TimesWarning& warning : times.warnings) {
    if (!InText(lines, warning.line, warning.column)) return "a warning's place is not in the text";
  }
  return {};
}

}  // namespace

std::string TimesFault(std::string_view timesFile) {
  for (const CarMatch match : {CarMatch::kName, CarMatch::kNumber}) {
    if (std::string fault = ReadingFault(timesFile, {.match = match, .noFinishS = 9.999});
        !fault.empty()) {
      return (match == CarMatch::kName ? "by name: " : "by number: ") + fault;
    }
  }
  return {};
}
