#include "report/report_writer.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <vector>

#include "tests/support/fixtures.h"

TEST(FeetInches, FeetInThreeColumnsThenInches) {
  struct Case {
    double inches;
    const char* text;
  } cases[] = {
      {30.5, "  2  6.500"},
      {0, "  0  0.000"},
      {11.9996, "  0 12.000"},  // rounds in the inches, the foot count stays
      {-13, " -1 -1.000"},
      {-5, "  0 -5.000"},
      {360, " 30  0.000"},
      {1e6, "83333  4.000"},  // beyond a 16-bit foot count, no wrap-around
      {12 * 40000.0 + 1, "40000  1.000"},
  };
  for (const Case& c : cases) {
    std::string text;
    AppendFeetInches(text, c.inches);
    EXPECT_EQ(text, c.text) << c.inches;
  }
}

namespace {

Probe At(double position) { return {position, kPositionProbe}; }
Probe AtTime(double time) { return {time, kTimeProbe}; }

// Races the cars read from `cars` on the default catenary track at step 1
// with the probes and the finish, and returns the report.
std::string ReportOf(const std::string& cars, const std::vector<Probe>& probes) {
  const auto track = fixtures::PreparedTrack(fixtures::TrackKind::kCatenary);
  LaneList lanes;
  TextReader reader(cars);
  for (;;) {
    auto lane = std::make_unique<LaneRun>(track.get());
    if (!lane->LoadCar(*reader)) break;
    lanes.Add(std::move(lane));
  }
  ProbeList list;
  for (const Probe& p : probes) list.Add(p);
  for (std::size_t i = 1; i <= lanes.Count(); ++i) {
    lanes.SetStep(i, 1);
    EXPECT_TRUE(lanes.SetOnTrack(i) && lanes.Trace(i)) << "lane " << i;
    lanes.RunLane(*track, i, list);
  }
  list.Add(At(track->TrackLength()));
  std::ostringstream out;
  WriteRaceReport(out, "Race Report", *track, lanes, list, "test.xml");
  return out.str();
}

// The standings lines of the block headed by probe value `header`.
std::vector<std::string> Block(const std::string& report, const std::string& header) {
  std::vector<std::string> lines;
  std::istringstream in(report);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.find(" Summary ---") != std::string::npos) {
      inside = line.find("Probe " + header + " Summary") != std::string::npos;
      continue;
    }
    if (line.rfind("=====", 0) == 0) inside = false;
    if (inside) lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Headers(const std::string& report) {
  std::vector<std::string> headers;
  std::istringstream in(report);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find(" Summary ---") != std::string::npos) headers.push_back(line);
  }
  return headers;
}

const char* const kCars =
    "<car name=\"Fast\"><axle friction=\"0.1\" /><wheel kit=\"AWANA\"></wheel></car>"
    "<car name=\"Stuck\"><axle friction=\"400\" /><wheel kit=\"AWANA\"></wheel></car>"
    "<car name=\"Slow\"><axle friction=\"0.5\" /><wheel kit=\"AWANA\"></wheel></car>";

}  // namespace

TEST(RaceStandings, ACarThatDidNotReachTheProbeRanksLastAndNeverLeads) {
  std::string report = ReportOf(kCars, {At(50)});
  for (const char* header : {" 50.00", "360.00"}) {
    std::vector<std::string> block = Block(report, header);
    ASSERT_EQ(block.size(), 3u) << header;
    EXPECT_EQ(block[0].substr(0, 26), std::string(22, ' ') + "Fast");
    EXPECT_NE(block[0].find("    0.000     "), std::string::npos)
        << block[0];  // the leader's split
    EXPECT_EQ(block[1].substr(0, 26), std::string(22, ' ') + "Slow");
    EXPECT_EQ(block[2], std::string(21, ' ') + "Stuck" +
                            " 0.000   Infinite        0.00     0.00     2      3");
  }
}

TEST(RaceStandings, BlocksFollowTheProbesThatWereRecorded) {
  // A time probe and a probe beyond the finish get no record, so no block;
  // every header shows the probe its records answer.
  std::string report = ReportOf(fixtures::kDefaultCar, {At(30), AtTime(2), At(200), At(500)});
  std::vector<std::string> headers = Headers(report);
  ASSERT_EQ(headers.size(), 3u);
  EXPECT_NE(headers[0].find("Probe  30.00 Summary"), std::string::npos);
  EXPECT_NE(headers[1].find("Probe 200.00 Summary"), std::string::npos);
  EXPECT_NE(headers[2].find("Probe 360.00 Summary"), std::string::npos);
}

TEST(RaceStandings, EveryBlockShowsTheRecordOfItsOwnProbe) {
  // Probes out of track order with a time probe among them: block k of the
  // standings and result k of each car must answer the same probe.
  std::string report = ReportOf(
      "<car name=\"A\"><wheel kit=\"AWANA\"></wheel></car>"
      "<car name=\"B\"><axle friction=\"0.6\" /><wheel kit=\"AWANA\"></wheel></car>",
      {At(300), At(200), AtTime(2), At(250)});
  std::vector<std::string> headers = Headers(report);
  ASSERT_EQ(headers.size(), 4u);
  const char* const values[] = {"300.00", "200.00", "250.00", "360.00"};
  // Each car's "Time:" lines, in the order of its results.
  std::vector<double> times[2];
  std::istringstream in(report);
  std::string line;
  int car = -1;
  while (std::getline(in, line)) {
    if (line.find("==== Car ") != std::string::npos) ++car;
    if (car >= 0 && car < 2 && line.rfind("Time:", 0) == 0) {
      times[car].push_back(std::stod(line.substr(5, 8)));
    }
  }
  ASSERT_EQ(times[0].size(), 4u);
  ASSERT_EQ(times[1].size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    std::vector<std::string> block = Block(report, values[k]);
    ASSERT_EQ(block.size(), 2u) << values[k];
    for (const std::string& standing : block) {
      const int lane = std::stoi(standing.substr(66, 6));
      EXPECT_NEAR(std::stod(standing.substr(26, 6)), times[lane - 1][k], 0.0006)
          << values[k] << ": " << standing;
    }
  }
}

TEST(RaceReportText, NoNumberReadsAsNaNOrInfinity) {
  std::string report = ReportOf(kCars, {At(0), At(100)});
  for (const char* bad : {"nan", "inf", "NaN", "INF"}) {
    EXPECT_EQ(report.find(bad), std::string::npos) << bad;
  }
}

TEST(ResultText, ARecordWithoutEnergyShowsZeroSharesAndInfiniteLines) {
  ProbeResult r;
  r.forces.radius = 1000000;
  r.coastingTime = 1000000;
  r.coastingDistance = 1000000;
  std::string text;
  AppendResult(text, r);
  EXPECT_NE(
      text.find("Coasting  Time: Infinite  Distance: Infinite   Terminal Velocity :   0.000\n"),
      std::string::npos);
  EXPECT_NE(text.find("       Infinite\n"), std::string::npos);
  EXPECT_NE(text.find("Total Energy :    0.000\n"), std::string::npos);
  EXPECT_NE(text.find("\n100 =    0.00   +  0.00  +  0.00 +  0.00+  0.00+ 0.00 +  0.00+ 0.00\n"),
            std::string::npos)
      << text;
}
