#include "app/study.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>

#include "app/findings.h"
#include "base/piece_flow.h"
#include "base/text.h"
#include "base/worker_pool.h"
#include "car/design_change.h"
#include "sim/car_run.h"
#include "sim/ideal_time.h"
#include "sim/probe_list.h"

namespace {

// A central difference races the car with the change made and made the
// other way.
constexpr std::size_t kSidesPerChange = 2;
constexpr double kMillisecondsPerSecond = 1000;
// Cars each thread races in one batch of a study, between which the
// progress line is told where the study is.
constexpr std::size_t kPiecesPerJob = 16;

// How one car did on the race's track.
struct Outcome {
  std::optional<std::string> notRaced;
  std::optional<double> time;   // s at the finish
  std::optional<double> speed;  // in/s at the finish
};

// Races `car` alone on the race's prepared track, with the race's step and
// probes, as a lane of the race would run.
Outcome RaceCar(const Race& race, const Car& car) {
  if (std::optional<std::string> why = car.WhyNotRaceable()) return {why, {}, {}};
  const ProbeList& probes = race.Report().Probes();
  const SoloCarRun run = RunCarAlone(*race.GetTrack(), car, race.Step(), probes);
  if (std::optional<std::string> why = LaneReason(race, run.lane)) return {why, {}, {}};
  const std::size_t count = run.outcome.records;
  // The finish answers the probe after the file's own.
  if (run.outcome.failed || count == 0 || run.results[count].probe != probes.Count() + 1) return {};
  return {std::nullopt, run.results[count].time, run.results[count].speed};
}

// The value of one point of the grid, the last axis turning fastest.
std::vector<double> GridValues(const std::vector<StudyAxis>& axes, std::size_t point) {
  std::vector<double> values(axes.size());
  for (std::size_t a = axes.size(); a-- > 0;) {
    values[a] = axes[a].values[point % axes[a].values.size()];
    point /= axes[a].values.size();
  }
  return values;
}

std::size_t GridSize(const std::vector<StudyAxis>& axes) {
  std::size_t size = 1;
  for (const StudyAxis& axis : axes) size *= axis.values.size();
  return size;
}

Car Variant(const Car& car, const std::vector<StudyAxis>& axes, const std::vector<double>& values) {
  Car variant = car;
  for (std::size_t a = 0; a < axes.size(); ++a) variant.Set(axes[a].attribute, values[a]);
  return variant;
}

// "Blue Lightning, body.CMx=1.5, weight=5".
std::string VariantName(const Car& car, const std::vector<StudyAxis>& axes,
                        const std::vector<double>& values) {
  std::string name = car.Name();
  for (std::size_t a = 0; a < axes.size(); ++a) {
    name += ", " + CarAttributeName(axes[a].attribute) + "=" + ReadableStr(values[a]);
  }
  return name;
}

const Car& CarAt(const Race& race, std::size_t lane) {
  return *race.Lanes().NodeAt(lane)->run->GetCar();
}

// The wheels of the car that a change of an attribute of these pairs
// changes.
std::vector<const Wheel*> WheelsOf(const Car& car, Pairs pairs) {
  std::vector<const Wheel*> wheels;
  if (pairs != Pairs::kRear) wheels.push_back(&car.FrontWheel());
  if (pairs != Pairs::kFront) wheels.push_back(&car.RearWheel());
  return wheels;
}

bool IsKitWheel(const Wheel& wheel) {
  return wheel.Loaded() && wheel.Kit() != grammar::kWheelKit.text;
}

// The number of a wheel that a study's wheel property names.
double WheelNumber(const Wheel& wheel, CarProperty property) {
  const WheelData data = wheel.GetWheelData();
  switch (property) {
    case CarProperty::kRadius:
      return data.radius;
    case CarProperty::kWidth:
      return data.width;
    case CarProperty::kBore:
      return data.bore;
    default:
      return 0;
  }
}

// What a variant of `car` with these values is not told by its values
// alone: a kit wheel made larger or smaller has its moment scaled with it
// (see Wheel::Set); one made wider or given another bore keeps the rest of
// the kit. A wheel left as it was is not told of.
std::vector<std::string> KitNotes(const Car& car, const std::vector<StudyAxis>& axes,
                                  const std::vector<double>& values) {
  std::vector<std::string> notes;
  for (std::size_t a = 0; a < axes.size(); ++a) {
    const CarProperty property = axes[a].attribute.property;
    bool scaled = false;
    bool kept = false;
    for (const Wheel* wheel : WheelsOf(car, axes[a].attribute.pairs)) {
      if (WheelNumber(*wheel, property) == values[a]) continue;
      scaled = scaled || (property == CarProperty::kRadius && wheel->MomentFromKit());
      kept = kept || ((property == CarProperty::kWidth || property == CarProperty::kBore) &&
                      IsKitWheel(*wheel));
    }
    const std::string name = CarAttributeName(axes[a].attribute);
    if (scaled) notes.push_back(name + ": kit moment scaled by radius^2");
    if (kept) notes.push_back(name + ": kit's other data kept");
  }
  return notes;
}

StudyRow RowFor(const Race& race, std::size_t lane, const Car& car, bool own,
                std::vector<double> values) {
  StudyRow row;
  row.lane = lane;
  row.car = CarAt(race, lane).Name();
  row.own = own;
  row.values = std::move(values);
  const Outcome outcome = RaceCar(race, car);
  row.notRaced = outcome.notRaced;
  row.time = outcome.time;
  row.speed = outcome.speed;
  if (row.time) row.ideal = IdealFinishTime(*race.GetTrack(), car, race.Step());
  for (CarWarning& warning : CarWarnings(car)) {
    row.warnings.push_back({std::move(warning.brief), std::move(warning.message)});
  }
  return row;
}

SensitivityRow RowOfChange(const Race& race, const Car& car, double time,
                           const DesignChange& change) {
  SensitivityRow row;
  row.change = change.label;
  const Outcome made = RaceCar(race, ChangedCar(car, change, 1));
  const Outcome reversed = RaceCar(race, ChangedCar(car, change, -1));
  if (made.time && reversed.time) {
    row.effect = (*made.time - *reversed.time) / 2 * kMillisecondsPerSecond;
  } else if (made.time) {
    row.effect = (*made.time - time) * kMillisecondsPerSecond;
    row.oneSided = true;
  } else if (reversed.time) {
    row.effect = (time - *reversed.time) * kMillisecondsPerSecond;
    row.oneSided = true;
  }
  return row;
}

// Calls work(i) for every i below `count` on the pool's threads (on this
// one without a pool), a batch at a time, telling `progress` where it is.
// Piece i races cars of about the path of the car on lane laneOf(i), one at
// a time: as many pieces run at once as their paths fit in kMemoryInFlight.
void ForEachInBatches(const Race& race, std::size_t count, WorkerPool* pool,
                      const LaneProgress& progress,
                      const std::function<std::size_t(std::size_t)>& laneOf,
                      const std::function<void(std::size_t)>& work) {
  WorkerPool alone(1);
  WorkerPool& workers = pool ? *pool : alone;
  const std::size_t batch = workers.Jobs() * kPiecesPerJob;
  for (std::size_t first = 0; first < count; first += batch) {
    if (progress) progress(first + 1, count);
    const std::size_t pieces = std::min(batch, count - first);
    PieceFlow flow(pieces, kMemoryInFlight);
    workers.Run(pieces, [&](std::size_t k) {
      const PieceGuard guard(flow, k);
      if (flow.Begin(k, race.Lanes().ExpectedRunBytes(laneOf(first + k), false))) work(first + k);
    });
  }
}

// The finish times of the race file's cars as raced, which a variant's
// place is among: those of the studied cars from their rows, the others'
// raced here.
void AddFileTimes(const Race& race, StudyTable& table, WorkerPool* pool) {
  table.fileTimes.assign(race.Lanes().Count(), std::nullopt);
  std::vector<bool> known(race.Lanes().Count(), false);
  for (const StudyRow& row : table.rows) {
    if (!row.own) continue;
    table.fileTimes[row.lane - 1] = row.time;
    known[row.lane - 1] = true;
  }
  std::vector<std::size_t> others;
  for (std::size_t lane = 1; lane <= known.size(); ++lane) {
    if (!known[lane - 1]) others.push_back(lane);
  }
  const auto laneOf = [&](std::size_t k) { return others[k]; };
  ForEachInBatches(race, others.size(), pool, {}, laneOf, [&](std::size_t k) {
    table.fileTimes[others[k] - 1] = RaceCar(race, CarAt(race, others[k])).time;
  });
}

}  // namespace

