// The real program against what loses data or runs away: report files that
// would overwrite the race file, old reports that must survive a run that
// does not write them, races beyond the limits, out of memory, input/output
// errors with their reasons, names that could change the terminal, and the
// command-line conventions.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch.h"

namespace {

using scratch::Outcome;
using scratch::ReadFile;
using scratch::Scratch;
using scratch::WriteFile;
namespace fs = std::filesystem;

// Counts newline characters, not stretches of text, so a message that lacks its final newline
// counts as 0. A check for 1 therefore asks for exactly one finished line.
int Lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The ramp has no attributes, so the track takes the program's default dimensions. The Limits test
// depends on them: its expected message names a track of 360 in.
const std::string kTrack = "<track><ramp /></track>";
const std::string kCar = "<car name=\"Blue\"><wheel kit=\"AWANA\"></wheel></car>";

// The file name is pasted between the quotes as it is, so a quote in it would end the attribute
// early. What the caller passes as more lands between the track and the report, and replaces the
// car rather than adding to it.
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
      {"another path to it", "heat.xml", "./sub/up/heat.xml", "mkdir sub && ln -s .. sub/up"},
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

// With "<" the shell opens heat.xml itself and the program receives only an open descriptor,
// without a name. The clash can still be found from the file behind that descriptor, which a pipe
// does not offer.
TEST(RaceFileAsReport, AlsoWhenTheRaceComesOnStandardInput) {
  Scratch s;
  const std::string race = RaceWithReport("heat.xml");
  WriteFile(s / "heat.xml", race);
  const Outcome o = s.Run("$RACE - < heat.xml");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err,
            "race: the report file heat.xml is the race file (standard input); nothing "
            "was written\n");
  // This check has to stand before the piped run, which really does replace heat.xml with a
  // report.
  EXPECT_EQ(ReadFile(s / "heat.xml"), race);
  // Through a pipe the race file is not known, and a report of that name is
  // an ordinary file.
  const Outcome piped = s.Run("cat heat.xml | $RACE -");
  EXPECT_EQ(piped.status, 0) << piped.err;
  // The line ends right after the colon because a race from standard input has no file name. The
  // race text holds no such line, so finding it proves that the report took the file's place.
  EXPECT_NE(ReadFile(s / "heat.xml").find("Race Specification File: \n"), std::string::npos);
}

// Each case starts with an old heat1.txt that the race names as its report, then stops the run at
// a different stage: while loading, while racing, at a limit, or during the write itself.
TEST(OldReports, StayAsTheyWereUnlessACompleteReportReplacesThem) {
  const std::string old = "last week's heat\n";
  struct Case {
    const char* what;
    // Owns its text because the cases are joined at run time; a plain pointer would be left
    // pointing into a destroyed temporary.
    std::string race;
    std::string command;
    int status;
  };
  // The failing load meets the unknown element only after the report element has been read, so
  // knowing the file name must not be enough to touch the file. The accident ends with status 0,
  // yet its report does not replace the old one either. For the limit, 360 in at a step of
  // 0.0000001 in would need 3600000000 samples, where 1000000 are allowed. In the write error,
  // ignoring XFSZ matters: the signal would otherwise kill the program before it could report the
  // failed write.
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
    // The exact list of names also catches a partly written file left behind under another name.
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"heat1.txt", "race.xml"}));
  }
}

