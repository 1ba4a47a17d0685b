// The data files and the page through the real program: how they go with the
// report, and that they are written only when the race ends in a report.
// (What they hold is checked by csv_export_test.py and race_page_test.py.)

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratch.h"

namespace {

using scratch::Outcome;
using scratch::ReadFile;
using scratch::Scratch;
using scratch::WriteFile;

// Runs the real program from shell commands and checks its exit status, its two output streams and
// the files it leaves. In each test a Scratch holds race.xml, Run starts the command in which
// $RACE stands for the program, and ReadFile or Names then looks at what is on the disk. The race
// text is built mostly by Race around this one car, so cases differ in little more than the report
// element, the race attributes and the options. Where a race runs twice in one Scratch, the
// outputs of the first run must be copied or named apart before they can be compared with the
// second's.
const std::string kCar = "<car name=\"Blue\"><wheel kit=\"AWANA\"></wheel></car>";

// Both arguments are pasted in as they are. raceAttrs follows "<race" directly, so it must begin
// with a space: " step=\"0\"" gives <race step="0">. A report without a "file" goes to standard
// output, which decides whether another output may go there.
std::string Race(const std::string& report = "<report></report>",
                 const std::string& raceAttrs = "") {
  return "<race" + raceAttrs + "><track><ramp /></track>" + kCar + report + "</race>\n";
}

TEST(DataFiles, GoTogetherWithTheReportOrAreRefused) {
  struct Case {
    const char* what;
    std::string race;
    const char* command;
    // The status is that of the whole shell command. With "&& ls r.csv" a 1 comes from the
    // program, as ls then never runs; with "| cat" it takes pipefail to pass on the program's
    // status instead of cat's 0.
    int status;
    const char* err;  // the one line on standard error
  };
  // In these rows 2 goes with what the options and the report element show by themselves, and 1
  // with what depends on the files or streams behind the names. Names must be compared by where
  // they lead, not by spelling: ./r.txt is r.txt, and link.csv leads to out.csv before out.csv
  // exists.
  const Case cases[] = {
      {"with --check", Race(), "$RACE --check --csv r.csv race.xml", 2,
       "race: --csv writes a file, and --check writes none; see race --help\n"},
      {"the page with --check", Race(), "$RACE --html p.html --check race.xml", 2,
       "race: --html writes a file, and --check writes none; see race --help\n"},
      {"a missing file name", Race(), "$RACE --csv", 2,
       "race: option \"--csv\" needs a file name; see race --help\n"},
      {"the same option twice", Race(), "$RACE --csv a.csv --csv b.csv race.xml", 2,
       "race: --csv is given twice; see race --help\n"},
      {"standard output while the report goes there too", Race(), "$RACE --csv - race.xml", 2,
       "race: --csv - writes to standard output, where the race report goes too; give the "
       "report element a \"file\", or --csv a file name\n"},
      {"two outputs on standard output", Race("<report file=\"r.txt\"></report>"),
       "$RACE --csv - --trace - race.xml", 2,
       "race: --trace and --csv both name \"-\"; at most one output may go to standard "
       "output; see race --help\n"},
      {"the race file", Race(), "$RACE --csv race.xml race.xml", 1,
       "race: the file race.xml of --csv is the race file race.xml; nothing was written\n"},
      {"the report file", Race("<report file=\"r.txt\"></report>"),
       "$RACE --trace ./r.txt race.xml", 1,
       "race: the file ./r.txt of --trace is the report file too; nothing was written\n"},
      {"two outputs in one file", Race(), "$RACE --csv out.csv --trace out.csv race.xml", 1,
       "race: the file out.csv of --trace is the file of --csv too; nothing was written\n"},
      {"the page in the data's file", Race(), "$RACE --csv out --html ./out race.xml", 1,
       "race: the file ./out of --html is the file of --csv too; nothing was written\n"},
      {"the page on standard output with the report", Race(), "$RACE --html - race.xml", 2,
       "race: --html - writes to standard output, where the race report goes too; give the "
       "report element a \"file\", or --html a file name\n"},
      {"a link to the other output's file, not there yet", Race(),
       "ln -s out.csv link.csv && $RACE --csv out.csv --trace link.csv race.xml", 1,
       "race: the file link.csv of --trace is the file of --csv too; nothing was written\n"},
      {"standard output under another name", Race(), "$RACE --csv /dev/stdout race.xml", 1,
       "race: the file /dev/stdout of --csv is standard output, where the race report goes "
       "too; nothing was written\n"},
      {"standard output through a pipe under another name", Race(),
       "set -o pipefail && $RACE --html /dev/stdout race.xml | cat", 1,
       "race: the file /dev/stdout of --html is standard output, where the race report goes "
       "too; nothing was written\n"},
      {"standard output named twice", Race("<report file=\"r.txt\"></report>"),
       "$RACE --csv - --trace /dev/fd/1 race.xml", 1,
       "race: the file /dev/fd/1 of --trace is standard output, where --csv goes too; nothing "
       "was written\n"},
      // What goes to the null device is thrown away by asking: it may take them all.
      {"every output thrown away", Race(),
       "$RACE --csv /dev/null --trace /dev/null race.xml >/dev/null", 0, ""},
      // The output file must not take the closed stream's place.
      {"standard output closed", Race(), "$RACE --csv r.csv race.xml >&- && ls r.csv", 1,
       "race: cannot write the race report to standard output: Bad file descriptor\n"},
      {"a folder that is not there", Race(), "$RACE --csv no/such/r.csv race.xml", 1,
       "race: cannot create the file no/such/r.csv of --csv: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new Scratch starts empty, so no link or output of one row is there for the next.
    Scratch s;
    WriteFile(s / "race.xml", c.race);
    const Outcome o = s.Run(c.command);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.err, c.err);
    // This holds for the accepted row too, since its report is sent to /dev/null. In the row with
    // the pipe, cat would pass on anything the program let out.
    EXPECT_EQ(o.out, "");
    // This matters most where --csv names race.xml itself: opening it for writing before the names
    // are compared would already have emptied it.
    EXPECT_EQ(ReadFile(s / "race.xml"), c.race);
  }
}

TEST(DataFiles, AreWrittenOnlyWhenTheRaceEndsInAReport) {
  const std::string old = "last week's data\n";
  struct Case {
    const char* what;
    std::string race;
    int status;
  };
  // The accident ends with status 0, so the status alone does not tell whether the outputs may be
  // written. The step of 0.00001 asks for 100,000 samples to the inch, which goes beyond a limit.
  const Case cases[] = {
      {"a load that fails", "<race><track><ramp /></track><cra />", 2},
      {"an accident", Race("<report></report>", " step=\"0\""), 0},
      {"a limit exceeded", Race("<report></report>", " step=\"0.00001\""), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    WriteFile(s / "race.xml", c.race);
    // The outputs exist beforehand, so that a file opened too early shows up as emptied, even if
    // nothing is written to it afterwards.
    WriteFile(s / "r.csv", old);
    WriteFile(s / "t.csv", old);
    WriteFile(s / "p.html", old);
    const Outcome o = s.Run("$RACE --csv r.csv --trace t.csv --html p.html race.xml");
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_EQ(ReadFile(s / "r.csv"), old);
    EXPECT_EQ(ReadFile(s / "t.csv"), old);
    EXPECT_EQ(ReadFile(s / "p.html"), old);
    // The exact list, in alphabetical order, also catches a temporary file left behind.
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"p.html", "r.csv", "race.xml", "t.csv"}));
  }
}

