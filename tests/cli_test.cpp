/*
 * Runs the built race program through the shell and compares its exit status and output with what
 * a user should see. Broken race files have to give the position and cause of the error, the help
 * and version texts have to appear, and failing input or output has to end in one line and status
 * 1. Most runs go through one helper that captures a single pipe, so the redirections in its
 * argument decide which stream a test sees. The test of failing input and output starts bash
 * instead and reads standard error back from a file. Race files are written to a folder made once
 * per process.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

struct Outcome {
  // Stays -1 when the command could not be started or did not exit normally, a value that no real
  // exit status can take.
  int status = -1;
  std::string out;
};

// Runs the real program through the shell with the given arguments and
// redirections; collects standard output (and standard error when the
// command line says 2>&1).
Outcome Shell(const std::string& arguments) {
  std::string command = std::string(RACE_BINARY) + " " + arguments;
  Outcome o;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return o;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) o.out.append(buffer, n);
  // The pipe has been read to its end by now, so the program cannot be stopped by a full or closed
  // pipe. The call waits for the program and returns a wait status, which the next line decodes.
  int status = pclose(pipe);
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return o;
}

// A folder of this test process's own, so that runs at the same time meet
// in no file.
const std::string& ScratchDir() {
  // Set up once, on the first call. mkdtemp replaces the six X in place, so it needs the writable
  // buffer of the string; the slash added at the end lets callers append a bare file name.
  static const std::string dir = [] {
    std::string templ = ::testing::TempDir() + "race_cli_XXXXXX";
    return std::string(mkdtemp(templ.data())) + "/";
  }();
  return dir;
}

std::string TempFile(const std::string& name, const std::string& contents) {
  std::string path = ScratchDir() + name;
  // The temporary stream closes at the end of this statement, so the contents are in the file
  // before a program is started on it. Binary mode keeps the line ends as given.
  std::ofstream(path, std::ios::binary) << contents;
  return path;
}

constexpr const char* kGoodRace =
    "<race><track><ramp /></track><car><wheel kit=\"AWANA\"></wheel></car></race>\n";

}  // namespace

TEST(BrokenRaceFiles, SayWhereAndWhyAndExitWithStatusTwo) {
  struct Case {
    const char* name;
    const char* text;
    const char* where;    // "L:C", line and column
    const char* element;  // the element being read, or "" for none
    const char* stood;    // what the message says stood there
  } cases[] = {
      {"empty", "", "1:1", "", "the end of the file"},
      {"no race", "just text\nno tags\n", "3:1", "", "the end of the file"},
      {"declaration", "<?xml version=\"1.0\"?>\n<race></race>", "1:1", "", "\"?xml\" tag"},
      {"misspelt wheel", "<race>\n  <car>\n    <whel kit=\"BSA\"></wheel>\n  </car>\n</race>",
       "3:5", "\"car\" element", "a \"whel\" tag"},
      {"unknown in race", "<race>\n<driver />\n</race>", "2:1", "\"race\" element",
       "a \"driver\" tag"},
      {"deep misspelling",
       "<race><car><wheel><geo>\n<cylindr inner=\"1\" /></geo></wheel></car></race>", "2:1",
       "\"geo\" element", "a \"cylindr\" tag"},
      {"wheel not closed", "<race><car>\n<wheel kit=\"BSA\">\n</car></race>", "3:1",
       "\"wheel\" element", "a closing \"car\" tag"},
      {"track not closed", "<race>\n<track><ramp />\n</race>", "3:1", "\"track\" element",
       "a closing \"race\" tag"},
      {"race not closed", "<race>\n<track></track>\n", "3:1", "\"race\" element",
       "the end of the file"},
      {"closed ramp", "<race><track>\n<ramp></ramp></track></race>", "2:7", "\"track\" element",
       "\"ramp\" has no closing tag"},
      {"closed probe", "<race><report><probe value=\"1\"></probe></report></race>", "1:32",
       "\"report\" element", "\"probe\" has no closing tag"},
      {"closed friction", "<race><car><wheel><friction /></friction></wheel></car></race>", "1:31",
       "\"wheel\" element", "\"friction\" has no closing tag"},
      {"tab after name", "<race>\n<car\tname=\"A\"></car></race>", "2:1", "\"race\" element",
       "only a blank may follow"},
      {"line break after name", "<race\nstep=\"1\"></race>", "1:1", "", "only a blank may follow"},
      {"after a long comment", "<!-- one\ntwo \\> three\nfour -->\n<race>\n  <cr />\n</race>",
       "5:3", "\"race\" element", "a \"cr\" tag"},
      {"after escapes", "<race><car name=\"a\\\"b\\\\\">\n\\<\\>  <bdy /></car></race>", "2:7",
       "\"car\" element", "a \"bdy\" tag"},
  };
  // Columns count each character of the source, escapes included: in "after escapes" the second
  // line has four characters of escapes and two blanks before the tag, which gives 2:7. An input
  // that ends after a line break is reported on the line after it, so two full lines give 3:1.
  for (const Case& c : cases) {
    std::string path = TempFile("cli_broken.xml", c.text);
    // The order of the redirections matters: standard error first takes over the pipe, then
    // standard output is discarded. The other way round both would be discarded. The empty input
    // keeps the program from waiting at a terminal.
    Outcome o = Shell(path + " 2>&1 >/dev/null </dev/null");
    EXPECT_EQ(o.status, 2) << c.name;
    EXPECT_EQ(o.out.rfind("race: " + path + ":" + c.where + ": error: ", 0), 0u)
        << c.name << ": " << o.out;
    // An empty element stands for an error outside any element, where the message must not name
    // one.
    if (*c.element) {
      EXPECT_NE(o.out.find(std::string("in the ") + c.element), std::string::npos)
          << c.name << ": " << o.out;
    } else {
      EXPECT_EQ(o.out.find("in the "), std::string::npos) << c.name << ": " << o.out;
    }
    EXPECT_NE(o.out.find(c.stood), std::string::npos) << c.name << ": " << o.out;
    EXPECT_EQ(Shell(path + " 2>/dev/null </dev/null").out, "") << c.name;  // nothing on stdout
    std::remove(path.c_str());
  }
}

TEST(CommandLine, HelpAndVersion) {
  Outcome help = Shell("--help </dev/null");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: race [OPTION]... [RACE_FILE]"), std::string::npos);
  EXPECT_NE(help.out.find("Exit status"), std::string::npos);
  Outcome version = Shell("--version </dev/null");
  EXPECT_EQ(version.status, 0);
  // The macro has to be a string literal, since it is joined with its neighbours at compile time.
  EXPECT_EQ(version.out, "race " RACE_TEST_VERSION "\n");
}

TEST(InputOutputFaults, EndWithOneClearLineAndAFailureStatus) {
  std::string race = TempFile("cli_good.xml", kGoodRace);
  std::string toFull =
      "--report /dev/full " + TempFile("cli_full.xml", "<race><track><ramp /></track></race>");
  std::string toNowhere =
      "--report /no/such/dir/r.txt " + TempFile("cli_nowhere.xml", "<race></race>");
  struct Case {
    const char* name;
    std::string arguments;
  } cases[] = {
      {"report on a full disk", toFull},
      {"report file in a missing directory", toNowhere},
      {"standard output on a full disk", race + " >/dev/full"},
      {"standard output closed", race + " >&-"},
      {"race file is a directory", ScratchDir()},
      {"prompt with the console's input ended", "/no/such/race.xml >/dev/null"},
  };
  for (const Case& c : cases) {
    std::string command = std::string(RACE_BINARY) + " " + c.arguments + " 2>" + ScratchDir() +
                          "cli_err.txt </dev/null";
    // The command stands between single quotes, so no argument or path in it may contain one.
    int status = std::system(("bash -c '" + command + "'").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.name;
    std::ifstream errFile(ScratchDir() + "cli_err.txt");
    // The extra parentheses keep this from being read as the declaration of a function.
    std::string err((std::istreambuf_iterator<char>(errFile)), std::istreambuf_iterator<char>());
    // Exactly one line break: neither silence nor a second message passes.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name << ": " << err;
    EXPECT_EQ(err.rfind("race: ", 0), 0u) << c.name << ": " << err;
  }
  for (const std::string& path : {race, toFull, toNowhere}) std::remove(path.c_str());
}
