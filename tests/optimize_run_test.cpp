// The search for the fastest legal car through the real program: the
// usage errors and bad rules, which write nothing, the race file of the
// best car, which races to the printed time, and the same answer on any
// number of threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratch.h"

namespace {

using scratch::Outcome;
using scratch::ReadFile;
using scratch::Scratch;
using scratch::WriteFile;

const std::string kRace =
    "<race><track><ramp /></track>"
    "<car name=\"Blue\" weight=\"4.5\"><body CMx=\"2\"></body><wheel kit=\"AWANA\"></wheel></car>"
    "<car name=\"Red\" weight=\"4\"><wheel kit=\"BSA\"></wheel></car></race>\n";

const std::string kRules =
    "<!-- a club's rules -->\n<weight most=\"5\" />\n<front-share least=\"0.25\" />\n";

const char* const kOldBest = "<!-- an old file, to be left as it was -->\n";

struct SearchFolder {
  Scratch scratch;
  explicit SearchFolder(const std::string& rules = kRules) {
    WriteFile(scratch / "race.xml", kRace);
    WriteFile(scratch / "club.xml", rules);
    WriteFile(scratch / "best.xml", kOldBest);
  }
};

TEST(OptimizeRun, ErrorsSayWhyExitTwoAndWriteNothing) {
  struct Case {
    const char* rules;
    const char* arguments;
    const char* error;
  };
  const Case cases[] = {
      {"<weight most=\"5\" />\n<wieght most=\"5\" />", "--optimize weight --rules club.xml",
       "race: club.xml:2:1: unknown rule \"wieght\"; did you mean \"weight\"?\n"},
      {"<wheelbase least=\"5\" most=\"4\" />", "--optimize weight=3:6 --rules club.xml",
       "race: club.xml:1:1: no car keeps the rule \"wheelbase\": least 5 is above most 4\n"},
      // Neither car is 6 in long, and the search does not move the length.
      {"<length most=\"6\" />", "--optimize weight=3:6 --rules club.xml",
       "race: race.xml: no car within the ranges keeps every rule and finishes: Blue (the "
       "file's car breaks: length at most 6 in); nothing was written\n"},
      {"<weight most=\"3\" />", "--optimize weight=4:6 --rules club.xml",
       "race: --optimize weight: the rules allow no value in the range (car Blue)\n"},
      {"", "--optimize shape.aero",
       "race: --optimize shape.aero needs a range, FROM:TO: the rules set none for it (car "
       "Blue)\n"},
      {"", "--optimize weight=6:5",
       "race: --optimize weight: the range is FROM:TO, two numbers, the first the smaller, not "
       "\"6:5\"; see race --help\n"},
      {"", "--optimize wieght=3:5",
       "race: --optimize: \"wieght\" is no attribute of a car (did you mean \"weight\"?); see "
       "race --help\n"},
      {"", "--optimize geo.radius=0.5:2 --optimize front.geo.radius=0.5:2",
       "race: --optimize front.geo.radius changes what --optimize geo.radius changes; see race "
       "--help\n"},
      {"", "--rules club.xml",
       "race: --rules sets the rules of --optimize, a study or the designer, none of which is "
       "given"},
      {"<weight most=\"5\" />", "--optimize weight --rules club.xml --csv ./club.xml",
       "race: --csv ./club.xml is the rules file; give another file name\n"},
      {"", "--optimize weight=3:5 --vary weight=3:5:1",
       "race: --optimize is a run of its own; give it without --vary"},
  };
  for (const Case& c : cases) {
    SearchFolder s(c.rules);
    const std::vector<std::string> before = s.scratch.Names();
    const Outcome o =
        s.scratch.Run(std::string("$RACE ") + c.arguments + " --write-race best.xml race.xml");
    EXPECT_EQ(o.status, 2) << c.arguments;
    EXPECT_EQ(o.err.substr(0, std::string(c.error).size()), c.error) << c.arguments;
    EXPECT_EQ(o.out, "") << c.arguments;
    EXPECT_EQ(s.scratch.Names(), before) << c.arguments;
    EXPECT_EQ(ReadFile(s.scratch / "best.xml"), kOldBest) << c.arguments;
  }
}

// The best car's time as the table prints it.
std::string PrintedBestTime(const std::string& table) {
  std::istringstream lines(table);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.starts_with("Time (s)")) return line.substr(line.find_last_of(' ') + 1);
  }
  return {};
}

