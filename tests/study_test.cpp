// Design studies through the real program: the usage errors, what a study
// writes and leaves alone, and that its race file races as the study did.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scratch.h"

namespace {

using scratch::Outcome;
using scratch::ReadFile;
using scratch::Scratch;
using scratch::WriteFile;

// Blue runs in lane 1 and Red in lane 2. The second name is stored with backslashes before its
// angle brackets, while the tests name it "Red <2>" on the command line and expect that form in
// messages, table and CSV, so they also cover the escaping.
const std::string kCars =
    "<car name=\"Blue\" weight=\"5\"><wheel kit=\"AWANA\"></wheel></car>"
    "<car name=\"Red \\<2\\>\" weight=\"4.5\"><axle friction=\"0.2\" />"
    "<wheel kit=\"BSA\"></wheel></car>";

// The text depends on the arguments alone, so a test can call this again later and compare the
// result with the file on disk to show that nothing changed.
std::string Race(const std::string& report = "<report><probe value=\"100\" /></report>",
                 const std::string& raceAttrs = "") {
  return "<race" + raceAttrs + "><track><ramp /></track>" + kCars + report + "</race>\n";
}

// The lines of a text.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A newline at the end starts no further line: "a\nb\n" gives two lines, and an empty text gives
  // none. The counts of lines checked below rely on this.
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    // Without a final newline, end is npos and the count is huge, but substr stops at the end of
    // the text, so the last line comes out whole.
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();  // CSV rows end in CR LF
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

TEST(StudyCommandLine, RefusesWhatCannotBeStudied) {
  struct Case {
    const char* what;
    const char* command;
    const char* err;  // the start of the one line on standard error
  };
  // The limits are reached by multiplying. 400 weights times 400 values of body.CMx make 160000
  // variants, past 100000. Without --car both cars are varied, so 10000 weights give 20000
  // variants, and the two cars of the file bring that to 20002 lanes.
  const Case cases[] = {
      {"an unknown attribute", "$RACE --vary mass=1:2:1 race.xml",
       "race: --vary: unknown attribute \"mass\" in \"mass=1:2:1\"; one of weight, body.nose,"},
      {"an empty range", "$RACE --vary weight=5:4:1 race.xml",
       "race: --vary: the range of \"weight=5:4:1\" has no values"},
      {"a step of 0", "$RACE --vary weight=4:5:0 race.xml",
       "race: --vary: the step of \"weight=4:5:0\" is 0; it must be more than 0"},
      {"a car of no such name", "$RACE --vary weight=4:5:1 --car Green race.xml",
       "race: --car: race.xml: no car is named \"Green\"; the cars are \"Blue\", \"Red <2>\""},
      {"two studies", "$RACE --vary weight=4:5:1 --sensitivity race.xml",
       "race: --vary and --sensitivity are two studies"},
      {"the same attribute twice", "$RACE --vary weight=4:5:1 --vary weight=1:2:1 race.xml",
       "race: --vary weight is given twice"},
      {"--car without a study", "$RACE --car Blue race.xml",
       "race: --car names the car of a study"},
      {"--write-race without --vary", "$RACE --sensitivity --write-race v.xml race.xml",
       "race: --write-race writes the variants of --vary"},
      {"a page of the sensitivity", "$RACE --sensitivity --html s.html race.xml",
       "race: --html draws a race or a --vary study; --sensitivity has its table only"},
      {"--trace with a study", "$RACE --vary weight=4:5:1 --trace t.csv race.xml",
       "race: --trace writes the runs of a race's cars"},
      {"a study with --check", "$RACE --check --sensitivity race.xml",
       "race: --check races nothing, and a study races"},
      {"standard output for the CSV", "$RACE --vary weight=4:5:1 --csv - race.xml",
       "race: --csv - writes to standard output, where the study's table goes"},
      {"a variant that no race file can hold",
       "$RACE --vary shape.aero=1e-320:1e-320:1 --write-race v.xml race.xml",
       "race: --write-race: the \"aero\" 1e-320 of the car \"Blue, shape.aero=1e-320\" is a "
       "number that no race file holds (the exponent goes from -63 to 63, in at most 40 "
       "characters); nothing was written"},
      {"more variants than lanes",
       "$RACE --vary weight=1:400:1 --vary body.CMx=0:3.99:0.01 race.xml",
       "race: race.xml: the study races more than 100000 cars and variants"},
      {"more records than allowed", "$RACE --vary weight=1:10000:1 probes.xml",
       "race: probes.xml: the study's cars and variants as lanes: 20002 lanes with 1001 "
       "records each"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own scratch directory with the same three files, so no case sees what
    // another left there.
    Scratch s;
    WriteFile(s / "race.xml", Race());
    std::string probes;
    // The thousand probes have distinct values, from 0.25 to 250 in steps of 0.25.
    for (int i = 1; i <= 1000; ++i) probes += "<probe value=\"" + std::to_string(i / 4.0) + "\" />";
    WriteFile(s / "probes.xml", Race("<report>" + probes + "</report>"));
    // This stands where some cases point --write-race. Finding the old text afterwards shows that
    // a refused command neither replaced nor emptied the file.
    WriteFile(s / "v.xml", "old\n");
    const Outcome o = s.Run(c.command);
    EXPECT_EQ(o.status, 2);
    // rfind with position 0 can match at the start only, so this tests for a prefix. The next
    // check keeps the message to a single line.
    EXPECT_EQ(o.err.rfind(c.err, 0), 0u) << o.err;
    EXPECT_EQ(Lines(o.err).size(), 1u) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(ReadFile(s / "v.xml"), "old\n");
  }
}

TEST(StudyCommandLine, ARaceWithoutCarsIsRefusedBeforeAnythingIsWritten) {
  for (const char* study : {"--vary weight=4:5:1 --html s.html --csv s.csv", "--sensitivity"}) {
    SCOPED_TRACE(study);
    Scratch s;
    WriteFile(s / "race.xml", "<race><track><ramp /></track></race>\n");
    const Outcome o = s.Run(std::string("$RACE ") + study + " race.xml");
    EXPECT_EQ(o.status, 2);
    // The option named after "race: --" differs between the two studies, so the start and the
    // reason are checked apart.
    EXPECT_EQ(o.err.rfind("race: --", 0), 0u) << o.err;
    EXPECT_NE(o.err.find("race.xml: the race has no cars to study"), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
    // The race file must be the one name left, so not even an empty s.html or s.csv may appear.
    EXPECT_EQ(s.Names(), std::vector<std::string>{"race.xml"});
  }
}

TEST(StudyCommandLine, PrintsTheTableAndWritesNoReport) {
  Scratch s;
  WriteFile(s / "race.xml", Race("<report file=\"r.txt\"><probe value=\"100\" /></report>"));
  WriteFile(s / "r.txt", "last week's report\n");
  // The range includes both ends, so 4:6:1 gives the weights 4, 5 and 6. The single quotes keep
  // the name, with its space and angle brackets, one argument.
  const Outcome o =
      s.Run("$RACE --vary weight=4:6:1 --car 'Red <2>' --csv s.csv --write-race v.xml race.xml");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(ReadFile(s / "r.txt"), "last week's report\n");
  const std::vector<std::string> table = Lines(o.out);
  // The header, the car as the file has it and its three variants.
  ASSERT_GE(table.size(), 4u);
  // Counting from the end keeps the test independent of how many lines come before the rows. The
  // size check above must come first, or end() - 4 could point before the table.
  std::vector<std::string> rows(table.end() - 4, table.end());
  EXPECT_EQ(rows[0].rfind("Red <2> (as in the file)", 0), 0u) << o.out;
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(rows[i].rfind("Red <2> ", 0), 0u) << rows[i];
  // The spaces on both sides make this match a cell holding just 4, not the 4.5 of the car in the
  // file.
  EXPECT_NE(rows[1].find("    4 "), std::string::npos) << rows[1];
  const std::vector<std::string> csv = Lines(ReadFile(s / "s.csv"));
  // One header, the car as in the file and three variants make five lines; Blue gets none, as
  // --car picks the other car.
  ASSERT_EQ(csv.size(), 5u);
  EXPECT_EQ(csv[0],
            "lane,car,variant,weight_oz,time_s,vs_file_ms,speed_in_per_s,efficiency_pct,place,"
            "place_of_all,raced,reason,warnings,notes");
  // The lane is 2 because the car keeps its place in the race file, even though it is the only one
  // studied.
  EXPECT_EQ(csv[1].rfind("2,Red <2>,file,4.5,", 0), 0u) << csv[1];
  // The variants' race file loads without a warning and races each variant
  // under its name.
  const Outcome raced = s.Run("$RACE v.xml");
  ASSERT_EQ(raced.status, 0) << raced.err;
  EXPECT_EQ(raced.err, "");
  for (const char* name : {"Red <2>, weight=4", "Red <2>, weight=5", "Red <2>, weight=6"}) {
    EXPECT_NE(raced.out.find(name), std::string::npos) << name;
  }
}

TEST(StudyCommandLine, OnATrackThatCannotBeRacedGivesTheAccidentReport) {
  Scratch s;
  WriteFile(s / "race.xml",
            "<race><track><ramp length=\"0\" /></track>" + kCars + "<report></report></race>\n");
  WriteFile(s / "s.csv", "old\n");
  // An impossible track is not a usage error: the status is 0 and the accident report takes the
  // place of the table, but the CSV file must keep its old text.
  const Outcome o = s.Run("$RACE --sensitivity --csv s.csv race.xml");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out.rfind("Race Accident Report", 0), 0u) << o.out;
  EXPECT_NE(o.err.find("the track cannot be raced on"), std::string::npos) << o.err;
  EXPECT_EQ(ReadFile(s / "s.csv"), "old\n");
}

TEST(StudyCommandLine, ItsRaceFileIsNeverTheRaceFile) {
  Scratch s;
  WriteFile(s / "race.xml", Race());
  // The two paths are spelled differently but lead to one file, so comparing them as text would
  // not be enough to protect the race file.
  const Outcome o = s.Run("$RACE --vary weight=4:5:1 --write-race ./race.xml race.xml");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err,
            "race: the file ./race.xml of --write-race is the race file race.xml; nothing was "
            "written\n");
  EXPECT_EQ(ReadFile(s / "race.xml"), Race());
}

TEST(StudyCommandLine, ItsFilesAreNeverStandardOutputUnderAnotherName) {
  Scratch s;
  WriteFile(s / "race.xml", Race());
  // The plain "-" is refused with status 2 in the table of usage errors. Here the same stream is
  // reached through a device path, and the status is 1.
  const Outcome o = s.Run("$RACE --vary weight=4:5:1 --csv /dev/stdout race.xml");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err,
            "race: the file /dev/stdout of --csv is standard output, where the study's table "
            "goes too; nothing was written\n");
  EXPECT_EQ(o.out, "");
}

}  // namespace
