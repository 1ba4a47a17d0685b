/*
 * Turns the results of a race into CSV: one header row, then one row for each stored record,
 * grouped by lane. The standings are worked out once for the whole race and kept by lane, so that
 * a row can look up its place and split by probe number. This and the other shared inputs are
 * gathered before any row is made and are only read afterwards, which lets lanes be handled on
 * several threads. Header and rows are built by separate functions that must agree on the order
 * and number of columns, including the energy columns, which depend on the race's energy shares.
 */
#include "report/records_csv.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <string_view>

#include "base/units.h"
#include "base/worker_pool.h"
#include "car/car.h"
#include "output/csv.h"
#include "output/output_buffer.h"
#include "output/texts_in_order.h"
#include "report/energy_parts.h"
#include "report/standings.h"

namespace {

// Indexed by a probe's kind, so the order matters.
constexpr std::array<std::string_view, 4> kTriggerNames{"Position", "Time", "Speed",
                                                        "Acceleration"};
constexpr std::string_view kFinishTrigger = "finish";

// A lane's place and split at one probe's standings.
struct Placing {
  std::size_t probe = 0;
  std::size_t place = 0;
  // Such a car still gets a place.
  std::optional<double> split;  // none for a car that did not reach the probe
  // Compares the probe number alone, so a search key needs no real place or split.
  bool operator<(const Placing& other) const { return probe < other.probe; }
};

// The placings of every lane, by lane number - 1, each sorted by probe.
std::vector<std::vector<Placing>> PlacingsOf(const LaneList& lanes, const ProbeList& probes) {
  std::vector<std::vector<Placing>> placings(lanes.Count());
  ForEachStandingsBlock(lanes, probes,
                        [&](std::size_t probe, const std::vector<StandingsEntry>& entries) {
                          const double leader = LeaderTime(entries);
                          std::size_t place = 0;
                          for (const StandingsEntry& e : entries) {
                            // The count starts anew in each block and is raised before use, so the
                            // first entry gets place 1.
                            Placing p{probe, ++place, std::nullopt};
                            if (e.reached) p.split = SplitDistance(e, leader);
                            // Find searches by halving, so the blocks have to arrive in rising
                            // probe order for these lists to be sorted.
                            placings[e.lane - 1].push_back(p);
                          }
                        });
  return placings;
}

// Null when the lane has no placing at that probe. The pointer leads into `placings` and holds
// only while that vector is unchanged.
const Placing* Find(const std::vector<Placing>& placings, std::size_t probe) {
  const auto it = std::lower_bound(placings.begin(), placings.end(), Placing{probe, 0, {}});
  return it != placings.end() && it->probe == probe ? &*it : nullptr;
}

// A column added or moved here needs the same change in AppendLaneRows (up to "split_in" and from
// "ideal_time_s") or AppendFields (those between).
void AppendHeader(std::string& out, EnergyShares shares) {
  CsvRow row(out);
  row.Texts({"lane",
             "car",
             "record",
             "probe",
             "probe_value",
             "probe_trigger",
             "reached",
             "place",
             "split_in",
             "position_in",
             "cm_x_in",
             "cm_height_in",
             "tilt_rad",
             "time_s",
             "speed_in_per_s",
             "accel_in_per_s2",
             "coasting_time_s",
             "coasting_distance_in",
             "terminal_velocity_in_per_s",
             "force_oz",
             "aero_drag_oz",
             "normal_front_oz",
             "normal_rear_oz",
             "axle_friction_front_oz",
             "axle_friction_rear_oz",
             "tread_drag_front_oz",
             "tread_drag_rear_oz",
             "gravity_front_oz",
             "gravity_rear_oz",
             "centrifugal_front_oz",
             "centrifugal_rear_oz",
             "radius_in",
             "axle_force_front_v_oz",
             "axle_force_front_h_oz",
             "axle_force_rear_v_oz",
             "axle_force_rear_h_oz",
             "total_energy_ozin"});
  for (const EnergyPart& part : EnergyPartsShown(shares)) row.Text(part.shareColumn);
  row.Texts({"ideal_time_s", "efficiency_pct"});
  row.End();
}

// The report's "Infinite" is an empty field.
std::optional<double> Finite(double value) {
  // A NaN fails this comparison too and so leaves the field empty.
  return value < kInfinity ? std::optional<double>(value) : std::nullopt;
}

void AppendFields(CsvRow& row, const ProbeResult& r, EnergyShares shares) {
  const PieceForces& f = r.forces;
  row.Number(r.position).Number(r.cmX).Number(r.cmHeight).Number(f.slope);
  row.Number(r.time).Number(r.speed).Number(r.acceleration);
  // The time decides for both fields: without a coasting time the distance is left out as well.
  const bool coasts = r.coastingTime != kInfinity;
  row.Number(coasts ? std::optional<double>(r.coastingTime) : std::nullopt);
  row.Number(coasts ? std::optional<double>(r.coastingDistance) : std::nullopt);
  row.Number(r.terminalVelocity).Number(f.force).Number(r.aeroDrag);
  row.Number(f.normalFront).Number(f.normalRear);
  row.Number(f.axleFrictionFront).Number(f.axleFrictionRear);
  row.Number(f.treadDragFront).Number(f.treadDragRear);
  row.Number(f.gravityFront).Number(f.gravityRear);
  row.Number(f.centrifugalFront).Number(f.centrifugalRear);
  row.Number(Finite(f.radius));
  row.Number(f.axleForceFrontV).Number(f.axleForceFrontH);
  row.Number(f.axleForceRearV).Number(f.axleForceRearH);
  const double total = TotalEnergy(r.energy, shares);
  row.Number(total);
  // Walks the same parts as the header does for these shares, so each share falls under its own
  // column.
  for (const EnergyPart& part : EnergyPartsShown(shares)) {
    row.Number(ShareOf(r.energy.*part.amount, total));
  }
}

}  // namespace