// The finish time of the first car in a race's CSV.
double CsvFinishTime(const std::string& csv) {
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);
  std::vector<std::string> header;
  std::stringstream names(line);
  for (std::string name; std::getline(names, name, ',');) header.push_back(name);
  const auto column =
      static_cast<std::size_t>(std::find(header.begin(), header.end(), "time_s") - header.begin());
  while (std::getline(lines, line)) {
    if (line.find(",finish,") == std::string::npos) continue;
    std::stringstream fields(line);
    std::string field;
    for (std::size_t i = 0; i <= column; ++i) std::getline(fields, field, ',');
    return std::stod(field);
  }
  return 0;
}

TEST(OptimizeRun, TheBestCarsFileRacesToThePrintedTime) {
  SearchFolder s;
  const Outcome o = s.scratch.Run(
      "$RACE --optimize weight --optimize body.CMx --rules club.xml --car Blue "
      "--write-race best.xml --csv path.csv race.xml");
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string printed = PrintedBestTime(o.out);
  // The best car is the fastest legal car of the search's path.
  std::istringstream path(ReadFile(s.scratch / "path.csv"));
  std::string row;
  std::getline(path, row);
  EXPECT_EQ(row, "car,search,step,weight_oz,body.CMx_in,time_s,legal\r");
  double fastestLegal = 1e9;
  while (std::getline(path, row)) {
    if (!row.ends_with(",yes\r")) continue;
    const std::size_t end = row.rfind(',');
    const std::size_t begin = row.rfind(',', end - 1) + 1;
    fastestLegal = std::min(fastestLegal, std::stod(row.substr(begin, end - begin)));
  }
  char fastest[32];
  std::snprintf(fastest, sizeof fastest, "%.4f", fastestLegal);
  EXPECT_EQ(printed, fastest);
  ASSERT_FALSE(printed.empty()) << o.out;
  const Outcome raced = s.scratch.Run("$RACE --csv best.csv best.xml");
  ASSERT_EQ(raced.status, 0) << raced.err;
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", CsvFinishTime(ReadFile(s.scratch / "best.csv")));
  EXPECT_EQ(printed, text);
  // The rules the example sets bind: the weight at its most, the centre of
  // mass as far back as the front share allows.
  EXPECT_NE(o.out.find("weight at most 5 oz: 1 oz more allowed: -"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("front share at least 0.25: "), std::string::npos) << o.out;
  // The file gives no weight without ballast: no ballast is worked out.
  EXPECT_EQ(o.out.find("Ballast"), std::string::npos) << o.out;
}

TEST(OptimizeRun, TheBallastComesWithTheBestCarAndIsWrittenWithIt) {
  // Blue without its ballast: 3 oz. The best car weighs 5 oz with its
  // centre of mass where the front share allows, 0.25 of the wheelbase.
  SearchFolder s;
  std::string race = kRace;
  race.replace(race.find("weight=\"4.5\""), 12, "weight=\"4.5\" unballasted=\"3\"");
  WriteFile(s.scratch / "race.xml", race);
  const Outcome o = s.scratch.Run(
      "$RACE --optimize weight --optimize body.CMx --rules club.xml --car Blue "
      "--write-race best.xml race.xml");
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string head =
      "Ballast for the car without it (3.00 oz, its centre of mass taken at the file's CMx):\n"
      "  2.00 oz, centred ";
  const std::size_t at = o.out.find(head);
  ASSERT_NE(at, std::string::npos) << o.out;
  // (3 oz * 2 in + 2 oz * x) / 5 oz = 0.25 * 3.8 in gives x = -0.625 in:
  // behind the rear axle, 1.5 + 3.8 + 0.625 in behind the nose.
  std::istringstream figures(o.out.substr(at + head.size()));
  double behindAxle = 0;
  std::string in, behind, the, rear, axle;
  double behindNose = 0;
  figures >> behindAxle >> in >> behind >> the >> rear >> axle >> behindNose;
  EXPECT_EQ(behind + " " + the + " " + rear + " " + axle, "behind the rear axle,");
  EXPECT_NEAR(behindAxle, 0.625, 0.01);
  EXPECT_NEAR(behindNose, 5.925, 0.01);
  EXPECT_NE(ReadFile(s.scratch / "best.xml").find("unballasted=\"3\""), std::string::npos);
}

// How often `part` stands in `text`.
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(OptimizeRun, ThePageShowsThePathTheSweepsAndTheTable) {
  SearchFolder s;
  const Outcome o = s.scratch.Run(
      "$RACE --optimize weight --optimize body.CMx --rules club.xml --car Blue "
      "--html search.html race.xml");
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string page = ReadFile(s.scratch / "search.html");
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>"));
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("src="), std::string::npos) << "nothing fetched";
  EXPECT_EQ(page.find("<link"), std::string::npos) << "nothing fetched";
  // One chart of the path, one for each attribute, each ringing the best car.
  const std::size_t path = page.find("id=\"search-1-path\"");
  const std::size_t weight = page.find("id=\"search-1-sweep-1\"");
  const std::size_t centre = page.find("id=\"search-1-sweep-2\"");
  ASSERT_NE(path, std::string::npos);
  ASSERT_NE(weight, std::string::npos);
  ASSERT_NE(centre, std::string::npos);
  EXPECT_EQ(Count(page, "class=\"best\""), 3u);
  // A point for every car the table says was raced (all of them finish).
  const std::size_t raced = o.out.find(" cars raced.");
  ASSERT_NE(raced, std::string::npos);
  const std::size_t begin = o.out.rfind(' ', raced - 1) + 1;
  const std::size_t cars = std::stoul(o.out.substr(begin, raced - begin));
  const std::string pathChart = page.substr(path, weight - path);
  EXPECT_EQ(Count(pathChart, "class=\"legal\"") + Count(pathChart, "class=\"illegal\""), cars);
  EXPECT_EQ(Count(page.substr(weight, centre - weight), "class=\"legal\"") +
                Count(page.substr(weight, centre - weight), "class=\"illegal\""),
            21u);
  EXPECT_NE(page.find("<td>weight (oz)</td><td>4.5</td><td>5.0000</td>"), std::string::npos);
}