std::optional<std::vector<std::size_t>> StudyLanes(const Race& race,
                                                   const std::optional<std::string>& car,
                                                   std::string& error) {
  std::vector<std::size_t> lanes;
  std::string names;
  for (std::size_t n = 1; n <= race.Lanes().Count(); ++n) {
    const std::string name = CarAt(race, n).Name();
    if (!car || name == *car) lanes.push_back(n);
    names += (names.empty() ? "\"" : ", \"") + Printable(name) + "\"";
  }
  if (car && lanes.empty()) {
    error = "no car is named \"" + Printable(*car) + "\"; the cars are " +
            (names.empty() ? std::string("none") : names);
    return std::nullopt;
  }
  return lanes;
}

std::size_t StudyLaneCount(std::size_t cars, const std::vector<StudyAxis>& axes) {
  // Counted in floating point: a grid of large axes must not wrap around.
  double variants = 1;
  for (const StudyAxis& axis : axes) variants *= static_cast<double>(axis.values.size());
  const double lanes = static_cast<double>(cars) * (1 + variants);
  return lanes >= static_cast<double>(kMaxLanes) ? kMaxLanes + 1 : static_cast<std::size_t>(lanes);
}

bool RaceHasRub(const Race& race) {
  for (std::size_t lane = 1; lane <= race.Lanes().Count(); ++lane) {
    if (HasRub(CarAt(race, lane))) return true;
  }
  return false;
}

