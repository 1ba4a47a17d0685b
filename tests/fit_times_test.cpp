// The real program's --fit on a race night's times, as a times file and as
// a race-management program's results export: the rows left out and why, the
// files that cannot be used, and the files a fit never writes over.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scratch.h"

namespace {

using scratch::ReadFile;
using scratch::Scratch;
using scratch::WriteFile;

// The macro is a string literal joined with the slash. The next constant is built from this one,
// so their order has to stay.
const std::string kDir = RACE_FIT_DIR "/";
const std::string kRace = kDir + "night.xml";

// What a fit's table says before its runs: the same for the same runs,
// whichever form the file has.
std::string FittedPart(const std::string& table) { return table.substr(0, table.find("\nRuns")); }

// Fits the same night from both file forms and under several options. The warnings differ from
// case to case, but the part of the table before the runs has to be identical throughout.
TEST(FitTimes, BothFormsGiveTheSameFitWithTheRowsLeftOutAndWhy) {
  const std::string plainOut = "race: night_times.csv:";
  const std::vector<std::string> plain = {
      plainOut +
          "11:1: warning: the row is left out: the car \"Yellow Jacket\" is not in the race "
          "file, whose cars are \"101 Blue Lightning\", \"102 Red, Hot\" and \"103 Copper "
          "Bullet\"",
      plainOut + "12:20: warning: the row is left out: the time \"DNF\" is not a number",
      plainOut +
          "13:16: warning: the row is left out: the time 9.999 s is the timer's no-finish "
          "time (at or above 9.999 s, --no-finish)",
  };
  const std::string exportOut = "race: night_export.csv:";
  // This warning and the next are shared by both export cases. Matching by number instead of by
  // name changes just the message for the unknown car, which then points to column 22 instead of
  // 26.
  const std::string notCompleted = exportOut +
                                   "12:55: warning: the row is left out: the run was not "
                                   "completed (Completed is \"0\")";
  const std::string noFinish = exportOut +
                               "13:40: warning: the row is left out: the time 9.999 s is the "
                               "timer's no-finish time (at or above 9.999 s, --no-finish)";
  struct Case {
    std::string arguments;
    std::vector<std::string> warnings;
  };
  // The case with --no-warnings expects an empty standard error, yet its table must still count
  // three rows left out.
  const std::vector<Case> cases = {
      {"--fit night_times.csv", plain},
      {"--no-warnings --fit night_times.csv", {}},
      // The same fit on one thread and on several.
      {"--jobs 1 --fit night_times.csv", plain},
      {"--jobs 4 --fit night_times.csv", plain},
      {"--fit night_export.csv",
       {exportOut + "11:26: warning: the row is left out: the car \"Yellow Jacket\" is not in the "
                    "race file, whose cars are \"101 Blue Lightning\", \"102 Red, Hot\" and \"103 "
                    "Copper Bullet\"",
        notCompleted, noFinish}},
      {"--match number --fit night_export.csv",
       {exportOut + "11:22: warning: the row is left out: no car of the race file has a name "
                    "beginning with the number 104; its cars are \"101 Blue Lightning\", \"102 "
                    "Red, Hot\" and \"103 Copper Bullet\"",
        notCompleted, noFinish}},
      // Standard input is named so in the messages.
      {"--no-warnings --fit - night.xml < night_times.csv", {}},
  };
  Scratch s;
  // Copies in the scratch folder let the commands use bare file names, which the expected messages
  // repeat.
  for (const std::string name : {"night.xml", "night_times.csv", "night_export.csv"}) {
    WriteFile(s / name, ReadFile(kDir + name));
  }
  std::string first;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    // The case that reads standard input names the race file itself, because its redirection comes
    // after it; the other cases get the name appended.
    const bool raceNamed = c.arguments.find("night.xml") != std::string::npos;
    const scratch::Outcome o = s.Run("\"$RACE\" " + c.arguments + (raceNamed ? "" : " night.xml"));
    EXPECT_EQ(o.status, 0) << o.err;
    std::string expected;
    for (const std::string& line : c.warnings) expected += line + "\n";
    // Compares the warnings whole and in the order of the rows.
    EXPECT_EQ(o.err, expected);
    EXPECT_EQ(o.out.rfind("Fit of 9 measured runs (3 rows of the times file left out)", 0), 0u)
        << o.out;
    // The first case sets the standard that each later one is compared with, so a difference
    // between file forms or thread counts shows up here.
    if (first.empty()) first = FittedPart(o.out);
    EXPECT_EQ(FittedPart(o.out), first);
  }
  // Repeats the run from standard input with warnings on, to see the name that stands in place of
  // a file name.
  const scratch::Outcome piped = s.Run("\"$RACE\" --fit - night.xml < night_times.csv");
  EXPECT_EQ(piped.err.rfind("race: (standard input):11:1: warning: the row is left out", 0), 0u)
      << piped.err;
}