TEST(OldReports, AreReplacedWholeKeepingTheirPermissions) {
  Scratch s;
  WriteFile(s / "race.xml", RaceWithReport("heat1.txt"));
  WriteFile(s / "heat1.txt", "old\n");
  // Owner read and write plus group read is 0640, which differs from the 0644 a new file gets
  // under the common umask of 022. Permissions that were not carried over would show.
  fs::permissions(s / "heat1.txt",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Beside the link's target, not over the link.
  fs::create_directory(s / "reports");
  WriteFile(s / "reports" / "heat2.txt", "old\n");
  // A relative link target is resolved from the folder that holds the link, so this points to
  // reports/heat2.txt inside the scratch folder wherever the test itself runs.
  fs::create_symlink("reports/heat2.txt", s / "heat2.txt");
  WriteFile(s / "race2.xml", RaceWithReport("heat2.txt"));

  EXPECT_EQ(s.Run("$RACE race.xml").status, 0);
  EXPECT_EQ(s.Run("$RACE race2.xml").status, 0);
  const std::string report = ReadFile(s / "heat1.txt");
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix. Together with the final newline below it shows that no old text stands before the
  // report.
  EXPECT_EQ(report.rfind("Race Report\n\nRace Specification File: race.xml\n", 0), 0u);
  EXPECT_EQ(report.back(), '\n');
  EXPECT_EQ(fs::status(s / "heat1.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // A rename onto heat2.txt would have turned the link into a regular file and left the old text
  // in the reports folder.
  EXPECT_TRUE(fs::is_symlink(s / "heat2.txt"));
  EXPECT_NE(ReadFile(s / "reports" / "heat2.txt").find("Track Profile"), std::string::npos);
  EXPECT_EQ(s.Names(), (std::vector<std::string>{"heat1.txt", "heat2.txt", "race.xml", "race2.xml",
                                                 "reports"}));
}

TEST(OldReports, StayAsTheyWereWhenAnotherOutputFails) {
  const std::string old = "last week's heat\n";
  struct Case {
    const char* what;
    const char* command;
  };
  const Case cases[] = {
      {"the records on a full disk", "ln -s /dev/full out.csv && $RACE --csv out.csv race.xml"},
      // The report fits the file size limit, the trace does not.
      {"the trace beyond a file size limit",
       "ulimit -f 16 && trap '' XFSZ && $RACE --trace out.csv race.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    WriteFile(s / "race.xml", RaceWithReport("heat1.txt"));
    WriteFile(s / "heat1.txt", old);
    const Outcome o = s.Run(c.command);
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(Lines(o.err), 1) << o.err;
    EXPECT_NE(o.err.find("out.csv"), std::string::npos) << o.err;
    EXPECT_EQ(ReadFile(s / "heat1.txt"), old);
    for (const std::string& name : s.Names()) EXPECT_EQ(name.find(".race-"), std::string::npos);
  }
}

// A race file from someone else names its report file: it may not reach
// the user's other files. The race runs in here/, beside outside/.
TEST(ReportFileOfARaceFile, StaysWithinTheCurrentFolderOrIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    std::string file;  // the report element's "file"
    bool refused;
    const char* reason;  // what the message says of it
  };
  const std::string outside = "outside/r.txt";
  const Case cases[] = {
      {"an absolute path", "", true, "is an absolute path"},
      {"up and out", "../" + outside, true, "goes up out of the current folder"},
      {"down, then up and out", "a/../../" + outside, true, "goes up out of the current folder"},
      {"through a folder link that leads out", "out/r.txt", true, "leads out of the current"},
      {"a link to a file not there yet outside", "link.txt", true, "leads out of the current"},
      {"an executable file", "run.sh", true, "is an executable file"},
      {"a hidden file", ".profile", true, "is a hidden file or in a hidden folder"},
      {"in a hidden folder", ".git/hooks/pre-commit", true,
       "is a hidden file or in a hidden folder"},
      {"a plain name", "plain.txt", false, ""},
      {"in folders below", "sub/folder/name.txt", false, ""},
      {"through a folder link that stays inside", "in/name.txt", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    const std::string file = c.file.empty() ? (s / outside).string() : c.file;
    const std::string race = RaceWithReport(file);
    const std::string here = (s / "here").string();
    fs::create_directories(s / "outside");
    fs::create_directories(s / "here" / "a");
    fs::create_directories(s / "here" / "sub" / "folder");
    fs::create_directories(s / "here" / ".git" / "hooks");
    fs::create_directory_symlink("../outside", s / "here" / "out");
    fs::create_directory_symlink("sub/folder", s / "here" / "in");
    fs::create_symlink("../" + outside, s / "here" / "link.txt");
    WriteFile(s / "here" / "run.sh", "#!/bin/sh\n");
    fs::permissions(s / "here" / "run.sh", fs::perms::owner_all);
    WriteFile(s / "here" / ".profile", "PATH=/bin\n");
    WriteFile(s / "here" / "race.xml", race);
    const auto column = std::to_string(race.find("file=\"") + 7);

    const Outcome o = s.Run("cd here && $RACE race.xml");
    const Outcome check = s.Run("cd here && $RACE --check race.xml");
    if (c.refused) {
      EXPECT_EQ(o.status, 2);
      EXPECT_EQ(o.out, "");
      EXPECT_EQ(Lines(o.err), 1) << o.err;
      EXPECT_EQ(o.err.rfind("race: race.xml:1:" + column + ": error: the report file " + file +
                                " " + c.reason,
                            0),
                0u)
          << o.err;
      EXPECT_NE(o.err.find("--report FILE"), std::string::npos) << o.err;
      EXPECT_FALSE(fs::exists(s / outside));
      EXPECT_EQ(ReadFile(s / "here" / "run.sh"), "#!/bin/sh\n");
      EXPECT_EQ(ReadFile(s / "here" / ".profile"), "PATH=/bin\n");
      EXPECT_FALSE(fs::exists(s / "here" / ".git" / "hooks" / "pre-commit"));
      // --check says so, as a warning at the same place.
      EXPECT_EQ(check.status, 3);
      EXPECT_EQ(check.err.rfind("race: race.xml:1:" + column + ": warning: the report file " +
                                    file + " " + c.reason,
                                0),
                0u)
          << check.err;
      // The command line may name it.
      const Outcome named = s.Run("cd here && $RACE --report '" + file + "' race.xml");
      EXPECT_EQ(named.status, 0) << named.err;
      EXPECT_NE(ReadFile(s / "here" / file).find("Track Profile"), std::string::npos);
    } else {
      EXPECT_EQ(o.status, 0) << o.err;
      EXPECT_EQ(o.err, "");
      EXPECT_NE(ReadFile(s / "here" / file).find("Track Profile"), std::string::npos);
      EXPECT_EQ(check.status, 0) << check.err;
      EXPECT_EQ(check.err, "");
    }
  }
}

TEST(ReportFileOnTheCommandLine, TakesThePlaceOfTheRaceFilesAndGoesWithTheOutputs) {
  struct Case {
    const char* what;
    const char* command;
    int status;
    const char* err;  // standard error, whole
  };
  const Case cases[] = {
      {"given twice", "$RACE --report a.txt --report b.txt race.xml", 2,
       "race: --report is given twice; see race --help\n"},
      {"with --check", "$RACE --check --report a.txt race.xml", 2,
       "race: --report writes a file, and --check writes none; see race --help\n"},
      {"with a study", "$RACE --vary weight=4:5:1 --report a.txt race.xml", 2,
       "race: --report names the race report's file, and a study writes its table instead; "
       "see race --help\n"},
      {"the file of another output", "$RACE --report a.txt --csv ./a.txt race.xml", 1,
       "race: the file ./a.txt of --csv is the report file too; nothing was written\n"},
      {"the race file", "$RACE --report ./race.xml race.xml", 1,
       "race: the report file ./race.xml is the race file race.xml; nothing was written\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    WriteFile(s / "race.xml", RaceWithReport("element.txt"));
    const Outcome o = s.Run(c.command);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"race.xml"}));
  }
  // "-" sends the report to standard output, where the element sends it to
  // a file, and leaves that file alone.
  Scratch s;
  WriteFile(s / "race.xml", RaceWithReport("element.txt"));
  const Outcome o = s.Run("$RACE --report - --csv r.csv race.xml");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out.rfind("Race Report\n", 0), 0u) << o.out;
  EXPECT_EQ(s.Names(), (std::vector<std::string>{"r.csv", "race.xml"}));
}

// A run told to stop by a signal leaves no temporary file and ends by the
// signal, as the shell expects; the old files stay as they were.
TEST(Signals, RemoveTheTemporaryFilesAndEndTheRunByTheSignal) {
  // Long enough on one thread that the signal comes while it races.
  std::string cars;
  for (int i = 0; i < 100; ++i) cars += kCar;
  const std::string race =
      "<race step=\"0.001\">" + kTrack + cars + "<report file=\"heat1.txt\"></report></race>\n";
  const std::vector<std::string> names{"heat1.txt", "p.html", "r.csv", "race.xml"};
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    Scratch s;
    WriteFile(s / "race.xml", race);
    for (const char* old : {"heat1.txt", "p.html", "r.csv"}) WriteFile(s / old, "old\n");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // As a shell starts a program: the signals at their defaults.
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      for (const int each : {SIGINT, SIGTERM, SIGHUP}) std::signal(each, SIG_DFL);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      if (chdir(s.Dir().c_str()) == 0) {
        execl(RACE_BINARY, "race", "--jobs", "1", "--csv", "r.csv", "--html", "p.html", "race.xml",
              static_cast<char*>(nullptr));
      }
      _exit(127);
    }
    // Every output is open (as a temporary file) before the race runs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::size_t temporaries = 0;
    while (temporaries < 3 && std::chrono::steady_clock::now() < deadline) {
      temporaries = 0;
      for (const std::string& name : s.Names()) temporaries += name.find(".race-") != name.npos;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(temporaries, 3u);
    kill(child, signal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status)) << status;
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), signal);
    }
    EXPECT_EQ(s.Names(), names);
    for (const char* old : {"heat1.txt", "p.html", "r.csv"}) EXPECT_EQ(ReadFile(s / old), "old\n");
  }
}

