// The real program against what loses data or runs away: report files that
// would overwrite the race file, old reports that must survive a run that
// does not write them, races beyond the limits, out of memory, input/output
// errors with their reasons, names that could change the terminal, and the
// command-line conventions.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

int Lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

const std::string kTrack = "<track><ramp /></track>";
const std::string kCar = "<car name=\"Blue\"><wheel kit=\"AWANA\"></wheel></car>";

std::string RaceWithReport(const std::string& file, const std::string& more = kCar) {
  return "<race>" + kTrack + more + "<report file=\"" + file + "\"></report></race>\n";
}

TEST(RaceFileAsReport, IsRefusedAndTheRaceFileIsUntouched) {
  struct Case {
    const char* what;
    const char* raceFile;  // as the file is named on the command line
    const char* reportAs;  // the report element's "file"
    const char* setup;     // shell commands run first
  };
  const Case cases[] = {
      {"same name", "heat.xml", "heat.xml", ""},
      {"another path to it", "heat.xml", "./sub/../heat.xml", "mkdir sub"},
      {"a symbolic link to it", "heat.xml", "link.txt", "ln -s heat.xml link.txt"},
      {"the race file read through a link", "link.xml", "heat.xml", "ln -s heat.xml link.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    const std::string race = RaceWithReport(c.reportAs);
    WriteFile(s / "heat.xml", race);
    const std::string setup = *c.setup ? std::string(c.setup) + " && " : "";
    const Outcome o = s.Run(setup + "$RACE " + c.raceFile);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(Lines(o.err), 1) << o.err;
    EXPECT_NE(o.err.find(c.reportAs), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(c.raceFile), std::string::npos) << o.err;
    EXPECT_EQ(ReadFile(s / "heat.xml"), race);
  }
}

TEST(RaceFileAsReport, AlsoWhenTheRaceComesOnStandardInput) {
  Scratch s;
  const std::string race = RaceWithReport("heat.xml");
  WriteFile(s / "heat.xml", race);
  const Outcome o = s.Run("$RACE - < heat.xml");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err,
            "race: the report file heat.xml is the race file (standard input); nothing "
            "was written\n");
  EXPECT_EQ(ReadFile(s / "heat.xml"), race);
  // Through a pipe the race file is not known, and a report of that name is
  // an ordinary file.
  const Outcome piped = s.Run("cat heat.xml | $RACE -");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_NE(ReadFile(s / "heat.xml").find("Race Specification File: \n"), std::string::npos);
}

TEST(OldReports, StayAsTheyWereUnlessACompleteReportReplacesThem) {
  const std::string old = "last week's heat\n";
  struct Case {
    const char* what;
    std::string race;
    std::string command;
    int status;
  };
  const Case cases[] = {
      {"a load that fails", "<race>" + kTrack + "<report file=\"heat1.txt\"></report><cra />",
       "$RACE race.xml", 2},
      {"an accident",
       "<race step=\"0\">" + kTrack + kCar + "<report file=\"heat1.txt\"></report></race>",
       "$RACE race.xml", 0},
      {"a limit exceeded",
       "<race step=\"0.0000001\">" + kTrack + kCar + "<report file=\"heat1.txt\"></report></race>",
       "$RACE race.xml", 2},
      // A file size limit makes the write fail part way, as a full disk does.
      {"a write error", RaceWithReport("heat1.txt"),
       "ulimit -f 1 && trap '' XFSZ && $RACE race.xml", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    WriteFile(s / "race.xml", c.race);
    WriteFile(s / "heat1.txt", old);
    const Outcome o = s.Run(c.command);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_EQ(ReadFile(s / "heat1.txt"), old);
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"heat1.txt", "race.xml"}));
  }
}

