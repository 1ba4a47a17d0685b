#include "report/report_writer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

#include "app/text.h"
#include "car/car.h"

namespace {

// A radius or coasting value that stands for infinity in the records.
constexpr double kInfinity = 1000000;

// One lane's place in the standings of one probe.
struct StandingsEntry {
  const LaneNode* node = nullptr;
  std::size_t lane = 0;  // from 1
  double time = 0;       // s
  double speed = 0;      // in/s
  double acceleration = 0;  // in/s^2
  bool reached = false;  // the lane has a record for the probe with the car moving or pushing
};

const ProbeResult* RecordFor(const LaneNode& node, std::size_t probe) {
  for (std::size_t k = 1; k <= node.resultCount && k < node.results.size(); ++k) {
    if (node.results[k].probe == probe) return &node.results[k];
  }
  return nullptr;
}

bool AnyLaneRecorded(const LaneList& lanes, std::size_t probe) {
  for (std::size_t i = 1; i <= lanes.Count(); ++i) {
    if (RecordFor(*lanes.NodeAt(i), probe)) return true;
  }
  return false;
}

std::vector<StandingsEntry> BuildStandings(const LaneList& lanes) {
  std::vector<StandingsEntry> entries;
  entries.reserve(lanes.Count());
  for (std::size_t i = 1; i <= lanes.Count(); ++i) entries.push_back({lanes.NodeAt(i), i});
  return entries;
}

void LoadStandings(std::vector<StandingsEntry>& entries, std::size_t probe) {
  for (StandingsEntry& e : entries) {
    const ProbeResult* r = RecordFor(*e.node, probe);
    e.time = r ? r->time : 0;
    e.speed = r ? r->speed : 0;
    e.acceleration = r ? r->acceleration : 0;
    e.reached = r && !(r->speed == 0 && r->acceleration == 0);
  }
}

// Ascending time; a car that did not reach the probe ranks after every car
// that did. Equal keys keep the previous probe's order.
void SortStandings(std::vector<StandingsEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const StandingsEntry& a, const StandingsEntry& b) {
                     if (a.reached != b.reached) return a.reached;
                     return a.reached && a.time < b.time;
                   });
}

void PrintStandings(std::ostream& out, const std::vector<StandingsEntry>& entries,
                    double probeValue) {
  std::string line = "---------------------------- Probe ";
  AppendFixed(line, probeValue, 6, 2);
  line += " Summary ----------------------------\n";
  double leaderTime = !entries.empty() && entries.front().reached ? entries.front().time : 0;
  std::size_t place = 0;
  for (const StandingsEntry& e : entries) {
    AppendRightAligned(line, e.node->run->GetCar()->Name(), 26);
    AppendFixed(line, e.time, 6, 3);
    if (!e.reached) {
      line += "   Infinite";
    } else {
      line += "    ";
      AppendFixed(line, (e.time - leaderTime) * e.speed, 7, 3);
    }
    line += "     ";
    AppendFixed(line, e.speed, 7, 2);
    line += "  ";
    AppendFixed(line, e.acceleration, 7, 2);
    line += "    ";
    AppendInt(line, static_cast<long long>(e.lane), 2);
    line += "     ";
    AppendInt(line, static_cast<long long>(++place), 2);
    line += '\n';
  }
  out << line;
}

void PrintLaneResults(std::ostream& out, const LaneNode& node) {
  static const char* const kLabels[] = {"Distance", "Time", "Speed", "Accel"};
  for (std::size_t k = 1; k <= node.resultCount && k < node.results.size(); ++k) {
    const ProbeResult& r = node.results[k];
    int trigger = r.trigger >= 0 && r.trigger <= 3 ? r.trigger : 0;
    std::string line = "---------------------";
    line += kLabels[trigger];
    line += " Probe ";
    line += IntToStr(static_cast<long long>(k));
    line += " Results ----------------------\n";
    out << line;
    PrintResult(out, r);
  }
}

void AppendShare(std::string& line, double part, double total) {
  // A car without any energy (no height, no speed) has no shares to show.
  double share = total != 0 && std::isfinite(total) ? part / total * 100 : 0;
  AppendFixed(line, share, 5, 2);
}

}  // namespace

std::string FeetInches(double inches) {
  // Foot counts beyond what a long long holds cannot occur on a real track;
  // clamping keeps the conversion defined for any input.
  constexpr double kMaxFeet = 1e15;
  double feet = std::trunc(inches / 12);
  if (!(std::fabs(feet) <= kMaxFeet)) feet = std::isnan(feet) ? 0 : std::copysign(kMaxFeet, feet);
  std::string text;
  AppendInt(text, static_cast<long long>(feet), 3);
  AppendFixed(text, inches - 12 * feet, 7, 3);
  return text;
}

