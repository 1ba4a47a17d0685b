// Random but well-formed race files through the whole program: each must
// load and end in a race report or an accident report, with no number in
// any text reading as NaN or infinity; a race that keeps within physical
// ranges must be raced, every car set on the track and traced.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "tests/race_generator.h"
#include "tests/support/program_run.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define RACE_PROPERTY_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RACE_PROPERTY_SANITIZED 1
#endif
#endif

// The series of races every run of this test checks.
constexpr std::uint64_t kSeed = 0x5EED2024;
#ifdef RACE_PROPERTY_SANITIZED
constexpr int kRaces = 1000;  // the sanitizers make every race several times slower
constexpr auto kRaceTimeLimit = std::chrono::seconds(60);
#else
constexpr int kRaces = 2000;
constexpr auto kRaceTimeLimit = std::chrono::seconds(10);
#endif

using in_memory::Outcome;

// The program's prompt for a race file name, which an empty command-line
// name brings up.
constexpr std::string_view kPrompt = "Please name the Race Data file or \"Q\" to quit.\n";

// Runs the whole program on the race text. The text comes on the console
// after an empty answer to the prompt, so that nothing is read from or
// written to the disk and runs of this test at the same time cannot meet.
Outcome RunRace(const std::string& race) {
  Outcome o = in_memory::RunOnFile("", {}, "\n" + race);
  if (o.out.starts_with(kPrompt)) o.out.erase(0, kPrompt.size());
  return o;
}

// The first word of `text` that is printf's form of a NaN or an infinity
// ("nan", "-nan", "inf", "INF", ...: a word of its own, in any letter case);
// the report's own word "Infinite" is not one.
std::optional<std::string> NonFiniteWord(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (!std::isalpha(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    std::size_t end = i;
    std::string word;
    while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(text[end])));
      ++end;
    }
    if (word == "nan" || word == "inf" || word == "infinity") {
      const std::size_t from = i > 20 ? i - 20 : 0;
      return std::string(text.substr(from, end + 20 - from));
    }
    i = end;
  }
  return std::nullopt;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Stops the whole test when one race takes far too long: a hang would
// otherwise end only in the test driver's time-out, without saying which
// race it was.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit) : limit_(limit), thread_([this] { Watch(); }) {}
  ~Watchdog() {
    {
      MutexLock lock(mutex_);
      done_ = true;
    }
    wake_.NotifyOne();
    thread_.join();
  }
  // Race `race` of the series `seed` begins.
  void Start(std::uint64_t seed, int race) EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    seed_ = seed;
    race_ = race;
    ++starts_;
    wake_.NotifyOne();
  }

 private:
  void Watch() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    while (!done_) {
      const long long seen = starts_;
      if (!wake_.WaitFor(lock, limit_,
                         [&]() REQUIRES(mutex_) { return done_ || starts_ != seen; })) {
        std::fprintf(stderr, "race %d of series %llu did not end within %lld s\n", race_,
                     static_cast<unsigned long long>(seed_),
                     static_cast<long long>(limit_.count()));
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
      }
    }
  }

  std::chrono::seconds limit_;
  Mutex mutex_;
  Condition wake_;
  bool done_ GUARDED_BY(mutex_) = false;
  long long starts_ GUARDED_BY(mutex_) = 0;
  std::uint64_t seed_ GUARDED_BY(mutex_) = 0;
  int race_ GUARDED_BY(mutex_) = -1;
  std::thread thread_;
};

// How the program names the race read from the console in its messages.
constexpr std::string_view kConsoleName = "race: (standard input)";

// What standard error says beside the report: the warnings, in file order,
// then the reasons why the track or a car cannot race.
struct ErrorLines {
  // Without "race: (standard input): " and the place, when one is given.
  std::vector<std::string> reasons;
  std::optional<std::string> broken;
};