TEST(OldReports, AreReplacedWholeKeepingTheirPermissions) {
  Scratch s;
  WriteFile(s / "race.xml", RaceWithReport("heat1.txt"));
  WriteFile(s / "heat1.txt", "old\n");
  fs::permissions(s / "heat1.txt",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Beside the link's target, not over the link.
  fs::create_directory(s / "reports");
  WriteFile(s / "reports" / "heat2.txt", "old\n");
  fs::create_symlink("reports/heat2.txt", s / "heat2.txt");
  WriteFile(s / "race2.xml", RaceWithReport("heat2.txt"));

  EXPECT_EQ(s.Run("$RACE race.xml").status, 0);
  EXPECT_EQ(s.Run("$RACE race2.xml").status, 0);
  const std::string report = ReadFile(s / "heat1.txt");
  EXPECT_EQ(report.rfind("Race Report\n\nRace Specification File: race.xml\n", 0), 0u);
  EXPECT_EQ(report.back(), '\n');
  EXPECT_EQ(fs::status(s / "heat1.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_TRUE(fs::is_symlink(s / "heat2.txt"));
  EXPECT_NE(ReadFile(s / "reports" / "heat2.txt").find("Track Profile"), std::string::npos);
  EXPECT_EQ(s.Names(), (std::vector<std::string>{"heat1.txt", "heat2.txt", "race.xml", "race2.xml",
                                                 "reports"}));
}

TEST(OldReports, ASecondReportElementLeavesTheFirstOnesFile) {
  Scratch s;
  WriteFile(s / "race.xml", "<race>" + kTrack + kCar +
                                "<report file=\"first.txt\"></report>"
                                "<report file=\"second.txt\"></report></race>");
  WriteFile(s / "first.txt", "keep me\n");
  EXPECT_EQ(s.Run("$RACE race.xml").status, 0);
  EXPECT_EQ(ReadFile(s / "first.txt"), "keep me\n");
  EXPECT_NE(ReadFile(s / "second.txt").find("Blue"), std::string::npos);
}

TEST(Limits, ARaceBeyondThemFailsAtOnceNamingTheNumberAndTheLimit) {
  std::string manyProbes;
  for (int i = 0; i < 2000; ++i)
    manyProbes += "<probe value=\"" + std::to_string(i % 300) + "\" />";
  std::string manyCars;
  for (int i = 0; i < 5001; ++i) manyCars += kCar;
  struct Case {
    const char* what;
    std::string race;
    const char* command;
    const char* message;  // a part of the one line on standard error
  };
  const Case cases[] = {
      {"a step too fine for the track", "<race step=\"0.0001\">" + kTrack + kCar + kCar + "</race>",
       "$RACE race.xml",
       "race: race.xml: the step 0.0001 in on a track of 360 in needs 3600000 samples of each "
       "car's path; at most 1000000 are allowed"},
      {"too many records",
       "<race>" + kTrack + manyCars + "<report>" + manyProbes + "</report></race>",
       "$RACE race.xml",
       "race: race.xml: 5001 lanes with 2001 records each make 10007001 records; at most "
       "10000000 are allowed"},
      // 1,000,003 rows of about 300 bytes from a file of a few lines.
      {"a trace of too many rows", "<race step=\"0.00036\">" + kTrack + kCar + "</race>",
       "$RACE --trace t.csv race.xml",
       "race: race.xml: --trace: 1 car at the step 0.00036 in on a track of 360 in make about "
       "1000003 rows of the trace; at most 400000 are allowed"},
      {"endless text without a tag", "", "head -c 70000000 /dev/zero | $RACE -",
       "race: (standard input):1:67108865: error: more than 67108864 characters stand here "
       "without a tag"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    WriteFile(s / "race.xml", c.race);
    const Outcome o = s.Run(c.command);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(Lines(o.err), 1) << o.err;
    EXPECT_EQ(o.err.rfind(c.message, 0), 0u) << o.err;
    EXPECT_FALSE(fs::exists(s / "t.csv"));
  }
}

TEST(Limits, CommentsOfAnyLengthStayAllowed) {
  Scratch s;
  // A comment larger than the text the reader holds between two tags.
  const Outcome o = s.Run(
      "{ echo '<race><!--'; head -c 80000000 /dev/zero | tr '\\0' x; echo '-->'; "
      "echo '<track><ramp /></track></race>'; } | $RACE -");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("Track Profile"), std::string::npos);
}

TEST(OutOfMemory, IsOneLineAndStatusOne) {
#if defined(RACE_SANITIZED)
  GTEST_SKIP() << "the sanitizers reserve address space of their own";
#else
  Scratch s;
  // A thousand cars with ten thousand probes each: several gigabytes of
  // records, within the limits, in an address space of a gigabyte.
  std::string probes;
  for (int i = 0; i < 9999; ++i) probes += "<probe value=\"" + std::to_string(i % 360) + "\" />";
  std::string cars;
  for (int i = 0; i < 1000; ++i) cars += kCar;
  WriteFile(s / "race.xml", "<race>" + kTrack + cars + "<report>" + probes + "</report></race>");
  // The probes repeat along the track, which warns before the race runs;
  // only the line of the failure is wanted here.
  const Outcome o = s.Run("ulimit -v 1000000 && $RACE --no-warnings race.xml");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "race: out of memory\n");
  EXPECT_EQ(o.out, "");
#endif
}

TEST(InputOutputErrors, SayWhy) {
  struct Case {
    const char* what;
    std::string race;
    const char* command;
    const char* message;
  };
  const Case cases[] = {
      {"report into a folder", RaceWithReport("adir"), "mkdir adir && $RACE race.xml",
       "race: cannot create the report file adir: Is a directory\n"},
      {"report in a missing folder", RaceWithReport("no/such/r.txt"), "$RACE race.xml",
       "race: cannot create the report file no/such/r.txt: No such file or directory\n"},
      {"report on a full device", RaceWithReport("/dev/full"), "$RACE race.xml",
       "race: cannot write the race report to /dev/full: No space left on device\n"},
      {"standard output on a full device", "<race>" + kTrack + "</race>",
       "$RACE race.xml >/dev/full",
       "race: cannot write the race report to standard output: No space left on device\n"},
      {"race file missing, console ended", "", "$RACE missing.xml >/dev/null",
       "race: no race file: the console's input ended at the prompt\n"},
      {"race file is a folder", "", "mkdir folder.xml && $RACE folder.xml",
       "race: cannot read the race file folder.xml: Is a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    if (!c.race.empty()) WriteFile(s / "race.xml", c.race);
    const Outcome o = s.Run(c.command);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, c.message);
  }
}

TEST(InputOutputErrors, AReportFileThatIsNotWritableIsRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
  Scratch s;
  WriteFile(s / "race.xml", RaceWithReport("locked.txt"));
  WriteFile(s / "locked.txt", "old\n");
  fs::permissions(s / "locked.txt", fs::perms::owner_read);
  const Outcome o = s.Run("$RACE race.xml");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "race: cannot create the report file locked.txt: Permission denied\n");
  EXPECT_EQ(ReadFile(s / "locked.txt"), "old\n");
}

TEST(Names, AreEscapedInMessages) {
  Scratch s;
  // An escape sequence that would clear the screen, and a byte that is not
  // text.
  WriteFile(s / "race.xml", RaceWithReport("x/\x1b[2J\xff.txt"));
  const Outcome o = s.Run("$RACE race.xml");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err,
            "race: cannot create the report file x/\\x1b[2J\\xff.txt: No such file or "
            "directory\n");
  const Outcome prompt = s.Run("$RACE $'new\\nline.xml'");
  EXPECT_NE(prompt.out.find("Race Data new\\nline.xml could not be openned."), std::string::npos)
      << prompt.out;
  // Names that are text, accents included, stay as they are.
  const Outcome accented = s.Run("$RACE 'Façade.xml'");
  EXPECT_NE(accented.out.find("Race Data Façade.xml could not be openned."), std::string::npos);
}