void PrintResult(std::ostream& out, const ProbeResult& r) {
  std::string s;
  s += "Pos: " + FeetInches(r.position) + "  Base:" + FeetInches(r.cmX) + "  Height:";
  AppendFixed(s, r.cmHeight, 7, 3);
  s += "  Tilt:";
  AppendFixed(s, r.slope, 7, 4);
  s += "\nTime:";
  AppendFixed(s, r.time, 8, 4);
  s += "  Speed:";
  AppendFixed(s, r.speed, 8, 3);
  s += "  Accel:";
  AppendFixed(s, r.acceleration, 10, 4);
  s += '\n';
  if (r.coastingTime == kInfinity) {
    s += "Coasting  Time: Infinite  Distance: Infinite";
  } else {
    s += "Coasting  Time:";
    AppendFixed(s, r.coastingTime, 8, 4);
    s += "  Distance: " + FeetInches(r.coastingDistance);
  }
  s += "   Terminal Velocity :";
  AppendFixed(s, r.terminalVelocity, 8, 3);
  s += "\nForce along track :";
  AppendFixed(s, r.force, 7, 3);
  s += "  Aerodynamic resistance :";
  AppendFixed(s, r.aeroDrag, 7, 3);
  s += "\nNormal Axle Force(f & r)    Drag(f & r)      Tread Drag(f & r)\n  ";
  AppendFixed(s, r.normalFront, 8, 3);
  s += "  ";
  AppendFixed(s, r.normalRear, 8, 3);
  s += "   ";
  AppendFixed(s, r.axleFrictionFront, 8, 3);
  s += "  ";
  AppendFixed(s, r.axleFrictionRear, 8, 3);
  s += "   ";
  AppendFixed(s, r.treadDragFront, 8, 3);
  s += "  ";
  AppendFixed(s, r.treadDragRear, 8, 3);
  s += "\n   Gravity(f & r)    Centrifugal(f & r)      Curvature\n";
  AppendFixed(s, r.gravityFront, 8, 3);
  s += "  ";
  AppendFixed(s, r.gravityRear, 8, 3);
  s += "   ";
  AppendFixed(s, r.centrifugalFront, 8, 3);
  s += "  ";
  AppendFixed(s, r.centrifugalRear, 8, 3);
  if (r.radius < kInfinity) {
    s += "   ";
    AppendFixed(s, r.radius, 12, 2);
  } else {
    s += "       Infinite";
  }
  s += "\nAxle Force Vector Front and Rear\nH:";
  AppendFixed(s, r.axleForceFrontV, 8, 3);
  s += "  X:";
  AppendFixed(s, r.axleForceFrontH, 8, 3);
  s += "   H:";
  AppendFixed(s, r.axleForceRearV, 8, 3);
  s += "  X:";
  AppendFixed(s, r.axleForceRearH, 8, 3);
  double total = r.kineticEnergy + r.workAxleFront + r.workAxleRear + r.workTreadFront +
                 r.workTreadRear + r.workAero + r.wheelEnergy + r.potentialEnergy;
  s += "\nTotal Energy : ";
  AppendFixed(s, total, 8, 3);
  s += "\n100 = Potential + Linear + Wheel + Aero + Axle(f & r) + Tread(f & r)\n100 =   ";
  AppendShare(s, r.potentialEnergy, total);
  s += "   + ";
  AppendShare(s, r.kineticEnergy, total);
  s += "  + ";
  AppendShare(s, r.wheelEnergy, total);
  s += " + ";
  AppendShare(s, r.workAero, total);
  s += "+ ";
  AppendShare(s, r.workAxleFront, total);
  s += "+";
  AppendShare(s, r.workAxleRear, total);
  s += " + ";
  AppendShare(s, r.workTreadFront, total);
  s += "+";
  AppendShare(s, r.workTreadRear, total);
  s += '\n';
  out << s;
}

void WriteRaceReport(std::ostream& out, const std::string& title, const Track& track,
                     const LaneList& lanes, const ProbeList& probes,
                     const std::string& specFileName) {
  out << title << "\n\nRace Specification File: " << specFileName << "\n\n"
      << "=============================== Race Standings ===============================\n"
      << "Car Name                   Time  Split Distance  Speed    Accel    Lane  Place\n";
  std::vector<StandingsEntry> entries = BuildStandings(lanes);
  if (!entries.empty()) {
    for (std::size_t p = 1; p <= probes.Count(); ++p) {
      // The finish (the last probe) always has its block; a file's probe only
      // when some lane recorded it.
      if (p < probes.Count() && !AnyLaneRecorded(lanes, p)) continue;
      LoadStandings(entries, p);
      SortStandings(entries);
      PrintStandings(out, entries, probes.Item(p)->value);
    }
  }
  out << "=============================== Track Profile ================================\n";
  track.PrintProfile(out);
  for (std::size_t i = 1; i <= lanes.Count(); ++i) {
    const LaneNode& node = *lanes.NodeAt(i);
    out << "=============================== Car " << i
        << " Profile ===============================\n";
    node.run->GetCar()->PrintProfile(out);
    PrintLaneResults(out, node);
    out << '\n';
  }
}
