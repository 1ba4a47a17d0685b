#include "report/report_writer.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <ostream>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "base/units.h"
#include "car/car.h"
#include "report/car_profile.h"
#include "report/track_profile.h"

namespace {

// One lane's place in the standings of one probe.
struct StandingsEntry {
  std::size_t lane = 0;     // from 1
  double time = 0;          // s
  double speed = 0;         // in/s
  double acceleration = 0;  // in/s^2
  bool reached = false;     // the lane has a record for the probe with the car moving or pushing
};

// For every lane and probe, the lane's first record that answers the probe.
// Built in one pass over each lane's records and sized by the records, not
// by lanes times probes (most probes of a race may be time probes that no
// record answers), so that the standings of all probes cost time in
// proportion to lanes times the probes that have a block.
class RecordIndex {
 public:
  RecordIndex(const LaneList& lanes, std::size_t probeCount)
      : lanes_(lanes), laneStart_(lanes.Count() + 1, 0), anyLane_(probeCount + 1, false) {
    for (std::size_t i = 1; i <= lanes.Count(); ++i) {
      const LaneNode& node = *lanes.NodeAt(i);
      const std::size_t begin = entries_.size();
      for (std::size_t k = 1; k <= node.resultCount && k < node.results.size(); ++k) {
        const std::size_t probe = node.results[k].probe;
        if (probe == kNoProbe || probe > probeCount) continue;
        entries_.push_back({probe, k});
        anyLane_[probe] = true;
      }
      // By probe, and for a probe answered twice by the earlier record.
      std::sort(entries_.begin() + static_cast<std::ptrdiff_t>(begin), entries_.end());
      laneStart_[i] = entries_.size();
    }
  }

  // Lane `lane`'s record for probe `probe` (both from 1); none when it has
  // none.
  const ProbeResult* Find(std::size_t lane, std::size_t probe) const {
    const auto begin = entries_.begin() + static_cast<std::ptrdiff_t>(laneStart_[lane - 1]);
    const auto end = entries_.begin() + static_cast<std::ptrdiff_t>(laneStart_[lane]);
    const auto it = std::lower_bound(begin, end, Entry{probe, 0});
    if (it == end || it->probe != probe) return nullptr;
    return &lanes_.NodeAt(lane)->results[it->record];
  }
  // True when some lane has a record for the probe.
  bool AnyLane(std::size_t probe) const { return anyLane_[probe]; }

 private:
  struct Entry {
    std::size_t probe = 0;
    std::size_t record = 0;
    auto operator<=>(const Entry&) const = default;
  };

  const LaneList& lanes_;
  std::vector<Entry> entries_;          // lane by lane, each lane's by probe
  std::vector<std::size_t> laneStart_;  // lane i's entries end at laneStart_[i]
  std::vector<bool> anyLane_;           // by probe number
};

// Collects report text and hands it to the output in large blocks. The text
// is always appended to the same buffer, so that once it has grown, writing
// a record or a standings line allocates nothing.
class ReportBuffer {
 public:
  explicit ReportBuffer(std::ostream& out) : out_(out) { text_.reserve(2 * kBlock); }
  ReportBuffer(const ReportBuffer&) = delete;
  ReportBuffer& operator=(const ReportBuffer&) = delete;
  ~ReportBuffer() { Flush(); }

  // The buffer to append to; call Done when a piece of text is complete.
  std::string& Text() { return text_; }
  // Writes out the text once a block has gathered.
  void Done() {
    if (text_.size() >= kBlock) Flush();
  }
  // Writes out everything gathered, before others write to the output.
  void Flush() {
    if (text_.empty()) return;
    out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
  }

 private:
  static constexpr std::size_t kBlock = 64 * 1024;