TEST(DataFiles, StandardOutputTakesOneOfThemWhenTheReportGoesToAFile) {
  Scratch s;
  WriteFile(s / "race.xml", Race("<report file=\"r.txt\"></report>"));
  const Outcome o = s.Run("$RACE --csv - --trace t.csv race.xml");
  EXPECT_EQ(o.status, 0) << o.err;
  // rfind with position 0 can match only at the very start, so this asks whether the text begins
  // with the header; a header further down gives npos.
  EXPECT_EQ(o.out.rfind("lane,car,record,probe,", 0), 0u) << o.out;
  EXPECT_NE(ReadFile(s / "r.txt").find("Track Profile"), std::string::npos);
  EXPECT_EQ(ReadFile(s / "t.csv").rfind("lane,car,cm_distance_in,", 0), 0u);
  // The report itself is what it is without them.
  const Outcome plain = s.Run("cp r.txt with.txt && $RACE race.xml && cmp r.txt with.txt");
  // The second run writes r.txt again, so the first report is copied away before it. Status 0
  // needs the copy, the race and the comparison all to succeed.
  EXPECT_EQ(plain.status, 0) << plain.out << plain.err;
}

// True when some field of the CSV text is a negative number as it is.
bool HasNegativeNumber(const std::string& csv) {
  for (std::size_t at = csv.find(",-"); at != std::string::npos; at = csv.find(",-", at + 1)) {
    // The digit must follow the minus directly: ",-2" counts, but a name kept as text, ",\"'-2\"",
    // does not, so names cannot pass for numbers. The size is tested first because the text may
    // end in ",-".
    if (at + 2 < csv.size() && csv[at + 2] >= '0' && csv[at + 2] <= '9') return true;
  }
  return false;
}