ErrorLines ReadErrorLines(const std::string& err) {
  ErrorLines lines;
  std::pair<long, long> last{0, 0};
  for (const std::string& line : Lines(err)) {
    if (!line.starts_with(kConsoleName)) return {{}, "a line not about the race: " + line};
    const std::string rest = line.substr(kConsoleName.size());
    if (rest.starts_with(": ")) {
      lines.reasons.push_back(rest.substr(2));
      continue;
    }
    long lineNo = 0, column = 0;
    int used = 0;
    if (std::sscanf(rest.c_str(), ":%ld:%ld: %n", &lineNo, &column, &used) != 2 || used == 0) {
      return {{}, "a line that is neither a warning nor a reason: " + line};
    }
    // A reason about one element of the file gives its place.
    if (!rest.substr(static_cast<std::size_t>(used)).starts_with("warning: ")) {
      lines.reasons.push_back(rest.substr(static_cast<std::size_t>(used)));
      continue;
    }
    if (!lines.reasons.empty()) return {{}, "a warning after the reasons: " + line};
    if (std::pair{lineNo, column} < last) return {{}, "warnings out of file order: " + line};
    last = {lineNo, column};
  }
  return lines;
}

// The reason that stands for one message of the accident report: how it
// begins, and what it says of the lane after the car's name.
struct ExpectedReason {
  std::string start;
  std::string says;
};

std::optional<ExpectedReason> ReasonFor(const std::string& message) {
  if (message == "Track not ready.") return ExpectedReason{"the track cannot be raced on: ", ""};
  const std::pair<std::string_view, std::string_view> kinds[] = {
      {"Car on lane ", " could not be set on the track."},
      {"Trajectory for Car on lane ", " could not be traced."}};
  for (const auto& [head, tail] : kinds) {
    if (message.starts_with(head) && message.ends_with(tail)) {
      const std::string lane =
          message.substr(head.size(), message.size() - head.size() - tail.size());
      return ExpectedReason{"lane " + lane + " \"", &head == &kinds[0].first
                                                        ? "\" cannot be set on the track: "
                                                        : "\" cannot be traced: "};
    }
  }
  return std::nullopt;
}

// Every message of the accident report that says a lane or the track could
// not race has its reason on standard error, in the same order (the track
// first, then the lanes upward; the report lists them newest first), and
// there is no other reason.
std::optional<std::string> ReasonsMismatch(const std::vector<std::string>& accident,
                                           const std::vector<std::string>& reasons) {
  std::vector<ExpectedReason> expected;
  for (auto it = accident.rbegin(); it != accident.rend(); ++it) {
    if (std::optional<ExpectedReason> reason = ReasonFor(*it)) expected.push_back(*reason);
  }
  if (expected.size() != reasons.size()) {
    return std::to_string(reasons.size()) + " reasons on standard error for " +
           std::to_string(expected.size()) + " lanes or tracks that could not race";
  }
  for (std::size_t i = 0; i < reasons.size(); ++i) {
    if (!reasons[i].starts_with(expected[i].start) ||
        reasons[i].find(expected[i].says) == std::string::npos) {
      return "the reason \"" + reasons[i] + "\" for \"" + expected[i].start + "\"";
    }
  }
  return std::nullopt;
}

// Checks one race's outcome; returns the first broken property, or nothing.
// A `physical` race must be raced: every car set on the track and traced.
std::optional<std::string> BrokenProperty(const Outcome& o, bool physical) {
  // A race beyond the program's limits (a track so long that the step
  // samples it too often) is refused in one line before anything runs.
  const bool limit = o.err.find(" at most ") != std::string::npos &&
                     std::count(o.err.begin(), o.err.end(), '\n') == 1;
  if (o.status == kExitLoadFailed && limit && !physical && o.out.empty()) return std::nullopt;
  if (o.status == kExitLoadFailed) return "the race did not load: " + o.err;
  if (o.status != kExitOk) return "exit status " + std::to_string(o.status) + ": " + o.err;
  const ErrorLines errors = ReadErrorLines(o.err);
  if (errors.broken) return "standard error: " + *errors.broken;

  std::vector<const std::string*> texts = {&o.out};
  for (const auto& [name, text] : o.files) texts.push_back(&text);
  for (const std::string* text : texts) {
    if (auto word = NonFiniteWord(*text)) return "a non-finite number: ..." + *word + "...";
  }

  const std::vector<std::string> lines = Lines(o.out);
  if (!lines.empty() && lines.front() == "Race Accident Report") {
    // The collected messages, one per line, and nothing else anywhere.
    if (lines.size() < 2) return std::string("an accident report without messages");
    if (physical) return "a race within physical ranges had an accident:\n" + o.out;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      if (lines[i].empty())
        return "an empty line in the accident report, line " + std::to_string(i + 1);
    }
    if (auto mismatch = ReasonsMismatch({lines.begin() + 1, lines.end()}, errors.reasons)) {
      return *mismatch + "\n" + o.out + o.err;
    }
    for (const auto& [name, text] : o.files) {
      if (!text.empty()) return "the report file " + name + " was written after an accident";
    }
    return std::nullopt;
  }

  if (!errors.reasons.empty()) return "a race report with a reason: " + errors.reasons.front();
  // A race report: on the console or in exactly one report file.
  const std::string* report = o.out.empty() ? nullptr : &o.out;
  for (const auto& [name, text] : o.files) {
    if (text.empty()) continue;
    if (report) return "the race report was written twice";
    report = &text;
  }
  if (!report) return std::string("neither a race report nor an accident report");
  for (const char* section : {"\n=============================== Race Standings ",
                              "\n=============================== Track Profile "}) {
    if (report->find(section) == std::string::npos) {
      return "the race report lacks its section" + std::string(section);
    }
  }
  if (report->back() != '\n') return std::string("the race report does not end its last line");
  return std::nullopt;
}