// Where a race has two report elements, the later one decides the file. The earlier name must be
// neither written nor emptied.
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
       "race: race.xml: the step 0.0001 in on a track of 360 in needs 3600003 samples of each "
       "car's path; at most 1000000 are allowed"},
      {"too many records",
       "<race>" + kTrack + manyCars + "<report>" + manyProbes + "</report></race>",
       "$RACE race.xml",
       "race: race.xml: 5001 lanes with 2001 records each make 10007001 records; at most "
       "10000000 are allowed"},
      // 450,003 rows of about 300 bytes from a file of a few lines.
      {"a trace of too many rows", "<race step=\"0.0008\">" + kTrack + kCar + "</race>",
       "$RACE --trace t.csv race.xml",
       "race: race.xml: --trace: 1 car at the step 0.0008 in on a track of 360 in makes about "
       "450003 rows of the trace; at most 400000 are allowed"},
      {"endless text without a tag", "", "head -c 70000000 /dev/zero | $RACE -",
       "race: (standard input):1:67108865: error: more than 67108864 characters stand here "
       "without a tag"},
      {"a tag longer than the reader holds", "",
       "{ printf '<race>\\n  <track name=\"'; head -c 70000000 /dev/zero | tr '\\0' A; "
       "echo '\"><ramp /></track></race>'; } > long.xml; $RACE long.xml",
       "race: long.xml:2:3: error: this tag does not end within 67108864 characters of the last "
       "one"},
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
  // The 80000000 characters of this comment exceed the 67108864 allowed as text without a tag, so
  // the reader must skip comments without counting them towards that limit.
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
  // 9999 probes and not 10000, since each lane has one record more than probes: 1000 * 10000 is
  // exactly the 10000000 allowed. One more probe would make the race fail on the limit, with
  // status 2, before memory ran out.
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