TEST(CommandLine, Conventions) {
  struct Case {
    const char* what;
    const char* command;
    int status;
    const char* out;  // a part of standard output ("" for none at all)
    const char* err;  // standard error, whole
  };
  const Case cases[] = {
      {"- reads standard input", "$RACE - < race.xml", 0, "Race Specification File: \n", ""},
      {"-- before a name that begins with -", "cp race.xml ./-odd.xml && $RACE -- -odd.xml", 0,
       "Race Specification File: -odd.xml\n", ""},
      {"a name beginning with q is raced", "cp race.xml qualifier.xml && $RACE qualifier.xml", 0,
       "Race Specification File: qualifier.xml\n", ""},
      {"-h", "$RACE -h", 0, "Usage: race", ""},
      {"unknown long option", "$RACE --foo race.xml", 2, "",
       "race: unknown option \"--foo\"; see race --help\n"},
      {"unknown short option", "$RACE -x race.xml", 2, "",
       "race: unknown option \"-x\"; see race --help\n"},
      {"an option given a value it does not take", "$RACE --help=yes", 2, "",
       "race: unknown option \"--help=yes\"; see race --help\n"},
      {"a second file name", "$RACE race.xml other.xml", 2, "",
       "race: one race file only, but \"other.xml\" follows \"race.xml\"; see race --help\n"},
      {"an option after the race file", "$RACE race.xml --help", 2, "",
       "race: one race file only, but \"--help\" follows \"race.xml\"; see race --help\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    WriteFile(s / "race.xml", "<race>" + kTrack + kCar + "</race>");
    const Outcome o = s.Run(c.command);
    EXPECT_EQ(o.status, c.status);
    if (*c.out) {
      EXPECT_NE(o.out.find(c.out), std::string::npos) << o.out;
    } else {
      EXPECT_EQ(o.out, "");
    }
    EXPECT_EQ(o.err, c.err);
  }
}

}  // namespace