TEST(DataFiles, NamesASpreadsheetWouldRunStayTextInEveryCsv) {
  // Each name begins with a different character that can make a spreadsheet take a cell for a
  // formula. None holds a comma or a double quote, which would change how the field is written and
  // so break the searches below.
  const std::vector<std::string> formulas = {"=1+2", "@SUM(1+1)*cmd|' /C calc'!A0", "+1-1", "-2",
                                             "\tTab"};
  std::string cars;
  for (const std::string& name : formulas) {
    cars += "<car name=\"" + name + "\"><wheel kit=\"BSA\"></wheel></car>";
  }
  Scratch s;
  WriteFile(s / "race.xml", "<race><track><ramp /></track>" + kCar + cars + "</race>\n");
  const Outcome raced = s.Run("$RACE --csv r.csv --trace t.csv race.xml");
  const Outcome varied = s.Run("$RACE --vary weight=4:5:1 --csv v.csv race.xml");
  const Outcome ranked = s.Run("$RACE --sensitivity --csv s.csv race.xml");
  // With statuses of 0 and up, the sum is 0 only when all three runs succeeded. The test stops
  // here otherwise, as the files read below would be missing.
  ASSERT_EQ(raced.status + varied.status + ranked.status, 0)
      << raced.err << varied.err << ranked.err;
  for (const char* file : {"r.csv", "t.csv", "v.csv", "s.csv"}) {
    SCOPED_TRACE(file);
    const std::string csv = ReadFile(s / file);
    for (const std::string& name : formulas) {
      // The name must stand in double quotes behind an apostrophe, as in ,"'=1+2", and the next
      // check makes sure that it does not also appear bare in some other column or row.
      EXPECT_NE(csv.find(",\"'" + name + "\","), std::string::npos) << name;
      EXPECT_EQ(csv.find("," + name + ","), std::string::npos) << name;
    }
    // An ordinary name stays as it is, without quotes or apostrophe.
    EXPECT_NE(csv.find(",Blue,"), std::string::npos);
  }
  // Numbers keep their signs: the accelerations on the flat, the changes
  // that make a car faster.
  EXPECT_TRUE(HasNegativeNumber(ReadFile(s / "r.csv")));
  EXPECT_TRUE(HasNegativeNumber(ReadFile(s / "t.csv")));
  EXPECT_TRUE(HasNegativeNumber(ReadFile(s / "s.csv")));
}

TEST(RacePage, GoesToStandardOutputWhenTheReportGoesToAFile) {
  Scratch s;
  // Without the "file" the report would claim standard output and --html - would be refused with
  // status 2.
  WriteFile(s / "race.xml", Race("<report file=\"r.txt\"></report>"));
  const Outcome o = s.Run("$RACE --html - race.xml");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out.rfind("<!DOCTYPE html>", 0), 0u) << o.out.substr(0, 80);
  // The closing tag shows that the page was written to its end.
  EXPECT_NE(o.out.find("</html>"), std::string::npos);
}

