// The same race on any number of threads gives the same output, byte for
// byte: the report or accident report, the warnings and reasons, the data
// files and the page, the study tables and the exit status. Races of many cars cross the
// batches in which lanes run and sections are written.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/race_generator.h"
#include "tests/support/program_run.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kRaces = 50;  // the sanitizers make every race several times slower
#else
constexpr int kRaces = 200;
#endif
constexpr std::uint64_t kSeed = 0x70B5;
// One job, a few, and more than the batches of a small race hold.
const std::vector<std::string> kJobs = {"1", "2", "3", "16"};

using in_memory::Outcome;

// Where two texts first differ: the number and both texts of the line. A
// report of many cars is too long for a difference of every line.
std::string FirstDifference(const std::string& a, const std::string& b) {
  const auto at = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first;
  const std::size_t offset = static_cast<std::size_t>(at - a.begin());
  const std::size_t lineStart = offset == 0 ? 0 : a.rfind('\n', offset - 1) + 1;
  const auto lineOf = [lineStart](const std::string& text) {
    return text.substr(lineStart, text.find('\n', lineStart) - lineStart);
  };
  return "line " + std::to_string(std::count(a.begin(), at, '\n') + 1) + ":\n  " + lineOf(a) +
         "\n  " + lineOf(b);
}