TEST(OutOfMemory, FewerThreadsThanAskedRaceAsAllWould) {
#if defined(RACE_SANITIZED)
  GTEST_SKIP() << "the sanitizers reserve address space of their own";
#else
  Scratch s;
  // Threads of 100 MB stacks do not fit an address space of 400 MB beyond
  // the first few: the race goes on with the threads the system starts.
  std::string cars;
  for (int i = 0; i < 300; ++i) cars += kCar;
  WriteFile(s / "race.xml", "<race>" + kTrack + cars + "</race>");
  const Outcome alone = s.Run("$RACE --jobs 1 --csv one.csv race.xml");
  const Outcome crowded =
      s.Run("ulimit -v 400000 -s 100000 && $RACE --jobs 200 --csv many.csv race.xml");
  EXPECT_EQ(crowded.status, 0) << crowded.err;
  EXPECT_EQ(crowded.err, "");
  EXPECT_EQ(crowded.out, alone.out);
  EXPECT_EQ(ReadFile(s / "many.csv"), ReadFile(s / "one.csv"));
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
      {"report on a full device", "<race>" + kTrack + "</race>",
       "$RACE --report /dev/full race.xml",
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
  // Renaming a new file over an old one needs write permission on the folder only, so the old
  // file's own permissions have to be respected separately.
  fs::permissions(s / "locked.txt", fs::perms::owner_read);
  const Outcome o = s.Run("$RACE race.xml");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "race: cannot create the report file locked.txt: Permission denied\n");
  EXPECT_EQ(ReadFile(s / "locked.txt"), "old\n");
}

// The folder x does not exist, which forces an error message that carries the name.
TEST(Names, AreEscapedInMessages) {
  Scratch s;
  // An escape sequence that would clear the screen, and a byte that is not
  // text.
  WriteFile(s / "race.xml", RaceWithReport("x/\x1b[2J\xff.txt"));
  const Outcome o = s.Run("$RACE race.xml");
  EXPECT_EQ(o.status, 1);
  // The doubled backslashes stand for single ones in the message: the escape byte must appear as
  // the four printable characters \x1b, after which [2J is harmless text.
  EXPECT_EQ(o.err,
            "race: cannot create the report file x/\\x1b[2J\\xff.txt: No such file or "
            "directory\n");
  // The shell's $'...' quoting turns \n into a real newline in the name. The program must print it
  // back as a backslash and an n, keeping the message on one line.
  const Outcome prompt = s.Run("$RACE $'new\\nline.xml'");
  EXPECT_NE(prompt.out.find("Race Data new\\nline.xml could not be openned."), std::string::npos)
      << prompt.out;
  // Names that are text, accents included, stay as they are.
  const Outcome accented = s.Run("$RACE 'Façade.xml'");
  // The accented letter is a valid UTF-8 sequence and passes unchanged, unlike the byte 0xff
  // above, which cannot occur in UTF-8.
  EXPECT_NE(accented.out.find("Race Data Façade.xml could not be openned."), std::string::npos);
}