TEST(RacePage, ChangesNeitherTheReportNorTheDataFiles) {
  Scratch s;
  WriteFile(s / "race.xml", Race("<report><probe value=\"100\" /></report>"));
  const Outcome plain = s.Run("$RACE --csv r1.csv --trace t1.csv race.xml");
  // The same race runs again with only --html added and the data files under new names, so any
  // difference comes from the page.
  const Outcome paged = s.Run("$RACE --csv r2.csv --trace t2.csv --html p.html race.xml");
  ASSERT_EQ(paged.status, 0) << paged.err;
  EXPECT_EQ(paged.out, plain.out);
  EXPECT_EQ(paged.err, plain.err);
  EXPECT_EQ(ReadFile(s / "r2.csv"), ReadFile(s / "r1.csv"));
  EXPECT_EQ(ReadFile(s / "t2.csv"), ReadFile(s / "t1.csv"));
  // Without this the comparisons above would also pass if --html did nothing.
  EXPECT_NE(ReadFile(s / "p.html").find("id=\"finish-standings\""), std::string::npos);
}

// The shares on the report's energy lines: the numbers after "100 =" on
// each line that has no names, by line.
std::vector<std::vector<double>> EnergyShareLines(const std::string& report) {
  std::vector<std::vector<double>> lines;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) {
    // The heading begins with "100 =" as well; the word "Potential" tells it from the lines of
    // numbers.
    if (!line.starts_with("100 =") || line.find("Potential") != std::string::npos) continue;
    // The reference stays valid only until the next emplace_back, so it is used within this one
    // line's turn.
    std::vector<double>& shares = lines.emplace_back();
    std::istringstream numbers(line.substr(5));
    for (std::string word; numbers >> word;) {
      // Shares may be joined by a plus without spaces: "60.00+40.00" becomes "60.00 40.00" and
      // gives two shares, while a "+" on its own gives none.
      for (char& c : word) c = c == '+' ? ' ' : c;
      std::istringstream parts(word);
      for (double share; parts >> share;) shares.push_back(share);
    }
  }
  return lines;
}

TEST(DataFiles, ARubIsAShareOfItsOwnInEveryOutputOfARaceThatHasOne) {
  // A rub on one car's axles shows in every car's energy line (the columns
  // are the race's), in the records' and the trace's columns and on the
  // page; a race without one shows none of it. Either way the report's
  // shares add up to 100 but for the rounding of each to 0.01.
  struct Case {
    const char* what;
    const char* axle;
    // Each search below is compared with this value, so the row with false checks that the rub is
    // absent everywhere, not merely that it need not appear.
    bool shown;
  };
  const Case cases[] = {
      {"a rub on the second car", "<axle rub=\"0.05\" />", true},
      {"a rub of 0", "<axle rub=\"0\" />", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    // The first operand must be a std::string, because a literal and the const char* of the row
    // cannot be added.
    const std::string second =
        std::string("<car name=\"Red\">") + c.axle + "<wheel kit=\"AWANA\"></wheel></car>";
    WriteFile(s / "race.xml", "<race><track><ramp /></track>" + kCar + second +
                                  "<report><probe value=\"100\" /></report></race>\n");
    const Outcome o = s.Run("$RACE --csv r.csv --trace t.csv --html p.html race.xml");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out.find("Rub(f & r)") != std::string::npos, c.shown);
    EXPECT_EQ(o.out.find("Axle rub (oz)      : 0.050\n") != std::string::npos, c.shown);
    EXPECT_EQ(ReadFile(s / "r.csv").find("share_rub_front_pct") != std::string::npos, c.shown);
    EXPECT_EQ(ReadFile(s / "t.csv").find("rub_rear_ozin") != std::string::npos, c.shown);
    EXPECT_EQ(ReadFile(s / "p.html").find("to rubbing") != std::string::npos, c.shown);
    const std::vector<std::vector<double>> lines = EnergyShareLines(o.out);
    // Without any line found, the loop below would check nothing and pass.
    ASSERT_FALSE(lines.empty());
    for (const std::vector<double>& shares : lines) {
      double sum = 0;
      for (double share : shares) sum += share;
      // Rounding to 0.01 moves a share by at most 0.005, so ten shares may miss 100 by 0.05 and
      // eight by 0.04; the 1e-9 covers the floating-point sum.
      EXPECT_NEAR(sum, 100, 0.005 * static_cast<double>(shares.size()) + 1e-9);
      // The rub adds two shares, front and rear, to the usual eight. The first car has no rub, yet
      // its line must have ten as well.
      EXPECT_EQ(shares.size(), c.shown ? 10u : 8u);
    }
  }
}

}  // namespace
