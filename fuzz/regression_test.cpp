#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "app/options.h"
#include "fuzz/options_check.h"
#include "fuzz/race_check.h"
#include "fuzz/reader_check.h"
#include "fuzz/times_check.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file of these folders of fuzz/, sorted by path.
std::vector<fs::path> FilesIn(std::initializer_list<const char*> dirs) {
  std::vector<fs::path> files;
  for (const char* dir : dirs) {
    fs::path folder = fs::path(RACE_FUZZ_DIR) / dir;
    if (!fs::is_directory(folder)) continue;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Every file of the seed corpora and of the regressions of the race and
// reader targets, which take a race file as it is.
std::vector<fs::path> FuzzInputs() {
  return FilesIn({"corpus/race", "corpus/reader", "regressions/race", "regressions/reader"});
}

// Each input that ever broke the program or the reader, and each seed, must
// now pass both checks of the fuzz targets.
TEST(FuzzInputs, EndInAnOrderlyOutcomeAndReadByTheReadersRules) {
  std::vector<fs::path> files = FuzzInputs();
  ASSERT_FALSE(files.empty()) << "no fuzz inputs under " << RACE_FUZZ_DIR;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    std::string text = ReadFile(file);
    EXPECT_EQ(RaceFault(text, RunRaceText(text)), "");
    EXPECT_EQ(CheckFault(CheckRaceText(text)), "");
    EXPECT_EQ(ReaderFault(text), "");
  }
}

// Each seed of the options target, and each input that ever broke one of
// its checks, must now pass them all: the same outcome on one thread and on
// eight, nothing left behind, no nan or inf, a page that runs and fetches
// nothing.
TEST(FuzzInputs, OptionsRunTheSameOnOneAndEightThreads) {
  std::vector<fs::path> files = FilesIn({"corpus/options", "regressions/options"});
  ASSERT_FALSE(files.empty()) << "no options inputs under " << RACE_FUZZ_DIR;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    const OptionsVerdict verdict = OptionsFault(ReadFile(file));
    EXPECT_FALSE(verdict.skipped) << "a seed beyond the work limit tests nothing";
    EXPECT_EQ(verdict.fault, "");
  }
}

// Each seed of the times target, and each input that ever broke its check,
// must now be read by the times reader's rules.
TEST(FuzzInputs, TimesFilesReadByTheTimesReadersRules) {
  std::vector<fs::path> files = FilesIn({"corpus/times", "regressions/times"});
  ASSERT_FALSE(files.empty()) << "no times inputs under " << RACE_FUZZ_DIR;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    EXPECT_EQ(TimesFault(ReadFile(file)), "");
  }
}

// Whatever its first two bytes, an input of the options target reaches a
// run: the command line they choose is never a usage error.
TEST(OptionsHeader, EveryByteChoosesACommandLineTheProgramTakes) {
  for (int options = 0; options < 256; ++options) {
    for (int axes = 0; axes < 256; ++axes) {
      const std::vector<std::string> args =
          ChosenArguments(static_cast<std::uint8_t>(options), static_cast<std::uint8_t>(axes),
                          "/tmp/folder", "Blue Lightning", 8);
      EXPECT_EQ(ParseOptions(args).error, "") << "options " << options << ", axes " << axes;
    }
  }
}

// The page check must see what would run or fetch something, and must not
// take a name from the race file for it.
TEST(PageCheck, SeesScriptsHandlersAndFetchesOnly) {
  struct Case {
    const char* page;
    const char* raceFile;
    bool fault;
  } cases[] = {
      {"<svg><path d=\"M0 0\" fill=\"url(#grid)\"/></svg>", "", false},
      {"<p>Spring &lt;script&gt; Race</p>", "<race><report title=\"&lt;script\">", false},
      {"<SCRIPT>alert(1)</SCRIPT>", "", true},
      {"<svg onload=\"alert(1)\">", "", true},
      {"<rect\tonclick = \"go()\">", "", true},
      {"<td>a onload=1</td>", "<car name=\"a onload=1\">", false},  // a name, as text
      {"<td>lemon=1 done=2</td>", "", false},
      {"<img src=\"x.png\">", "", true},
      {"<a href=\"https://example.org\">", "", true},
      {"<td>href=</td>", "<car name=\"href=\">", false},
      {"<style>@import 'x.css';</style>", "", true},
      {"<style>body{background:url(x.png)}</style>", "", true},
      {"<style>body{background:url( 'x.png')}</style>", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(!PageFault(c.page, c.raceFile).empty(), c.fault) << c.page;
  }
}

// The report check must see every form printf gives a non-finite number,
// and must not take the report's "Infinite" or a name from the file for one.
TEST(NonFiniteCheck, SeesPrintedNanAndInfOnly) {
  struct Case {
    const char* text;
    bool nonFinite;
  } cases[] = {
      {"Time:     nan  Speed:", true},
      {"Accel:     -nan", true},
      {"Speed:     inf", true},
      {"Speed:    -inf", true},
      {"drop -NAN is zero", true},
      {"angle  INF and", true},
      {"Coasting  Time: Infinite", false},
      {"       Infinite\n", false},
      {"Speed:   12.500", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(HasNonFiniteNumber(c.text), c.nonFinite) << c.text;

  EXPECT_TRUE(MayNameNonFinite("<car name=\"Banana\">"));
  EXPECT_TRUE(MayNameNonFinite("<track name=\"IN\\F\">"));  // the backslash is dropped
  EXPECT_FALSE(MayNameNonFinite("<car name=\"Blue Lightning\">"));
}

}  // namespace