// Runs the program in `dir` with standard output on a pseudo-terminal, as at
// a console, and returns what reached the terminal. The terminal is raw, so
// that the bytes read are the program's own (no LF turned into CR LF).
Outcome OnTerminal(const fs::path& dir, std::vector<std::string> args) {
  Outcome o;
  termios raw{};
  cfmakeraw(&raw);
  int terminal = -1;
  int programSide = -1;
  if (openpty(&terminal, &programSide, nullptr, &raw, nullptr) != 0) return o;
  std::vector<char*> argv{const_cast<char*>(RACE_BINARY)};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int none = open("/dev/null", O_RDWR);
    if (none < 0 || chdir(dir.c_str()) != 0 || dup2(programSide, STDOUT_FILENO) < 0 ||
        dup2(none, STDIN_FILENO) < 0 || dup2(none, STDERR_FILENO) < 0) {
      _exit(127);
    }
    close(terminal);
    close(programSide);
    execv(RACE_BINARY, argv.data());
    _exit(127);
  }
  close(programSide);
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(terminal, buffer, sizeof buffer);
    if (n > 0) {
      o.out.append(buffer, static_cast<std::size_t>(n));
    } else if (!(n < 0 && errno == EINTR)) {
      break;  // EIO once the program's side is closed
    }
  }
  close(terminal);
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    o.status = WEXITSTATUS(status);
  }
  return o;
}

// The text with the control characters of the names below escaped.
std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\x1b':
        out += "\\x1b";
        break;
      case '\x07':
        out += "\\x07";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out;
}

TEST(Names, ReachATerminalEscapedAndFilesAndPipesAsTheyAre) {
  // A window title changed, the screen cleared, a line overwritten, a tab.
  const std::string race =
      "<race><track><ramp /></track>"
      "<car name=\"Red\x1b]0;owned\x07 Baron\"><wheel kit=\"AWANA\"></wheel></car>"
      "<car name=\"\tBlue\rCopper Bullet\"><wheel kit=\"BSA\"></wheel></car>"
      "<report title=\"Heat\x1b[2J one\"></report></race>\n";
  const std::vector<std::vector<std::string>> runs = {
      {"race.xml"},
      {"--vary", "weight=4:5:1", "race.xml"},
      {"--sensitivity", "race.xml"},
  };
  for (const std::vector<std::string>& args : runs) {
    std::string line;
    for (const std::string& a : args) line += " " + a;
    SCOPED_TRACE(line);
    Scratch s;
    WriteFile(s / "race.xml", race);
    const Outcome file = s.Run("$RACE" + line);
    const Outcome piped = s.Run("$RACE" + line + " | cat");
    const Outcome shown = OnTerminal(s.Dir(), args);
    EXPECT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(shown.status, 0);
    // The names' own bytes in a file and a pipe; on the terminal the same
    // text with each control character escaped, and nothing else changed.
    EXPECT_NE(file.out.find("Red\x1b]0;owned\x07 Baron"), std::string::npos);
    EXPECT_EQ(piped.out, file.out);
    EXPECT_EQ(shown.out, Escaped(file.out));
    EXPECT_NE(shown.out.find("Red\\x1b]0;owned\\x07 Baron"), std::string::npos) << shown.out;
    EXPECT_EQ(shown.out.find_first_of("\x1b\x07\r\t"), std::string::npos);
  }
}

TEST(CommandLine, Conventions) {
  struct Case {
    const char* what;
    const char* command;
    int status;
    const char* out;  // a part of standard output ("" for none at all)
    const char* err;  // standard error, whole
  };
  // The ./ keeps cp from taking -odd.xml for an option. No other.xml is created, so the refusal of
  // a second name has to come from the command line alone. After the first file name even --help
  // counts as a second name.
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
    // Compared whole, so the runs that succeed must also be free of warnings.
    EXPECT_EQ(o.err, c.err);
  }
}

}  // namespace
