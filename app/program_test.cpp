/*
 * Runs the whole program in-process through RunProgram, with string streams for the console, and
 * checks the exit status and the text it leaves. The fixture tests go through RunRace with the
 * default settings, and a small race file on disk stands ready for them. They cover the prompt for
 * a missing file, the help and version texts, and a report that cannot be created. The thread test
 * calls RunProgram itself, since it replaces the output opener, the idle processor count and the
 * thread starter, then repeats each run on one job to compare the output.
 */
#include "app/program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "output/output_file.h"

namespace {

// A race that loads and reports with no cars: the track alone.
constexpr const char* kTrackOnlyRace =
    "<race track=\"Model\"><track><ramp /><flat /></track></race>\n";

struct Outcome {
  int status;
  std::string out, err;
};

// `args` must begin with the program name, as RunProgram expects. `console` is the whole of
// standard input: once it is read, the program meets the end of input rather than waiting.
Outcome RunRace(std::vector<std::string> args, const std::string& console) {
  std::istringstream in(console);
  std::ostringstream out, err;
  int status = RunProgram(args, in, out, err);
  return {status, out.str(), err.str()};
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    racePath_ = ::testing::TempDir() + "program_test_race.xml";
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // test body opens the file.
    std::ofstream(racePath_) << kTrackOnlyRace;
  }
  void TearDown() override { std::remove(racePath_.c_str()); }
  std::string racePath_;
};

const char* const kPrompt = "Please name the Race Data file or \"Q\" to quit.\n";
// Why a file that is not there could not be opened, as the prompt says it.
const char* const kNoSuchFile = "Reason: No such file or directory.\n";

}  // namespace

TEST_F(ProgramTest, AMissingFileThenANameRacesThatFile) {
  Outcome o = RunRace({"race", "no-such-race.xml"}, racePath_ + "\n");
  EXPECT_EQ(o.status, 0);
  std::string expectedStart = std::string("Race Data no-such-race.xml could not be openned.\n") +
                              kNoSuchFile + kPrompt + "Race Report\n";
  // Only the start is compared, because the rest of the report follows it.
  EXPECT_EQ(o.out.substr(0, expectedStart.size()), expectedStart);
  EXPECT_NE(o.out.find("Race Specification File: " + racePath_ + "\n"), std::string::npos);
  EXPECT_EQ(o.err, "");
}

TEST_F(ProgramTest, QuittingAtThePromptEndsQuietly) {
  for (const char* answer : {"q\n", "Quit\n"}) {
    Outcome o = RunRace({"race", "no-such-race.xml"}, answer);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, std::string("Race Data no-such-race.xml could not be openned.\n") +
                         kNoSuchFile + kPrompt);
  }
  // The quit rule is for answers typed at the prompt: a name on the command
  // line is always the race file.
  Outcome o = RunRace({"race", "quick.xml"}, "q\n");
  EXPECT_EQ(o.status, 0);
  // The prompt in the output shows that quick.xml was tried as a file, although it begins with q;
  // only the typed answer ended the run.
  EXPECT_EQ(o.out,
            std::string("Race Data quick.xml could not be openned.\n") + kNoSuchFile + kPrompt);
}

// The first newline is the empty answer, and what follows it on the same stream is the race. The
// report then shows an empty file name.
TEST_F(ProgramTest, AnEmptyAnswerReadsTheRaceFromTheConsole) {
  Outcome o = RunRace({"race", "no-such-race.xml"}, std::string("\n") + kTrackOnlyRace);
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find(kPrompt + std::string("Race Report\n\nRace Specification File: \n")),
            std::string::npos);
  EXPECT_NE(o.out.find("Track Profile"), std::string::npos);
}

// No input at all differs from an empty line: the run fails with status 1, and the exact
// comparison allows the prompt only once.
TEST_F(ProgramTest, AConsoleWhoseInputEndedIsNotAskedAgain) {
  Outcome o = RunRace({"race", "no-such-race.xml"}, "");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, std::string("Race Data no-such-race.xml could not be openned.\n") + kNoSuchFile +
                       kPrompt);
  EXPECT_NE(o.err.find("input ended"), std::string::npos);
}

TEST_F(ProgramTest, HelpAndVersion) {
  Outcome help = RunRace({"race", "--help"}, "");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: race [OPTION]... [RACE_FILE]"), std::string::npos);
  EXPECT_NE(help.out.find("Race.xml"), std::string::npos);
  for (const char* option : {"--check", "--no-warnings", "--example", "--help", "--version"}) {
    // The two spaces after the option match its own entry in the list, not a mention of it inside
    // a sentence.
    EXPECT_NE(help.out.find(option + std::string("  ")), std::string::npos) << option;
  }
  EXPECT_NE(help.out.find("--report FILE  "), std::string::npos);
  EXPECT_NE(help.out.find("3 --check found warnings"), std::string::npos);
  Outcome version = RunRace({"race", "--version"}, "");
  EXPECT_EQ(version.status, 0);
  // RACE_TEST_VERSION must expand to a string literal, since it is joined to its neighbours at
  // compile time.
  EXPECT_EQ(version.out, "race " RACE_TEST_VERSION "\n");
}

