#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/race_check.h"
#include "fuzz/reader_check.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file of the seed corpora and of the regressions, sorted by path.
std::vector<fs::path> FuzzInputs() {
  std::vector<fs::path> files;
  for (const char* dir :
       {"corpus/race", "corpus/reader", "regressions/race", "regressions/reader"}) {
    fs::path folder = fs::path(RACE_FUZZ_DIR) / dir;
    if (!fs::is_directory(folder)) continue;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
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