TEST(GeneratedRaces, EndInAReportWithFiniteNumbers) {
  const RaceGenerator generator(kSeed);
  Watchdog watchdog(kRaceTimeLimit);
  int accidents = 0;
  for (int i = 0; i < kRaces; ++i) {
    const std::string race = generator.Race(static_cast<std::uint64_t>(i));
    watchdog.Start(kSeed, i);
    const Outcome o = RunRace(race);
    if (const auto broken = BrokenProperty(o, generator.Physical(static_cast<std::uint64_t>(i)))) {
      ADD_FAILURE() << "race " << i << " of seed " << kSeed << ": " << *broken
                    << "\n--- race file ---\n"
                    << race;
      break;  // one race file to look at is enough
    }
    if (o.out.starts_with("Race Accident Report\n")) ++accidents;
  }
  // The series must exercise both outcomes, or it no longer tests much.
  EXPECT_GT(accidents, kRaces / 20);
  EXPECT_LT(accidents, kRaces * 4 / 5);
}

// Race files in which this test once found a fault, each kept small; each
// must end in a race report.
TEST(RegressionRaces, EndInAReportWithFiniteNumbers) {
  const char* const files[] = {
      "sharp_corner_long_step.xml",  // the rear wheel's search ran off the track
  };
  for (const char* file : files) {
    SCOPED_TRACE(file);
    std::ifstream in(std::string(RACE_SOURCE_DIR) + "/tests/regressions/" + file, std::ios::binary);
    ASSERT_TRUE(in.is_open());
    const std::string race{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto broken = BrokenProperty(RunRace(race), true);
    EXPECT_FALSE(broken) << *broken;
  }
}

// A car out of all proportion (a centre of mass 9e63 in high, a wheel of
// 9e63 oz) runs to a report of huge numbers; its trace and its page once
// never ended, sampling a flat that began beyond any sample of the trace.
TEST(RegressionRaces, AnOutlandishCarGivesItsTraceAndPage) {
  std::ifstream in(std::string(RACE_SOURCE_DIR) + "/tests/regressions/huge_car_trace.xml",
                   std::ios::binary);
  ASSERT_TRUE(in.is_open());
  const std::string race{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const in_memory::Outcome o =
      in_memory::RunOnInput(race, {"--trace", "trace.csv", "--html", "race.html"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(o.out.starts_with("Race Report\n")) << o.out.substr(0, 200);
  // The ramp and the transition are in the trace; the flat, which its path
  // never reaches within any trace's samples, is not.
  ASSERT_TRUE(o.files.count("trace.csv"));
  const std::string& trace = o.files.at("trace.csv");
  EXPECT_GT(std::count(trace.begin(), trace.end(), '\n'), 10);
  EXPECT_LT(trace.size(), std::size_t{1} << 20);
  ASSERT_TRUE(o.files.count("race.html"));
  EXPECT_NE(o.files.at("race.html").find("</html>"), std::string::npos);
}

TEST(RaceGenerator, SameSeedAndIndexGiveTheSameRace) {
  const RaceGenerator a(7);
  const RaceGenerator b(7);
  EXPECT_EQ(a.Race(3), b.Race(3));
  EXPECT_NE(a.Race(3), a.Race(4));
  EXPECT_NE(a.Race(3), RaceGenerator(8).Race(3));
}

}  // namespace