namespace {

// Lanes whose rows are made as one piece on a thread: a few hundred rows.
constexpr std::size_t kLanesPerPiece = 32;
// Multiplied by the pool's jobs to give the limit passed to TextsInOrder: 8 jobs make 32 pieces.
constexpr std::size_t kPiecesPerThread = 4;

// What every lane's rows are made from.
struct RecordRows {
  EnergyShares shares;
  std::vector<std::vector<Placing>> placings;
  std::size_t finish = 0;  // the finish probe's number
  // Held by reference, as are the ideal times: both must outlive the rows being made.
  const ProbeList& probes;
  const IdealTimes& idealTimes;
};

void AppendLaneRows(std::string& text, std::size_t lane, const LaneNode& node,
                    const RecordRows& from) {
  const std::string name = node.run->GetCar()->Name();
  // Records count from 1, so results[0] is never written. The second test keeps the index inside
  // the vector should resultCount exceed what is stored.
  for (std::size_t k = 1; k <= node.resultCount && k < node.results.size(); ++k) {
    const ProbeResult& r = node.results[k];
    const bool atFinish = r.probe == from.finish;
    const std::optional<Probe> probe =
        r.probe != kNoProbe ? from.probes.Item(r.probe) : std::optional<Probe>();
    // A record counts as not reached when speed and acceleration are both exactly 0; a car at rest
    // that is still being accelerated counts as reached.
    const bool reached = !(r.speed == 0 && r.acceleration == 0);
    CsvRow row(text);
    row.Count(lane).Text(name).Count(k);
    // The finish row leaves the probe number empty but still carries the finish's value and the
    // word "finish".
    if (probe && !atFinish) {
      row.Count(r.probe);
    } else {
      row.Empty();
    }
    row.Number(probe ? std::optional<double>(probe->value) : std::nullopt);
    if (!probe) {
      row.Empty();
    } else {
      // Clamping keeps the index within the four names: a kind of -1 reads "Position", one of 7
      // "Acceleration".
      row.Text(atFinish ? kFinishTrigger
                        : kTriggerNames[static_cast<std::size_t>(std::clamp(probe->kind, 0, 3))]);
    }
    row.Count(reached ? 1 : 0);
    const Placing* placing = probe ? Find(from.placings[lane - 1], r.probe) : nullptr;
    if (placing) {
      row.Count(placing->place).Number(placing->split);
    } else {
      // Two empty fields, for place and split, keep the later columns in line.
      row.Empty().Empty();
    }
    AppendFields(row, r, from.shares);
    // The list of ideal times may be shorter than the list of lanes; a lane past its end has none.
    const std::optional<double> ideal =
        atFinish && lane <= from.idealTimes.size() ? from.idealTimes[lane - 1] : std::nullopt;
    row.Number(ideal);
    // The ideal time as a percentage of the actual one: 3.0 s against 3.2 s gives 93.75. A time of
    // 0 would divide by zero and leaves the field empty.
    row.Number(ideal && reached && r.time > 0 ? std::optional<double>(*ideal / r.time * 100)
                                              : std::nullopt);
    row.End();
  }
}

}  // namespace

void WriteRecordsCsv(std::ostream& out, const Track& track, const LaneList& lanes,
                     const ProbeList& probes, const IdealTimes& idealTimes, WorkerPool* pool) {
  // Probes are numbered from 1 and the finish is the last, so their count is also the finish's
  // number.
  const RecordRows from{SharesOf(track, lanes), PlacingsOf(lanes, probes), probes.Count(), probes,
                        idealTimes};
  OutputBuffer buffer(out);
  AppendHeader(buffer.Text(), from.shares);
  buffer.Done();
  const std::size_t pieces = PiecesOf(lanes.Count(), kLanesPerPiece);
  if (SideBySide(pool, pieces)) {
    TextsInOrder texts;
    texts.Write(buffer, *pool, pieces, kPiecesPerThread * pool->Jobs(),
                [&](std::size_t k, std::string& text) {
                  // Pieces count from 0 and lanes from 1: with 70 lanes, piece 0 holds lanes 1 to
                  // 32 and piece 2 lanes 65 to 70, cut short by the minimum.
                  const std::size_t last = std::min(lanes.Count(), (k + 1) * kLanesPerPiece);
                  for (std::size_t lane = k * kLanesPerPiece + 1; lane <= last; ++lane) {
                    AppendLaneRows(text, lane, *lanes.NodeAt(lane), from);
                  }
                });
    return;
  }
  // Without side-by-side work the rows go straight into the buffer, lane by lane, giving the same
  // text in the same order.
  for (std::size_t lane = 1; lane <= lanes.Count(); ++lane) {
    AppendLaneRows(buffer.Text(), lane, *lanes.NodeAt(lane), from);
    buffer.Done();
  }
}