TEST(OptimizeRun, TheSameAnswerOnOneThreadAndOnEight) {
  SearchFolder s;
  const std::string search =
      "$RACE --optimize weight --optimize body.CMx --optimize axle.friction=0.1:0.4 "
      "--rules club.xml ";
  const Outcome one = s.scratch.Run(search + "--jobs 1 --write-race one.xml race.xml");
  const Outcome eight = s.scratch.Run(search + "--jobs 8 --write-race eight.xml race.xml");
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.out, eight.out);
  EXPECT_EQ(ReadFile(s.scratch / "one.xml"), ReadFile(s.scratch / "eight.xml"));
}

TEST(OptimizeRun, AStudyMarksTheVariantsThatBreakARule) {
  SearchFolder s;
  const Outcome o =
      s.scratch.Run("$RACE --vary weight=4.5:5.5:0.5 --rules club.xml --car Blue race.xml");
  ASSERT_EQ(o.status, 0) << o.err;
  std::istringstream lines(o.out);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("Blue ")) rows.push_back(line);
  }
  ASSERT_EQ(rows.size(), 4u) << o.out;
  // The file's car, 4.5 and 5 oz keep the rules; 5.5 oz does not.
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
    EXPECT_EQ(rows[i].find("breaks the rule"), std::string::npos) << rows[i];
  }
  EXPECT_TRUE(rows.back().ends_with("breaks the rule weight at most 5 oz")) << rows.back();
}

TEST(OptimizeRun, TheSensitivityLeavesOutTheChangesTheRulesForbid) {
  // Blue weighs 4.5 oz: a tenth more is allowed under 5 oz, not under 4.5.
  struct Case {
    const char* rules;
    bool allowed;
  };
  for (const Case c :
       {Case{"<weight most=\"5\" />", true}, Case{"<weight most=\"4.5\" />", false}}) {
    SearchFolder s(c.rules);
    const Outcome o = s.scratch.Run("$RACE --sensitivity --rules club.xml --car Blue race.xml");
    ASSERT_EQ(o.status, 0) << o.err;
    std::istringstream lines(o.out);
    std::string weight;
    std::string last;
    for (std::string line; std::getline(lines, line);) {
      if (line.find("weight +0.1 oz") != std::string::npos) weight = line;
      if (!line.empty()) last = line;
    }
    const bool forbidden =
        weight.ends_with("not allowed by the rules: weight at most 4.5 oz") && weight == last;
    EXPECT_EQ(forbidden, !c.allowed) << o.out;
    // A ranked change has its place before it.
    EXPECT_EQ(weight.find('.') < weight.find("weight"), c.allowed) << weight;
  }
}

}  // namespace
