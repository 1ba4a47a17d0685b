#include "report/report_writer.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "output/output_file.h"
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

using fixtures::At;
using fixtures::AtTime;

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
    EXPECT_EQ(lanes.RunLane(*track, i, list), CarRunEnd::kRan) << "lane " << i;
  }
  list.Add(At(track->TrackLength()));
  std::ostringstream out;
  WriteRaceReport(out, "Race Report", *track, lanes, list, "test.xml");
  return out.str();
}

// The standings lines of the block headed by probe value `header`.
std::vector<std::string> Block(const std::string& report, const std::string& header) {
  std::vector<std::string> lines;
  bool inside = false;
  for (const std::string& line : fixtures::Lines(report)) {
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
  for (const std::string& line : fixtures::Lines(report)) {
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
  int car = -1;
  for (const std::string& line : fixtures::Lines(report)) {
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

namespace {

// The numbers of a standings line after the name: time, split distance (or
// none when "Infinite"), speed, acceleration, lane and place.
struct Standing {
  std::string name;
  double time = 0;
  bool infinite = false;
  double split = 0;
  double speed = 0;
  double acceleration = 0;
  int lane = 0;
  int place = 0;
};

Standing ParseStanding(const std::string& line) {
  Standing s;
  const std::size_t start = line.find_first_not_of(' ');
  s.name = line.substr(start, 26 - start);
  std::istringstream in(line.substr(26));
  std::string split;
  in >> s.time >> split;
  s.infinite = split == "Infinite";
  if (!s.infinite) s.split = std::stod(split);
  in >> s.speed >> s.acceleration >> s.lane >> s.place;
  return s;
}

std::vector<Standing> Standings(const std::string& report, const std::string& header) {
  std::vector<Standing> standings;
  for (const std::string& line : Block(report, header)) standings.push_back(ParseStanding(line));
  return standings;
}

}  // namespace

TEST(RaceStandings, TheSplitIsHowFarBehindTheLeaderAtTheCarsOwnSpeed) {
  const std::string report = ReportOf(
      "<car name=\"Quick\"><axle friction=\"0.05\" /><wheel kit=\"AWANA\"></wheel></car>"
      "<car name=\"Slow\"><axle friction=\"0.8\" /><wheel kit=\"AWANA\"></wheel></car>",
      {At(300)});
  for (const char* header : {"300.00", "360.00"}) {
    SCOPED_TRACE(header);
    const std::vector<Standing> block = Standings(report, header);
    ASSERT_EQ(block.size(), 2u);
    const Standing& leader = block[0];
    const Standing& behind = block[1];
    EXPECT_EQ(leader.name, "Quick");
    EXPECT_EQ(leader.split, 0);
    // The speeds differ enough that the leader's speed would give another
    // split; the printed numbers are rounded to 0.0005 s and 0.005 in/s.
    ASSERT_GT(leader.speed - behind.speed, 10);
    const double gap = behind.time - leader.time;
    ASSERT_GT(gap, 0.05);
    EXPECT_NEAR(behind.split, gap * behind.speed, 0.001 * behind.speed + 0.005 * gap);
  }
}

TEST(RaceStandings, EqualTimesKeepTheOrderOfTheProbeBefore) {
  // Twin cars tie everywhere: the lower lane stays ahead.
  const std::string twins = ReportOf(
      "<car name=\"Left\"><wheel kit=\"AWANA\"></wheel></car>"
      "<car name=\"Right\"><wheel kit=\"AWANA\"></wheel></car>",
      {At(24), At(200)});
  for (const char* header : {" 24.00", "200.00", "360.00"}) {
    SCOPED_TRACE(header);
    const std::vector<Standing> block = Standings(twins, header);
    ASSERT_EQ(block.size(), 2u);
    EXPECT_EQ(block[0].time, block[1].time);
    EXPECT_EQ(block[0].name, "Left");
    EXPECT_EQ(block[1].name, "Right");
  }
  // Two cars that stop on the flat reach neither the probe at 300 nor the
  // finish: they keep the order in which they passed 24, the one of lane 2
  // ahead.
  const std::string stopped = ReportOf(
      "<car name=\"Stiffer\"><axle friction=\"3.5\" /><wheel kit=\"AWANA\"></wheel></car>"
      "<car name=\"Stiff\"><axle friction=\"3\" /><wheel kit=\"AWANA\"></wheel></car>",
      {At(24), At(300)});
  for (const char* header : {" 24.00", "300.00", "360.00"}) {
    SCOPED_TRACE(header);
    const std::vector<Standing> block = Standings(stopped, header);
    ASSERT_EQ(block.size(), 2u);
    EXPECT_EQ(block[0].name, "Stiff");
    EXPECT_EQ(block[0].lane, 2);
    EXPECT_EQ(block[1].name, "Stiffer");
  }
  for (const Standing& s : Standings(stopped, "300.00")) EXPECT_TRUE(s.infinite) << s.name;
}

TEST(RaceStandings, ACarAtRestThatIsDrivenStillHasASplit) {
  // At the start line every car stands, but the ramp drives it: only a car
  // that neither moves nor is driven is "Infinite".
  const std::vector<Standing> block = Standings(ReportOf(kCars, {At(0)}), "  0.00");
  ASSERT_EQ(block.size(), 3u);
  for (const Standing& s : block) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(s.speed, 0);
    EXPECT_EQ(s.infinite, s.name == "Stuck");
    if (!s.infinite) {
      EXPECT_EQ(s.split, 0);
      EXPECT_GT(s.acceleration, 0);
    }
  }
}

TEST(ResultText, EveryFieldInItsPlace) {
  // Every field of the record differs, so that each must appear in its own
  // place; the energies add up to 200, whose shares are round.
  ProbeResult r;
  r.position = 100.25;
  r.cmX = 93.5;
  r.cmHeight = 5.8634;
  r.forces.slope = -0.2384;
  r.time = 1.23456;
  r.speed = 187.654;
  r.acceleration = 45.67891;
  r.coastingTime = 3.5;
  r.coastingDistance = 400.5;
  r.terminalVelocity = 250.125;
  r.forces.force = 1.5;
  r.aeroDrag = 0.0612;
  r.forces.normalFront = 2.101;
  r.forces.normalRear = 2.602;
  r.forces.axleFrictionFront = 0.103;
  r.forces.axleFrictionRear = 0.154;
  r.forces.treadDragFront = 0.025;
  r.forces.treadDragRear = 0.031;
  r.forces.gravityFront = 1.801;
  r.forces.gravityRear = 2.402;
  r.forces.centrifugalFront = 0.301;
  r.forces.centrifugalRear = 0.402;
  r.forces.radius = 201.36;
  r.forces.axleForceFrontV = -1.234;
  r.forces.axleForceFrontH = 0.567;
  r.forces.axleForceRearV = -2.345;
  r.forces.axleForceRearH = 0.678;
  r.energy.potential = 50;
  r.energy.kinetic = 60;
  r.energy.wheel = 10;
  r.energy.aero = 20;
  r.energy.axleFront = 30;
  r.energy.axleRear = 16;
  r.energy.treadFront = 8;
  r.energy.treadRear = 6;
  std::string text;
  AppendResult(text, r);
  EXPECT_EQ(text,
            "Pos:   8  4.250  Base:  7  9.500  Height:  5.863  Tilt:-0.2384\n"
            "Time:  1.2346  Speed: 187.654  Accel:   45.6789\n"
            "Coasting  Time:  3.5000  Distance:  33  4.500   Terminal Velocity : 250.125\n"
            "Force along track :  1.500  Aerodynamic resistance :  0.061\n"
            "Normal Axle Force(f & r)    Drag(f & r)      Tread Drag(f & r)\n"
            "     2.101     2.602      0.103     0.154      0.025     0.031\n"
            "   Gravity(f & r)    Centrifugal(f & r)      Curvature\n"
            "   1.801     2.402      0.301     0.402         201.36\n"
            "Axle Force Vector Front and Rear\n"
            "H:  -1.234  X:   0.567   H:  -2.345  X:   0.678\n"
            "Total Energy :  200.000\n"
            "100 = Potential + Linear + Wheel + Aero + Axle(f & r) + Tread(f & r)\n"
            "100 =   25.00   + 30.00  +  5.00 + 10.00+ 15.00+ 8.00 +  4.00+ 3.00\n");
}

TEST(EnergyParts, EveryPartOfTheBalanceIsShownOnceAndAddsToTheTotal) {
  // A part of the balance left out of the table would go missing from the
  // report, both CSV files and the page.
  static_assert(sizeof(EnergyBalance) == kEnergyParts.size() * sizeof(double));
  // Each part a power of two, so that a part counted twice or not at all
  // shows in the total, exactly.
  EnergyBalance energy;
  double value = 1;
  for (const EnergyPart& part : kEnergyParts) {
    energy.*part.amount = value;
    value *= 2;
  }
  for (const EnergyShares shares :
       {EnergyShares::kStandard, EnergyShares::kWithCorner, EnergyShares{.rub = true},
        EnergyShares{.corner = true, .rub = true}}) {
    double sum = 0;
    for (const EnergyPart& part : EnergyPartsShown(shares)) sum += energy.*part.amount;
    EXPECT_EQ(TotalEnergy(energy, shares), sum);
    EXPECT_EQ(Shows(shares, &EnergyBalance::corner), shares.corner);
    EXPECT_EQ(Shows(shares, &EnergyBalance::rubFront), shares.rub);
    EXPECT_EQ(Shows(shares, &EnergyBalance::rubRear), shares.rub);
  }
  EXPECT_EQ(TotalEnergy(energy, EnergyShares{.corner = true, .rub = true}), value - 1);
}

TEST(ResultText, InfiniteOnlyAtTheStandInForInfinity) {
  struct Case {
    const char* what;
    double radius;
    double coastingTime;
    double coastingDistance;
    const char* curvature;  // the end of the gravity line
    const char* coasting;   // the start of the coasting line
  };
  const Case cases[] = {
      {"straight, rolling on", 1000000, 1000000, 1000000, "       Infinite\n",
       "Coasting  Time: Infinite  Distance: Infinite   "},
      {"just short of straight", 999999.5, 1000000, 1000000, "      999999.50\n",
       "Coasting  Time: Infinite  Distance: Infinite   "},
      {"a crest", -150.5, 2.25, 1000000, "        -150.50\n",
       "Coasting  Time:  2.2500  Distance: 83333  4.000   "},
      {"a sag", 80, 4, 30.5, "          80.00\n",
       "Coasting  Time:  4.0000  Distance:   2  6.500   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProbeResult r;
    r.forces.radius = c.radius;
    r.coastingTime = c.coastingTime;
    r.coastingDistance = c.coastingDistance;
    std::string text;
    AppendResult(text, r);
    EXPECT_NE(text.find("     0.000      0.000     0.000" + std::string(c.curvature)),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(std::string("\n") + c.coasting + "Terminal Velocity :"), std::string::npos)
        << text;
  }
}

namespace {

// An output that keeps the size of each block it is handed.
class BlockSizes : public Output {
 public:
  bool Write(std::string_view text) override {
    sizes.push_back(text.size());
    all.append(text);
    return true;
  }
  bool Commit() override { return true; }
  const std::string& Error() const override { return error_; }
  std::vector<std::size_t> sizes;
  std::string all;

 private:
  std::string error_;
};

}  // namespace

TEST(OutputStreamBuf, NeverGrowsItsBlockWhileWriting) {
  // Pieces too small to go out on their own, that cross the buffer's block
  // of 64 KiB: the block goes out first, rather than being enlarged for
  // them (an allocation that could fail in the middle of the stream).
  constexpr std::size_t kBlockBytes = 64 * 1024;
  BlockSizes output;
  std::string expected;
  {
    OutputStreamBuf buffer(output);
    std::ostream stream(&buffer);
    for (std::size_t i = 0; i < 40; ++i) {
      const std::string piece(10000 + i, static_cast<char>('a' + i % 26));
      stream << piece << 'x';
      expected += piece + 'x';
    }
  }
  EXPECT_EQ(output.all, expected);
  for (const std::size_t size : output.sizes) EXPECT_LE(size, kBlockBytes);
}