TEST_F(ProgramTest, AReportFileThatCannotBeCreatedStopsTheRace) {
  std::string path = ::testing::TempDir() + "program_test_bad_report.xml";
  std::ofstream(path) << "<race><track><ramp /></track>"
                         "<report file=\"no-such-directory/report.txt\"></report></race>";
  Outcome o = RunRace({"race", path}, "");
  std::remove(path.c_str());
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err,
            "race: cannot create the report file no-such-directory/report.txt: No such file or "
            "directory\n");
}

TEST(ProgramThreads, FitTheWorkTheJobsAndTheIdleProcessors) {
  const auto raceOf = [](int cars) {
    std::string race = "<race step=\"1\"><track><ramp /></track>";
    for (int i = 0; i < cars; ++i) race += "<car><wheel kit=\"AWANA\"></wheel></car>";
    return race + "</race>";
  };
  struct Case {
    int cars;
    // The job count must stay the second word: the failure message prints it from there, and the
    // single-job run overwrites it.
    std::vector<std::string> options;
    std::size_t idleCores;
    std::size_t started;  // threads besides the caller's
    bool named = false;   // a file read on threads, not standard input
  };
  // 150 default cars are 150 paths of some 360 samples at a step of 1 in:
  // work for five threads.
  for (const Case& c : {
           // The smallest of the jobs, the idle processors and what the work pays for decides,
           // less one for the caller. With 150 cars, 12 jobs and 8 idle, the work's five gives 4
           // started; 2 idle gives 1, and 3 jobs gives 2.
           Case{4, {"--jobs", "12"}, 8, 0},                        // a race too small to share
           Case{4, {"--jobs", "1"}, 8, 0},                         // one asked for
           Case{150, {"--jobs", "12"}, 8, 4},                      // five paid for
           Case{150, {"--jobs", "12"}, 2, 1},                      // a busy machine
           Case{150, {"--jobs", "3"}, 8, 2},                       // never more than asked
           Case{150, {"--jobs", "12", "--trace", "t.csv"}, 8, 7},  // the trace's rows
           // Read on six threads (the reading counts too), which race the
           // cars after rather than five started again.
           Case{150, {"--jobs", "12"}, 8, 5, true},
           Case{1, {"--jobs", "12", "--vary", "weight=4:5:0.25"}, 8, 0},  // a small study
           Case{1, {"--jobs", "12", "--vary", "weight=4:5:0.01"}, 8, 2},  // 102 lanes
       }) {
    std::size_t started = 0;
    std::string trace, traceAlone;
    // Makes an opener that ignores the file name and writes into `text`, so t.csv never reaches
    // the disk. It keeps a reference, so the string must outlive the run.
    const auto intoText = [](std::string& text) {
      return [&text](const std::string&, std::string&) -> std::unique_ptr<Output> {
        return std::make_unique<StringOutput>(text);
      };
    };
    ProgramSettings settings;
    settings.opener = intoText(trace);
    // A fixed count keeps the expected number of threads independent of the machine running the
    // test.
    settings.threads.idleCores = [&c] { return c.idleCores; };
    settings.threads.start = [&started](std::function<void()> serve) {
      ++started;
      // The real starter still runs, so the work is shared between actual threads and the
      // comparison below means something.
      return StartThread(std::move(serve));
    };
    std::vector<std::string> args = {"race"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const std::string file = ::testing::TempDir() + "program_test_threads.xml";
    std::ofstream(file) << raceOf(c.cars);
    args.push_back(c.named ? file : "-");
    std::istringstream in(raceOf(c.cars));
    std::ostringstream out, err;
    ASSERT_EQ(RunProgram(args, in, out, err, settings), 0) << err.str();
    EXPECT_EQ(started, c.started) << c.cars << " cars, " << c.options[1] << " jobs, " << c.idleCores
                                  << " idle";
    // The same output as on one job.
    args[2] = "1";
    ProgramSettings single;
    single.opener = intoText(traceAlone);
    // A fresh stream is needed, as the first run has already consumed its own.
    std::istringstream again(raceOf(c.cars));
    std::ostringstream alone, ignored;
    RunProgram(args, again, alone, ignored, single);
    EXPECT_EQ(out.str(), alone.str()) << c.cars << " cars";
    EXPECT_EQ(trace, traceAlone) << c.cars << " cars";
    // Removed only now, because in the named case the single-job run reads the file again.
    std::remove(file.c_str());
  }
}