  std::ostream& out_;
  std::string text_;
};

std::vector<StandingsEntry> BuildStandings(const LaneList& lanes) {
  std::vector<StandingsEntry> entries;
  entries.reserve(lanes.Count());
  for (std::size_t i = 1; i <= lanes.Count(); ++i) entries.push_back({i});
  return entries;
}

void LoadStandings(std::vector<StandingsEntry>& entries, const RecordIndex& index,
                   std::size_t probe) {
  for (StandingsEntry& e : entries) {
    const ProbeResult* r = index.Find(e.lane, probe);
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

// `names` holds the car names by lane number - 1.
void AppendStandings(ReportBuffer& buffer, const std::vector<StandingsEntry>& entries,
                     const std::vector<std::string>& names, double probeValue) {
  std::string& line = buffer.Text();
  line += "---------------------------- Probe ";
  AppendFixed(line, probeValue, 6, 2);
  line += " Summary ----------------------------\n";
  buffer.Done();
  double leaderTime = !entries.empty() && entries.front().reached ? entries.front().time : 0;
  std::size_t place = 0;
  for (const StandingsEntry& e : entries) {
    AppendRightAligned(line, names[e.lane - 1], 26);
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
    buffer.Done();
  }
}

void AppendLaneResults(ReportBuffer& buffer, const LaneNode& node, EnergyShares shares) {
  for (std::size_t k = 1; k <= node.resultCount && k < node.results.size(); ++k) {
    AppendLaneResult(buffer.Text(), node.results[k], k, shares);
    buffer.Done();
  }
}

void AppendShare(std::string& line, double part, double total) {
  // A car without any energy (no height, no speed) has no shares to show.
  double share = total != 0 && std::isfinite(total) ? part / total * 100 : 0;
  AppendFixed(line, share, 5, 2);
}

void AppendPositionLines(std::string& s, const ProbeResult& r) {
  s += "Pos: ";
  AppendFeetInches(s, r.position);
  s += "  Base:";
  AppendFeetInches(s, r.cmX);
  s += "  Height:";
  AppendFixed(s, r.cmHeight, 7, 3);
  s += "  Tilt:";
  AppendFixed(s, r.forces.slope, 7, 4);
  s += "\nTime:";
  AppendFixed(s, r.time, 8, 4);
  s += "  Speed:";
  AppendFixed(s, r.speed, 8, 3);
  s += "  Accel:";
  AppendFixed(s, r.acceleration, 10, 4);
  s += '\n';
}

void AppendCoastingLine(std::string& s, const ProbeResult& r) {
  if (r.coastingTime == kInfinity) {
    s += "Coasting  Time: Infinite  Distance: Infinite";
  } else {
    s += "Coasting  Time:";
    AppendFixed(s, r.coastingTime, 8, 4);
    s += "  Distance: ";
    AppendFeetInches(s, r.coastingDistance);
  }
  s += "   Terminal Velocity :";
  AppendFixed(s, r.terminalVelocity, 8, 3);
  s += '\n';
}

// Numbers of 8:3, each after its separator.
void AppendForces(std::string& s, std::initializer_list<std::pair<const char*, double>> fields) {
  for (const auto& [separator, value] : fields) {
    s += separator;
    AppendFixed(s, value, 8, 3);
  }
}

void AppendForceLines(std::string& s, const ProbeResult& r) {
  const PieceForces& f = r.forces;
  s += "Force along track :";
  AppendFixed(s, f.force, 7, 3);
  s += "  Aerodynamic resistance :";
  AppendFixed(s, r.aeroDrag, 7, 3);
  s += "\nNormal Axle Force(f & r)    Drag(f & r)      Tread Drag(f & r)\n";
  AppendForces(s, {{"  ", f.normalFront},
                   {"  ", f.normalRear},
                   {"   ", f.axleFrictionFront},
                   {"  ", f.axleFrictionRear},
                   {"   ", f.treadDragFront},
                   {"  ", f.treadDragRear}});
  s += "\n   Gravity(f & r)    Centrifugal(f & r)      Curvature\n";
  AppendForces(s, {{"", f.gravityFront},
                   {"  ", f.gravityRear},
                   {"   ", f.centrifugalFront},
                   {"  ", f.centrifugalRear}});
  if (f.radius < kInfinity) {
    s += "   ";
    AppendFixed(s, f.radius, 12, 2);
  } else {
    s += "       Infinite";
  }
  s += "\nAxle Force Vector Front and Rear\n";
  AppendForces(s, {{"H:", f.axleForceFrontV},
                   {"  X:", f.axleForceFrontH},
                   {"   H:", f.axleForceRearV},
                   {"  X:", f.axleForceRearH}});
  s += '\n';
}

void AppendEnergyLines(std::string& s, const ProbeResult& r, EnergyShares shares) {
  const bool corner = shares == EnergyShares::kWithCorner;
  double total = r.kineticEnergy + r.workAxleFront + r.workAxleRear + r.workTreadFront +
                 r.workTreadRear + r.workAero + r.wheelEnergy + r.potentialEnergy;
  if (corner) total += r.workCorner;
  s += "Total Energy : ";
  AppendFixed(s, total, 8, 3);
  s += "\n100 = Potential + Linear + Wheel + Aero + Axle(f & r) + Tread(f & r)";
  if (corner) s += " + Corner";
  s += "\n100 =   ";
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
  if (corner) {
    s += " + ";
    AppendShare(s, r.workCorner, total);
  }
  s += '\n';
}

}  // namespace

void AppendFeetInches(std::string& out, double inches) {
  // Foot counts beyond what a long long holds cannot occur on a real track;
  // clamping keeps the conversion defined for any input.
  constexpr double kMaxFeet = 1e15;
  double feet = std::trunc(inches / 12);
  if (!(std::fabs(feet) <= kMaxFeet)) feet = std::isnan(feet) ? 0 : std::copysign(kMaxFeet, feet);
  AppendInt(out, static_cast<long long>(feet), 3);
  AppendFixed(out, inches - 12 * feet, 7, 3);
}

EnergyShares SharesOf(const Track& track) {
  return track.Transition() ? EnergyShares::kStandard : EnergyShares::kWithCorner;
}

void AppendResult(std::string& s, const ProbeResult& r, EnergyShares shares) {
  AppendPositionLines(s, r);
  AppendCoastingLine(s, r);
  AppendForceLines(s, r);
  AppendEnergyLines(s, r, shares);
}

void AppendLaneResult(std::string& s, const ProbeResult& r, std::size_t k, EnergyShares shares) {
  static constexpr const char* kLabels[] = {"Distance", "Time", "Speed", "Accel"};
  const int trigger = r.trigger >= 0 && r.trigger <= 3 ? r.trigger : 0;
  s += "---------------------";
  s += kLabels[trigger];
  s += " Probe ";
  AppendInt(s, static_cast<long long>(k), 0);
  s += " Results ----------------------\n";
  AppendResult(s, r, shares);
}

void AppendLaneResults(std::string& out, const LaneNode& node, EnergyShares shares) {
  for (std::size_t k = 1; k <= node.resultCount && k < node.results.size(); ++k) {
    AppendLaneResult(out, node.results[k], k, shares);
  }
}

void WriteRaceReport(std::ostream& out, const std::string& title, const Track& track,
                     const LaneList& lanes, const ProbeList& probes,
                     const std::string& specFileName) {
  ReportBuffer buffer(out);
  std::string& head = buffer.Text();
  head += title;
  head += "\n\nRace Specification File: ";
  head += specFileName;
  head +=
      "\n\n"
      "=============================== Race Standings ===============================\n"
      "Car Name                   Time  Split Distance  Speed    Accel    Lane  Place\n";
  std::vector<StandingsEntry> entries = BuildStandings(lanes);
  if (!entries.empty()) {
    const RecordIndex index(lanes, probes.Count());
    std::vector<std::string> names;
    names.reserve(lanes.Count());
    for (std::size_t i = 1; i <= lanes.Count(); ++i) {
      names.push_back(lanes.NodeAt(i)->run->GetCar()->Name());
    }
    for (std::size_t p = 1; p <= probes.Count(); ++p) {
      // The finish (the last probe) always has its block; a file's probe only
      // when some lane recorded it.
      if (p < probes.Count() && !index.AnyLane(p)) continue;
      LoadStandings(entries, index, p);
      SortStandings(entries);
      AppendStandings(buffer, entries, names, probes.Item(p)->value);
    }
  }
  buffer.Text() +=
      "=============================== Track Profile ================================\n";
  AppendTrackProfile(buffer.Text(), track);
  buffer.Done();
  for (std::size_t i = 1; i <= lanes.Count(); ++i) {
    const LaneNode& node = *lanes.NodeAt(i);
    std::string& s = buffer.Text();
    s += "=============================== Car ";
    AppendInt(s, static_cast<long long>(i), 0);
    s += " Profile ===============================\n";
    AppendCarProfile(s, *node.run->GetCar());
    AppendLaneResults(buffer, node, SharesOf(track));
    buffer.Text() += '\n';
    buffer.Done();
  }
}