// Every number of jobs gives what one job gives.
void ExpectSameForEveryJobs(const std::vector<std::string>& options, const std::string& race,
                            const std::string& what) {
  std::vector<std::string> one = {"--jobs", kJobs.front()};
  one.insert(one.end(), options.begin(), options.end());
  const Outcome alone = in_memory::RunOnInput(race, one);
  for (std::size_t j = 1; j < kJobs.size(); ++j) {
    std::vector<std::string> many = {"--jobs", kJobs[j]};
    many.insert(many.end(), options.begin(), options.end());
    const Outcome together = in_memory::RunOnInput(race, many);
    ASSERT_EQ(together.status, alone.status) << what << " --jobs " << kJobs[j];
    ASSERT_EQ(together.err, alone.err) << what << " --jobs " << kJobs[j];
    ASSERT_TRUE(together.out == alone.out)
        << what << " --jobs " << kJobs[j] << ", " << FirstDifference(alone.out, together.out);
    ASSERT_TRUE(together.files == alone.files) << what << " --jobs " << kJobs[j];
  }
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A race file on the disk for the test's while: only a named file is cut
// and read on several threads.
class RaceFile {
 public:
  explicit RaceFile(const std::string& text) {
    std::string name = (std::filesystem::temp_directory_path() / "race_jobs_XXXXXX").string();
    const int descriptor = mkstemp(name.data());
    if (descriptor >= 0) close(descriptor);
    path_ = name;
    std::ofstream(path_, std::ios::binary) << text;
  }
  ~RaceFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  RaceFile(const RaceFile&) = delete;
  RaceFile& operator=(const RaceFile&) = delete;
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

const std::vector<std::string> kDataFiles = {"--csv", "c.csv",  "--trace",
                                             "t.csv", "--html", "p.html"};

}  // namespace

TEST(Jobs, GeneratedRacesGiveTheSameOutputOnAnyNumberOfThreads) {
  RaceGeneratorOptions options;
  options.maxCars = 40;
  options.maxProbes = 8;
  options.reportFiles = false;
  const RaceGenerator generator(kSeed, options);
  for (int i = 0; i < kRaces; ++i) {
    const std::string race = generator.Race(static_cast<std::uint64_t>(i));
    ExpectSameForEveryJobs({}, race, "race " + std::to_string(i));
    // The data files with every fifth race: they cost a run more each.
    if (i % 5 == 0) ExpectSameForEveryJobs(kDataFiles, race, "files of race " + std::to_string(i));
    if (HasFatalFailure()) return;
  }
}

TEST(Jobs, TheProjectsRaceFilesGiveTheSameOutputOnAnyNumberOfThreads) {
  const std::filesystem::path source = RACE_SOURCE_DIR;
  std::vector<std::filesystem::path> files = {source / "Race.xml"};
  for (const char* folder : {"tests/races", "fuzz/corpus/race"}) {
    for (const auto& entry : std::filesystem::directory_iterator(source / folder)) {
      files.push_back(entry.path());
    }
  }
  for (const std::filesystem::path& file : files) {
    ExpectSameForEveryJobs(kDataFiles, ReadFile(file), file.string());
    if (HasFatalFailure()) return;
  }
}

TEST(Jobs, StudiesGiveTheSameTablesOnAnyNumberOfThreads) {
  const std::string sample = ReadFile(std::filesystem::path(RACE_SOURCE_DIR) / "Race.xml");
  ExpectSameForEveryJobs({"--vary", "body.CMx=0:3:0.1", "--csv", "s.csv"}, sample, "--vary");
  ExpectSameForEveryJobs({"--vary", "weight=3:6:1", "--vary", "rear.axle.friction=-0.1:0.3:0.1",
                          "--write-race", "v.xml"},
                         sample, "a grid");
  ExpectSameForEveryJobs({"--sensitivity", "--csv", "s.csv"}, sample, "--sensitivity");
}

TEST(Jobs, AFineStepRaceGivesTheSameFilesOnOneAndEightThreads) {
  // Eight cars of four builds at a fiftieth of the default step: the lanes
  // hand on thousands of rows each, and the faster ones finish before the
  // lanes before them, whose rows go first.
  std::string race = ReadFile(std::filesystem::path(RACE_SOURCE_DIR) / "Race.xml");
  const std::size_t carsFrom = race.find("<car ");
  const std::size_t carsTo = race.rfind("</car>") + std::string("</car>").size();
  ASSERT_NE(carsFrom, std::string::npos);
  race.insert(carsTo, race.substr(carsFrom, carsTo - carsFrom));
  const std::string sampleStep = "step=\"1\"";
  const std::size_t step = race.find(sampleStep);
  ASSERT_NE(step, std::string::npos);
  race.replace(step, sampleStep.size(), "step=\"0.02\"");
  std::vector<std::string> options = {"--jobs", "1"};
  options.insert(options.end(), kDataFiles.begin(), kDataFiles.end());
  const Outcome alone = in_memory::RunOnInput(race, options);
  ASSERT_EQ(alone.status, 0) << alone.err;
  options[1] = "8";
  const Outcome together = in_memory::RunOnInput(race, options);
  EXPECT_EQ(together.status, alone.status);
  EXPECT_EQ(together.err, alone.err);
  EXPECT_TRUE(together.out == alone.out) << FirstDifference(alone.out, together.out);
  ASSERT_EQ(together.files.size(), alone.files.size());
  for (const auto& [name, text] : alone.files) {
    const auto found = together.files.find(name);
    ASSERT_NE(found, together.files.end()) << name;
    EXPECT_TRUE(found->second == text) << name << ", " << FirstDifference(text, found->second);
  }
}

TEST(Jobs, ANumberThatIsNotACountOfThreadsIsAUsageError) {
  for (const char* jobs : {"0", "-1", "+2", "2.5", "x", "", "1025", "99999999999999999999"}) {
    const Outcome o = in_memory::RunOnInput("<race></race>", {"--jobs", jobs});
    EXPECT_EQ(o.status, 2) << jobs;
    EXPECT_EQ(o.err, "race: --jobs takes a whole number of threads from 1 to 1024, not \"" +
                         std::string(jobs) + "\"; see race --help\n");
    EXPECT_EQ(o.out, "");
  }
}

// Thousands of cars of a few designs: equal times at every probe and cars
// that stop short at two places, so that the standings, sorted and
// looked up in pieces on many threads, must keep the order of one thread
// among the ties.
TEST(Jobs, ManyTiedCarsRankAsOnOneThread) {
  constexpr int kCars = 4500;
  constexpr int kDesigns = 7;
  std::string race = "<race step=\"2\" track=\"Catenary\"><track><ramp /><flat /></track>\n";
  for (int i = 0; i < kCars; ++i) {
    const int design = i * 5 % kDesigns;
    race += "<car name=\"Car " + std::to_string(i + 1) + "\" weight=\"" +
            std::to_string(4 + design % 3) + "\"><body><shape /></body>";
    // Designs 5 and 6 have axles so stiff that their cars stop before the
    // finish.
    race += design == 5   ? "<axle friction=\"0.5\" />"
            : design == 6 ? "<axle friction=\"0.3\" />"
                          : "<axle />";
    race += "<wheel kit=\"AWANA\"></wheel></car>\n";
  }
  race +=
      "<report><probe value=\"30\" /><probe value=\"90\" /><probe value=\"200\" />"
      "<probe value=\"300\" /></report></race>\n";
  ExpectSameForEveryJobs({"--csv", "c.csv"}, race, "tied cars");
}

// Two designs of 1,024 cars each, lane by lane in turn: one leads at the
// first probe, the other at the finish. At the finish the standings of the
// probe before are whole stretches of equal times, each in order by itself,
// that must change places.
TEST(Jobs, StretchesOfTiedCarsThatChangePlacesRankAsOnOneThread) {
  constexpr int kCars = 2048;
  std::string race = "<race step=\"2\" track=\"Catenary\"><track><ramp /><flat /></track>\n";
  for (int i = 0; i < kCars; ++i) {
    // Heavy and slowed by the air, or light and sleek.
    race += "<car name=\"Car " + std::to_string(i + 1) + "\" weight=\"" + (i % 2 == 0 ? "7" : "3") +
            "\"><body CMx=\"" + (i % 2 == 0 ? "2" : "0.5") + "\"><shape aero=\"" +
            (i % 2 == 0 ? "4" : "0.1") +
            "\" /></body><axle /><wheel kit=\"AWANA\"></wheel></car>\n";
  }
  race += "<report><probe value=\"30\" /></report></race>\n";
  ExpectSameForEveryJobs({}, race, "cars that change places");
}

// Cars of hundreds of records each: every car's section is a piece of its
// own, and a batch of them is written before the next is made.
TEST(Jobs, CarsOfManyRecordsGiveTheSameReport) {
  constexpr int kCars = 24;
  constexpr int kProbes = 300;
  std::string race = "<race step=\"1\" track=\"Catenary\"><track><ramp /><flat /></track>\n";
  for (int i = 0; i < kCars; ++i) {
    race += "<car name=\"Car " + std::to_string(i + 1) + "\" weight=\"" +
            std::to_string(4 + i % 3) + "\"><body><shape /></body><axle />" +
            "<wheel kit=\"AWANA\"></wheel></car>\n";
  }
  race += "<report>";
  for (int p = 1; p <= kProbes; ++p) race += "<probe value=\"" + std::to_string(p) + "\" />";
  race += "</report></race>\n";
  ExpectSameForEveryJobs({}, race, "many records");
}

// A race file of many cars is cut car by car and its cars read on several
// threads: every warning in its place among those of the track and report
// between the cars and those of the cars looked for on the threads, cars
// read in place (a comment or a backslash inside, a car too long to cut),
// and a file that does not load told as one thread tells it.
TEST(Jobs, LargeRaceFilesLoadAsOnOneThread) {
  constexpr int kCars = 1200;
  const auto car = [](int i) {
    const std::string name = "Car " + std::to_string(i + 1);
    switch (i % 6) {
      case 1:  // an unknown attribute and a number that is not one
        return "<car nmae=\"" + name + "\" weight=\"4,9\"><body><shape /></body></car>\n";
      case 2:  // single quotes, and a car over lines ending in CR LF
        return "<car name=\"" + name + "\">\r\n<body CMx='2'>\r\n</body></car>\r\n";
      case 5:  // its centre of mass ahead of the front axle
        return "<car name=\"" + name + "\"><body CMx=\"9\"></body></car>\n";
      case 3:  // read in place: a comment inside
        return "<car name=\"" + name + "\"><!-- spare --><axle friction=\"x\" /></car>\n";
      case 4:  // read in place: a backslash inside
        return "<car name=\"" + name + "\\\\\"><wheel kit=\"AWANA\"></wheel></car>\n";
      default:
        return "<car name=\"" + name + "\" weight=\"" + std::to_string(4 + i % 3) +
               "\"><body><shape /></body><axle /><wheel kit=\"AWANA\"></wheel></car>\n";
    }
  };
  const auto raceText = [&](int broken, const std::string& brokenCar) {
    std::string text = "<race step=\"2\" track=\"Catenary\">\n<track><ramp /><flat /></track>\n";
    for (int i = 0; i < kCars; ++i) {
      if (i % 200 == 0) text += "<!-- heat " + std::to_string(i / 200 + 1) + " -->\n";
      if (i == 650) text += "<report><probe value=\"4,9\" /><probe value=\"100\" /></report>\n";
      if (i == 700) text += "</car>\n";  // a car of the defaults
      text += i == broken ? brokenCar : car(i);
    }
    return text + "</race>\n";
  };
  struct Case {
    const char* what;
    std::string race;
    bool loads;
  };
  const std::string longText(70 * 1024, 'x');
  const std::vector<Case> cases = {
      {"a file that loads", raceText(-1, ""), true},
      {"a car that does not load", raceText(820, "<car><body><shape /></car>\n"), false},
      {"a car too long to cut", raceText(600, "<car name=\"Long\">" + longText + "</car>\n"), true},
      {"a file that ends inside a car", raceText(-1, "").substr(0, raceText(-1, "").size() - 40),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RaceFile race(c.race);
    const std::string file = race.Path();
    const Outcome alone = in_memory::RunOnFile(file, {"--jobs", "1"});
    EXPECT_EQ(alone.status == 0, c.loads) << alone.err;
    EXPECT_NE(alone.err.find(file + ":"), std::string::npos);  // warnings or the error
    for (const char* jobs : {"2", "3", "16"}) {
      const Outcome together = in_memory::RunOnFile(file, {"--jobs", jobs});
      EXPECT_EQ(together.status, alone.status) << jobs;
      EXPECT_EQ(together.err, alone.err) << jobs;
      EXPECT_EQ(together.out, alone.out) << jobs;
    }
  }
}