// Asks for a CSV, a page and a race file in each case, and expects none of them to be written when
// the fit is refused.
TEST(FitTimes, ATimesFileThatCannotBeUsedWritesNothing) {
  struct Case {
    std::string times;  // the times file's text, "" for none at all
    std::string options;
    int status;
    std::string message;
    // The race file's text, when not the race night's.
    std::string race = {};
  };
  std::string uphill = ReadFile(kRace);
  // The text replaced, drop="14.2", is 11 characters long. Should night.xml no longer hold it,
  // replace throws and the test fails instead of running on an unchanged track.
  uphill.replace(uphill.find("drop=\"14.2\""), 11, "drop=\"80\"");
  // Status 2 covers times or options that cannot be used, 1 a times file that cannot be opened and
  // 3 a track that cannot be raced on. In the case of one parameter and one run, "102 Red" is not
  // the full name of a car, so of two rows one is left, too few for the one parameter asked.
  const std::vector<Case> cases = {
      {"\n", "", 2, "race: times.csv: the file is empty"},
      {"car,seconds\n101 Blue Lightning,3\n", "", 2,
       "race: times.csv:1:1: the first row names no column time"},
      {"car,time\n101 Blue Lightning,3.0\n\"102 Red, Hot,3.0\n", "", 2,
       "race: times.csv:3:1: the quoted cell begun here is not closed"},
      {"car,time\nYellow Jacket,3.0\n101 Blue Lightning,0\n", "", 2,
       "race: times.csv: no row can be used: all 2 are left out"},
      {"car,time,lane\n101 Blue Lightning,3.0,1\n102 Red,3.0,1\n", "", 2,
       "race: times.csv: 1 parameter is asked of 1 run"},
      {"car,time\n101 Blue Lightning,3.0\n", "--fit-param lane.offset", 2,
       "race: times.csv: lane.offset needs the lane of every run"},
      {"car,time\n101 Blue Lightning,3.0\n", "--check", 2,
       "race: --check races nothing, and --fit races"},
      {"", "", 1, "race: cannot open the times file times.csv: No such file or directory"},
      {"car,time\n101 Blue Lightning,3.0\n101 Blue Lightning,3.1\n", "", 3,
       "race: uphill.xml: the track cannot be raced on", uphill},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.times + c.options);
    Scratch s;
    // An empty text means that no file is made, which is why the case of an empty file holds a
    // single line break.
    if (!c.times.empty()) WriteFile(s / "times.csv", c.times);
    // An old file under the name given to --csv shows whether a refused fit empties its output too
    // early.
    WriteFile(s / "fit.csv", "old\n");
    if (!c.race.empty()) WriteFile(s / "uphill.xml", c.race);
    const scratch::Outcome o = s.Run("\"$RACE\" --fit times.csv " + c.options +
                                     " --csv fit.csv --html fit.html --write-race fitted.xml " +
                                     (c.race.empty() ? kRace : std::string("uphill.xml")));
    EXPECT_EQ(o.status, c.status) << o.err;
    // The expected message has to begin at the last "race: " of standard error. Warnings about
    // rows left out may come before it, as when both rows of a file are refused, but no other
    // message may follow.
    EXPECT_EQ(o.err.find(c.message), o.err.rfind("race: ", o.err.size() - 2)) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(ReadFile(s / "fit.csv"), "old\n");
    // Lists what the test itself put there, so a stray fit.html or fitted.xml makes the comparison
    // fail.
    std::vector<std::string> names = {"fit.csv"};
    if (!c.times.empty()) names.push_back("times.csv");
    if (!c.race.empty()) names.push_back("uphill.xml");
    EXPECT_EQ(s.Names(), names);
  }
}

// Three commands that must be refused come first and share one folder with the fit that succeeds,
// so the times file has to survive them for the last command to work.
TEST(FitTimes, TheFilesAreWrittenWhenTheFitIsDoneAndNeverOverTheTimesFile) {
  Scratch s;
  const std::string times = ReadFile(kDir + "night_times.csv");
  WriteFile(s / "times.csv", times);
  const scratch::Outcome direct = s.Run("\"$RACE\" --fit times.csv --csv times.csv " + kRace);
  EXPECT_EQ(direct.status, 1);
  EXPECT_EQ(direct.err,
            "race: the file times.csv of --csv is the times file times.csv; nothing was written\n");
  // The output has another name here but leads to the times file through a symbolic link, so
  // comparing names would not be enough to protect it.
  const scratch::Outcome linked =
      s.Run("ln -s times.csv link.csv && \"$RACE\" --fit times.csv --write-race link.csv " + kRace);
  EXPECT_EQ(linked.status, 1);
  EXPECT_NE(linked.err.find("is the times file times.csv; nothing was written"), std::string::npos)
      << linked.err;
  // The table already goes to standard output, so this is refused as a wrong command line, with
  // status 2, and not as a clash of files, with status 1.
  const scratch::Outcome console = s.Run("\"$RACE\" --fit times.csv --html - " + kRace);
  EXPECT_EQ(console.status, 2);
  EXPECT_EQ(console.err,
            "race: --html - writes to standard output, where the fit's table goes; give --html a "
            "file name\n");
  EXPECT_EQ(ReadFile(s / "times.csv"), times);
  // The link comes from the ln command above; the refused runs have added nothing.
  EXPECT_EQ(s.Names(), (std::vector<std::string>{"link.csv", "times.csv"}));
  // Unlike after a refused fit, this old file has to be replaced.
  WriteFile(s / "fit.csv", "old\n");
  const scratch::Outcome fitted = s.Run(
      "\"$RACE\" --fit times.csv --csv fit.csv --html fit.html "
      "--write-race fitted.xml " +
      kRace + " >table.txt");
  EXPECT_EQ(fitted.status, 0) << fitted.err;
  // The shell makes table.txt; the other three new or replaced files come from the options.
  EXPECT_EQ(s.Names(), (std::vector<std::string>{"fit.csv", "fit.html", "fitted.xml", "link.csv",
                                                 "table.txt", "times.csv"}));
  // The header at position 0 shows that the old contents are gone and not merely added to.
  EXPECT_EQ(ReadFile(s / "fit.csv").rfind("car,lane,parameter,value,standard_error", 0), 0u);
  // The closing tag shows that the page was written to its end.
  EXPECT_NE(ReadFile(s / "fit.html").find("</html>"), std::string::npos);
  EXPECT_NE(ReadFile(s / "fitted.xml").find("101 Blue Lightning"), std::string::npos);
}

}  // namespace
