// The real program's --check, --no-warnings and --example: what each prints,
// the exit statuses, that a check writes no file, that the example race
// loads, checks clean and races, and that the project's own race files raise
// no warning.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch.h"

namespace {

using scratch::Outcome;
using scratch::ReadFile;
using scratch::Scratch;
using scratch::WriteFile;
namespace fs = std::filesystem;

// The strings below are built from one another at program start, in the order they stand, so a
// part has to be defined above the strings that use it.
const std::string kTrack = "<track><ramp /></track>";
const std::string kCar = "<car name=\"Blue\"><wheel kit=\"AWANA\"></wheel></car>";
const std::string kCleanRace = "<race>" + kTrack + kCar + "</race>\n";
// A comma for the decimal point at line 2, column 15.
const std::string kWarnedRace =
    "<race>" + kTrack + "\n<car weight=\"4,9\"><wheel kit=\"AWANA\"></wheel></car></race>\n";
// The text begins after the file name and position, because these differ between the tests that
// use it. The position they expect, 2:14, is the first character of the value: the opening quote
// stands in column 13, the 4 in column 14 and the comma in column 15.
const std::string kWarning =
    "warning: \"weight\" value \"4,9\" is not a number (the decimal point is \".\"); the default 5 "
    "is used\n";
const std::string kHeavyCarRace =
    "<race>" + kTrack +
    "<car name=\"Brick\" weight=\"0\"><wheel kit=\"AWANA\"></wheel></car></race>";
// The name race.xml is part of this text, so a test that compares with it has to store its race
// under that name.
const std::string kCarReason =
    "race: race.xml: lane 1 \"Brick\" cannot be set on the track: its weight is 0 oz\n";

TEST(Check, SaysWhatItFindsAndExitsWithItsStatus) {
  struct Case {
    const char* what;
    std::string race;  // written to race.xml first, unless empty
    const char* command;
    int status;
    std::string err;  // standard error, whole
  };
  // Status 0 means nothing found, 3 a race that loads but has a warning or cannot run as written,
  // 2 a refused command line, race file or limit, and 1 a race file that cannot be read. Hiding a
  // warning keeps status 3. Positions count from 1: in the "side" case the text before the wheel
  // tag takes 6 + 23 + 29 = 58 columns, so that tag starts in column 59 and the value "up" in
  // column 82. In the limit case 360 / 0.0001 is already 3600000 samples, above the 1000000
  // allowed.
  const Case cases[] = {
      {"a clean race", kCleanRace, "$RACE --check race.xml", 0, ""},
      {"a warning", kWarnedRace, "$RACE --check race.xml", 3, "race: race.xml:2:14: " + kWarning},
      {"a warning not printed", kWarnedRace, "$RACE --check --no-warnings race.xml", 3, ""},
      {"the race on standard input", kWarnedRace, "$RACE --check - < race.xml", 3,
       "race: (standard input):2:14: " + kWarning},
      {"a car that cannot race", kHeavyCarRace, "$RACE --no-warnings --check race.xml", 3,
       kCarReason},
      {"warnings before reasons",
       "<race>" + kTrack +
           "<car name=\"Brick\" weight=\"0\"><wheel kit=\"BSA\" side=\"up\">"
           "</wheel></car></race>",
       "$RACE --check race.xml", 3,
       "race: race.xml:1:82: warning: \"side\" value \"up\" is not one of Right, Left or Both; "
       "both wheels of the pair touch the track\n" +
           kCarReason},
      {"a track that cannot race", "<race><track><ramp drop=\"50\" /></track></race>",
       "$RACE --check race.xml", 3,
       "race: race.xml: the track cannot be raced on: Ramp angle  1.4074196096E-01 is zero or "
       "greater -> uphill! (a track of 360 in whose ramp starts 39.9 in high, runs 72 in and ends "
       "50 in high)\n"},
      {"the report file is the race file",
       "<race>" + kTrack + kCar + "<report file=\"race.xml\"></report></race>",
       "$RACE --check race.xml", 3,
       "race: race.xml: the report file race.xml is the race file; a race would write nothing\n"},
      {"a race file that cannot be read", "", "mkdir folder.xml && $RACE --check folder.xml", 1,
       "race: cannot read the race file folder.xml: Is a directory\n"},
      {"a race file that does not load", "<race><cr /></race>", "$RACE --check race.xml", 2,
       "race: race.xml:1:7: error: in the \"race\" element, a \"cr\" tag stands where a "
       "\"car\", \"track\" or \"report\" element or the closing \"race\" tag may stand (did you "
       "mean \"car\"?).\n"},
      {"a limit exceeded", "<race step=\"0.0001\">" + kTrack + kCar + "</race>",
       "$RACE --check race.xml", 2,
       "race: race.xml: the step 0.0001 in on a track of 360 in needs 3600003 samples of each "
       "car's path; at most 1000000 are allowed\n"},
      {"an argument to --check", kCleanRace, "$RACE --check=race.xml", 2,
       "race: unknown option \"--check=race.xml\"; see race --help\n"},
      {"two race files", kCleanRace, "$RACE --check race.xml race.xml", 2,
       "race: one race file only, but \"race.xml\" follows \"race.xml\"; see race --help\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    // The unreadable case leaves the text empty, because its command makes the folder folder.xml
    // itself and needs no race.xml.
    if (!c.race.empty()) WriteFile(s / "race.xml", c.race);
    const Outcome o = s.Run(c.command);
    EXPECT_EQ(o.status, c.status);
    // A check reports on standard error alone, even when it finds something.
    EXPECT_EQ(o.out, "");
    // Comparing the whole text also fixes the order of the messages and fails on one too many.
    EXPECT_EQ(o.err, c.err);
  }
}

// Of the two report files named in the race, one is missing and the other exists beforehand, so
// the test notices both a file created and a file overwritten.
TEST(Check, WritesNoFileAndLeavesAnOldReportAsItIs) {
  Scratch s;
  const std::string race = "<race>" + kTrack + kCar +
                           "<report file=\"heat1.txt\"></report><report file=\"heat2.txt\">"
                           "</report></race>";
  WriteFile(s / "race.xml", race);
  WriteFile(s / "heat2.txt", "last week's heat\n");
  const Outcome o = s.Run("$RACE --check race.xml");
  EXPECT_EQ(o.status, 0) << o.err;
  // A heat1.txt in this list would mean that the check had opened its report for writing.
  EXPECT_EQ(s.Names(), (std::vector<std::string>{"heat2.txt", "race.xml"}));
  EXPECT_EQ(ReadFile(s / "heat2.txt"), "last week's heat\n");
  EXPECT_EQ(ReadFile(s / "race.xml"), race);
}

// Races the same file with and without the option, then a car that cannot be set on the track, to
// show that the option silences warnings but not the reasons for an accident.
TEST(NoWarnings, LeavesTheReportAndTheReasons) {
  Scratch s;
  WriteFile(s / "warned.xml", kWarnedRace);
  WriteFile(s / "race.xml", kHeavyCarRace);
  const Outcome warned = s.Run("$RACE warned.xml");
  const Outcome quiet = s.Run("$RACE --no-warnings warned.xml");
  // A race that was run ends with 0 in spite of the warning, whereas --check gives 3 for the same
  // text.
  EXPECT_EQ(warned.status, 0);
  EXPECT_EQ(warned.err, "race: warned.xml:2:14: " + kWarning);
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  // Both runs read warned.xml, so the file name shown in a report cannot make the two outputs
  // differ.
  EXPECT_EQ(quiet.out, warned.out);
  // The accident is a result of the race and not a failure of the program: the status stays 0, the
  // report goes to standard output and the reason to standard error.
  const Outcome accident = s.Run("$RACE --no-warnings race.xml");
  EXPECT_EQ(accident.status, 0);
  EXPECT_EQ(accident.out, "Race Accident Report\nCar on lane 1 could not be set on the track.\n");
  EXPECT_EQ(accident.err, kCarReason);
}

TEST(Example, LoadsChecksCleanAndRaces) {
  Scratch s;
  // The shell stores the example in the scratch folder, where the next two commands read it; the
  // three runs have to keep this order.
  const Outcome example = s.Run("$RACE --example > example.xml");
  EXPECT_EQ(example.status, 0);
  EXPECT_EQ(example.err, "");
  const Outcome check = s.Run("$RACE --check example.xml");
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.err, "");
  const Outcome race = s.Run("$RACE example.xml");
  EXPECT_EQ(race.status, 0);
  EXPECT_EQ(race.err, "");
  // The example names no report file: its first race shows the report, and
  // writes nothing beside the race file.
  const std::string& report = race.out;
  // Searching backwards from position 0 can match only at the start, so this tests how the report
  // begins.
  EXPECT_EQ(report.rfind("Race Report\n\nRace Specification File: example.xml\n", 0), 0u);
  EXPECT_NE(report.find("Catenary Transition"), std::string::npos);
  EXPECT_NE(report.find("**Cylinders were specified**"), std::string::npos);
  EXPECT_EQ(s.Names(), (std::vector<std::string>{"example.xml"}));
}

// Gathers the race files of the project, leaves out those that warn on purpose, and checks a copy
// of each in a scratch folder of its own. A new .xml file in one of the three folders is picked up
// without a change here.
TEST(ProjectRaceFiles, RaiseNoWarnings) {
  const fs::path root = RACE_SOURCE_DIR;
  std::vector<fs::path> files{root / "Race.xml"};
  // The fuzz seeds without a name are inputs the fuzzer found; of the named
  // ones, these show the forgiving reading on purpose: every trigger, the
  // escapes and hidden attributes, a kit outside the stock table; and these
  // regressions race a centre of mass behind the rear axle on purpose.
  const std::vector<std::string> written = {"probes.xml", "syntax.xml", "wheels.xml",
                                            "energy_above_start.xml", "flatkink_worst.xml"};
  for (const fs::path& folder : {root / "tests" / "races", root / "tests" / "regressions",
                                 root / "fuzz" / "corpus" / "race"}) {
    // The iterator does not enter subfolders, and it throws when the folder is missing, which
    // fails the test.
    for (const auto& entry : fs::directory_iterator(folder)) {
      const fs::path& path = entry.path();
      if (path.extension() != ".xml") continue;
      // The comparison uses the bare file name, so a listed name is skipped in whichever of the
      // folders it stands.
      if (std::find(written.begin(), written.end(), path.filename()) != written.end()) continue;
      files.push_back(path);
    }
  }
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    Scratch s;
    fs::copy_file(file, s / file.filename());
    // The name goes to the shell without quotes, so the race files need names without blanks or
    // shell characters.
    const Outcome o = s.Run("$RACE --check " + file.filename().string());
    EXPECT_EQ(o.err.find(": warning: "), std::string::npos) << o.err;
    // Status 2 would mean that the file does not load. Status 3 is accepted, because a file may
    // load and still describe a race that cannot be run.
    EXPECT_NE(o.status, 2) << o.err;
  }
}

}  // namespace
