#include "report/report_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text.h"
#include "base/units.h"
#include "base/worker_pool.h"
#include "car/car.h"
#include "output/output_buffer.h"
#include "output/texts_in_order.h"
#include "report/car_profile.h"
#include "report/standings.h"
#include "report/track_profile.h"

namespace {

// The lines of the standings entries [first, last) of a block, placed from
// first + 1 on.
void AppendStandingsLines(std::string& line, const std::vector<StandingsEntry>& entries,
                          std::size_t first, std::size_t last,
                          const std::vector<std::string>& names, double leaderTime) {
  for (std::size_t n = first; n < last; ++n) {
    const StandingsEntry& e = entries[n];
    AppendRightAligned(line, names[e.lane - 1], 26);
    AppendFixed(line, e.time, 6, 3);
    if (!e.reached) {
      line += "   Infinite";
    } else {
      line += "    ";
      AppendFixed(line, SplitDistance(e, leaderTime), 7, 3);
    }
    line += "     ";
    AppendFixed(line, e.speed, 7, 2);
    line += "  ";
    AppendFixed(line, e.acceleration, 7, 2);
    line += "    ";
    AppendInt(line, static_cast<long long>(e.lane), 2);
    line += "     ";
    AppendInt(line, static_cast<long long>(n + 1), 2);
    line += '\n';
  }
}

// Standings lines each thread makes at a time in a large block: enough to
// outweigh handing them out and for a text (a line is at least 78
// characters) that goes to the output without a copy, few enough that a
// block is shared evenly.
constexpr std::size_t kStandingsLinesPerPiece = 256;

// Standings pieces made and not yet written, for each thread.
constexpr std::size_t kStandingsPiecesPerThread = 4;

// `names` holds the car names by lane number - 1. A block of many cars is
// made on the pool's threads, when there is a pool, and written in order;
// `texts` keeps their room from block to block.
void AppendStandings(OutputBuffer& buffer, const std::vector<StandingsEntry>& entries,
                     const std::vector<std::string>& names, double probeValue, TextsInOrder& texts,
                     WorkerPool* pool) {
  std::string& line = buffer.Text();
  line += "---------------------------- Probe ";
  AppendFixed(line, probeValue, 6, 2);
  line += " Summary ----------------------------\n";
  buffer.Done();
  const double leaderTime = LeaderTime(entries);
  if (const std::size_t pieces = PiecesOf(entries.size(), kStandingsLinesPerPiece);
      SideBySide(pool, pieces)) {
    texts.Write(buffer, *pool, pieces, kStandingsPiecesPerThread * pool->Jobs(),
                [&](std::size_t k, std::string& text) {
                  const std::size_t first = k * kStandingsLinesPerPiece;
                  AppendStandingsLines(text, entries, first,
                                       std::min(entries.size(), first + kStandingsLinesPerPiece),
                                       names, leaderTime);
                });
    return;
  }
  for (std::size_t n = 0; n < entries.size(); ++n) {
    AppendStandingsLines(buffer.Text(), entries, n, n + 1, names, leaderTime);
    buffer.Done();
  }
}

// The head of lane i's section: the car's profile.
void AppendCarHead(std::string& s, std::size_t i, const LaneNode& node) {
  s += "=============================== Car ";
  AppendInt(s, static_cast<long long>(i), 0);
  s += " Profile ===============================\n";
  AppendCarProfile(s, *node.run->GetCar());
}

// Lane i's section: the car's profile and its records.
void AppendCarSection(std::string& s, std::size_t i, const LaneNode& node, EnergyShares shares) {
  AppendCarHead(s, i, node);
  AppendLaneResults(s, node, shares);
  s += '\n';
}

// The same straight into the buffer, record by record, so that a car of many
// records is written out as it is made.
void AppendCarSection(OutputBuffer& buffer, std::size_t i, const LaneNode& node,
                      EnergyShares shares) {
  AppendCarHead(buffer.Text(), i, node);
  for (std::size_t k = 1; k <= node.resultCount && k < node.results.size(); ++k) {
    AppendLaneResult(buffer.Text(), node.results[k], k, shares);
    buffer.Done();
  }
  buffer.Text() += '\n';
  buffer.Done();
}

// The first lane of every piece of the cars' sections, then the lane after
// the last: neighbouring lanes of about `records` records make a piece, and
// a lane of more is a piece of its own. `largest` is told the most records
// of a piece.
std::vector<std::size_t> SectionPieces(const LaneList& lanes, std::size_t records,
                                       std::size_t& largest) {
  std::vector<std::size_t> starts;
  largest = 0;
  for (std::size_t lane = 1; lane <= lanes.Count();) {
    starts.push_back(lane);
    std::size_t pieceRecords = 0;
    do {
      pieceRecords += lanes.NodeAt(lane)->resultCount + 1;
      ++lane;
    } while (lane <= lanes.Count() && pieceRecords < records);
    largest = std::max(largest, pieceRecords);
  }
  starts.push_back(lanes.Count() + 1);
  return starts;
}

// Records of the cars' sections in one piece: a text long enough to go to
// the output in a write of its own, without another copy.
constexpr std::size_t kRecordsPerPiece = 32;
// Records of a piece from which a thread holds only one piece made and not
// yet written (sections of many probes), where it holds four otherwise: the
// text waiting stays a few lanes a thread.
constexpr std::size_t kRecordsInFlight = 256;
constexpr std::size_t kSectionPiecesPerThread = 4;

// The cars' sections made on the pool's threads, the sections of
// neighbouring lanes in a piece, and written in lane order; only those of
// the lanes `raced` says true of, unless it is empty.
void AppendCarSectionsSideBySide(OutputBuffer& buffer, EnergyShares shares, const LaneList& lanes,
                                 WorkerPool& pool, const std::vector<bool>& raced) {
  std::size_t largest = 0;
  const std::vector<std::size_t> starts = SectionPieces(lanes, kRecordsPerPiece, largest);
  const std::size_t perThread = largest >= kRecordsInFlight ? 1 : kSectionPiecesPerThread;
  TextsInOrder texts;
  texts.Write(buffer, pool, starts.size() - 1, perThread * pool.Jobs(),
              [&](std::size_t k, std::string& text) {
                for (std::size_t i = starts[k]; i < starts[k + 1]; ++i) {
                  if (raced.empty() || raced[i - 1])
                    AppendCarSection(text, i, *lanes.NodeAt(i), shares);
                }
              });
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

// The energy line's names of the parts shown ("Potential + Linear + ..."),
// the same on every record: made from the table when the program is
// compiled.
struct NamesLine {
  std::array<char, 128> text{};
  std::size_t size = 0;
  std::string_view View() const { return {text.data(), size}; }
};

constexpr NamesLine NamesLineOf(EnergyShares shares) {
  NamesLine line;
  const auto append = [&line](std::string_view piece) {
    for (const char c : piece) line.text.at(line.size++) = c;
  };
  std::string_view between;  // before every name but the first
  for (const EnergyPart& part : EnergyPartsShown(shares)) {
    if (part.label.empty()) continue;
    append(between);
    append(part.label);
    between = " + ";
  }
  return line;
}

constexpr NamesLine kStandardNames = NamesLineOf(EnergyShares::kStandard);
constexpr NamesLine kNamesWithCorner = NamesLineOf(EnergyShares::kWithCorner);
constexpr NamesLine kNamesWithRub = NamesLineOf({.rub = true});
constexpr NamesLine kNamesWithBoth = NamesLineOf({.corner = true, .rub = true});

const NamesLine& NamesLineFor(EnergyShares shares) {
  if (shares.rub) return shares.corner ? kNamesWithBoth : kNamesWithRub;
  return shares.corner ? kNamesWithCorner : kStandardNames;
}

void AppendEnergyLines(std::string& s, const ProbeResult& r, EnergyShares shares) {
  const double total = TotalEnergy(r.energy, shares);
  s += "Total Energy : ";
  AppendFixed(s, total, 8, 3);
  s += "\n100 = ";
  s += NamesLineFor(shares).View();
  s += "\n100 =";
  for (const EnergyPart& part : EnergyPartsShown(shares)) {
    s += part.before;
    AppendFixed(s, ShareOf(r.energy.*part.amount, total), 5, 2);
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

namespace {

// The car names by lane number - 1, gathered in pieces of many lanes on the
// pool's threads when there is a pool: each car lies apart in memory, and
// several threads wait for them side by side.
std::vector<std::string> CarNames(const LaneList& lanes, WorkerPool* pool) {
  constexpr std::size_t kLanesPerPiece = 1024;
  std::vector<std::string> names(lanes.Count());
  const auto gather = [&](std::size_t piece) {
    const std::size_t end = std::min(names.size(), (piece + 1) * kLanesPerPiece);
    for (std::size_t i = piece * kLanesPerPiece; i < end; ++i) {
      names[i] = lanes.NodeAt(i + 1)->run->GetCar()->Name();
    }
  };
  ForEachPiece(pool, PiecesOf(names.size(), kLanesPerPiece), gather);
  return names;
}

// The block of the lanes that did not race, each with its car's name, its
// lane and why.
void AppendNotRaced(std::string& s, const std::vector<NotRacedLane>& notRaced,
                    const std::vector<std::string>& names) {
  s += "================================= Not Raced ==================================\n"
       "Car Name                    Lane  Reason\n";
  for (const NotRacedLane& lane : notRaced) {
    AppendRightAligned(s, names[lane.lane - 1], 26);
    AppendInt(s, static_cast<long long>(lane.lane), 6);
    s += "  ";
    s += lane.reason;
    s += '\n';
  }
}

// By lane number - 1, whether the lane raced: empty when every lane did.
std::vector<bool> RacedLanes(std::size_t lanes, const std::vector<NotRacedLane>& notRaced) {
  if (notRaced.empty()) return {};
  std::vector<bool> raced(lanes, true);
  for (const NotRacedLane& lane : notRaced) {
    if (lane.lane >= 1 && lane.lane <= lanes) raced[lane.lane - 1] = false;
  }
  return raced;
}

}  // namespace

void WriteRaceReport(std::ostream& out, const std::string& title, const Track& track,
                     const LaneList& lanes, const ProbeList& probes,
                     const std::string& specFileName, WorkerPool* pool,
                     const std::vector<NotRacedLane>& notRaced) {
  const std::vector<bool> raced = RacedLanes(lanes.Count(), notRaced);
  OutputBuffer buffer(out);
  std::string& head = buffer.Text();
  head += title;
  head += "\n\nRace Specification File: ";
  head += specFileName;
  head +=
      "\n\n"
      "=============================== Race Standings ===============================\n"
      "Car Name                   Time  Split Distance  Speed    Accel    Lane  Place\n";
  if (lanes.Count() > 0) {
    const std::vector<std::string> names = CarNames(lanes, pool);
    TextsInOrder texts;
    ForEachStandingsBlock(
        lanes, probes,
        [&](std::size_t probe, const std::vector<StandingsEntry>& entries) {
          AppendStandings(buffer, entries, names, probes.Item(probe)->value, texts, pool);
        },
        pool, raced);
    if (!notRaced.empty()) AppendNotRaced(buffer.Text(), notRaced, names);
  }
  buffer.Text() +=
      "=============================== Track Profile ================================\n";
  AppendTrackProfile(buffer.Text(), track);
  buffer.Done();
  const EnergyShares shares = SharesOf(track, lanes);
  if (pool != nullptr && pool->Jobs() > 1) {
    AppendCarSectionsSideBySide(buffer, shares, lanes, *pool, raced);
    return;
  }
  for (std::size_t i = 1; i <= lanes.Count(); ++i) {
    if (raced.empty() || raced[i - 1]) AppendCarSection(buffer, i, *lanes.NodeAt(i), shares);
  }
}