std::size_t SensitivityLaneCount(std::size_t cars, bool rub) {
  return cars * (1 + DesignChanges(rub).size() * kSidesPerChange);
}

StudyTable RunStudy(const Race& race, const std::vector<std::size_t>& lanes,
                    const std::vector<StudyAxis>& axes, const LaneProgress& progress,
                    WorkerPool* pool) {
  StudyTable table;
  for (const StudyAxis& axis : axes) {
    table.attributes.push_back(CarAttributeName(axis.attribute));
    table.units.emplace_back(CarAttributeUnit(axis.attribute.property));
  }
  // Each car as the file has it, then its variants: point 0 of a car is
  // the car itself, point p its grid point p - 1.
  const std::size_t grid = GridSize(axes);
  const std::size_t perCar = 1 + grid;
  table.rows.resize(lanes.size() * perCar);
  const auto laneOfRow = [&](std::size_t row) { return lanes[row / perCar]; };
  ForEachInBatches(race, table.rows.size(), pool, progress, laneOfRow, [&](std::size_t row) {
    const std::size_t lane = lanes[row / perCar];
    const std::size_t point = row % perCar;
    const Car& car = CarAt(race, lane);
    if (point == 0) {
      std::vector<double> own;
      for (const StudyAxis& axis : axes) own.push_back(car.Get(axis.attribute));
      table.rows[row] = RowFor(race, lane, car, true, std::move(own));
      return;
    }
    const std::vector<double> values = GridValues(axes, point - 1);
    const Car variant = Variant(car, axes, values);
    table.rows[row] = RowFor(race, lane, variant, false, values);
    table.rows[row].notes = KitNotes(car, axes, values);
  });
  for (std::size_t row = 0; row < table.rows.size(); ++row) {
    table.rows[row].ownTime = table.rows[row - row % perCar].time;
  }
  AddFileTimes(race, table, pool);
  return table;
}

std::vector<Car> StudyCars(const Race& race, const std::vector<std::size_t>& lanes,
                           const std::vector<StudyAxis>& axes) {
  std::vector<Car> cars;
  const std::size_t grid = GridSize(axes);
  for (const std::size_t lane : lanes) {
    const Car& car = CarAt(race, lane);
    for (std::size_t point = 0; point < grid; ++point) {
      const std::vector<double> values = GridValues(axes, point);
      cars.push_back(Variant(car, axes, values));
      cars.back().SetName(VariantName(car, axes, values));
    }
  }
  return cars;
}

SensitivityTable RunSensitivity(const Race& race, const std::vector<std::size_t>& lanes,
                                const LaneProgress& progress, WorkerPool* pool) {
  SensitivityTable table;
  const std::span<const DesignChange> designChanges = DesignChanges(RaceHasRub(race));
  const std::size_t changeCount = designChanges.size();
  table.cars.resize(lanes.size());
  const auto laneOfCar = [&](std::size_t k) { return lanes[k]; };
  ForEachInBatches(race, lanes.size(), pool, {}, laneOfCar, [&](std::size_t k) {
    const Car& car = CarAt(race, lanes[k]);
    SensitivityCar& entry = table.cars[k];
    entry.lane = lanes[k];
    entry.car = car.Name();
    const Outcome outcome = RaceCar(race, car);
    entry.notRaced = outcome.notRaced;
    entry.time = outcome.time;
    if (entry.time) entry.rows.resize(changeCount);
  });
  // Every change of every car that raced, side by side.
  const auto laneOfChange = [&](std::size_t piece) { return lanes[piece / changeCount]; };
  const std::size_t changes = lanes.size() * changeCount;
  ForEachInBatches(race, changes, pool, progress, laneOfChange, [&](std::size_t piece) {
    SensitivityCar& entry = table.cars[piece / changeCount];
    if (!entry.time) return;
    const Car& car = CarAt(race, entry.lane);
    entry.rows[piece % changeCount] =
        RowOfChange(race, car, *entry.time, designChanges[piece % changeCount]);
  });
  for (SensitivityCar& entry : table.cars) {
    // The biggest gain (the most negative effect) first; changes that
    // cannot be had last.
    std::stable_sort(entry.rows.begin(), entry.rows.end(),
                     [](const SensitivityRow& a, const SensitivityRow& b) {
                       if (a.effect.has_value() != b.effect.has_value())
                         return a.effect.has_value();
                       return a.effect && *a.effect < *b.effect;
                     });
  }
  return table;
}
