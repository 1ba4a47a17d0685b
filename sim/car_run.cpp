/*
 * Takes one car through placing, waiting for its share of memory, tracing and running, and leaves
 * at the first step that fails, with the outcome telling how far it came. The solo variant passes
 * no flow, so it runs without waiting.
 */
#include "sim/car_run.h"

#include <memory>
#include <utility>

#include "base/piece_flow.h"
#include "sim/run_simulation.h"

std::size_t CarRunBytes(const LaneRun& lane, bool rows) {
  // Trace bytes count under the same condition that makes RunCar call KeepTrace; change both
  // together.
  const std::size_t perPoint =
      LaneRun::kBytesPerStoredPoint + (rows ? RunSimulation::TraceBytesPerPoint() : 0);
  return lane.ExpectedStoredPoints() * perPoint;
}

CarRunOutcome RunCar(const Track& track, LaneRun& lane, const ProbeList& probes,
                     std::vector<ProbeResult>& results, const CarRunShare& share,
                     const CarRunRows& rows) {
  CarRunOutcome outcome;
  const bool placed = lane.SetOnTrack();
  // A car that cannot be placed still takes its turn, holding nothing, so
  // that the pieces after it may begin.
  if (share.flow != nullptr) {
    const std::size_t bytes =
        placed ? CarRunBytes(lane, static_cast<bool>(rows)) + share.bytesBeside : 0;
    // A false Begin returns the default kNotPlaced, even for a car that was placed.
    if (!share.flow->Begin(share.piece, bytes)) return outcome;
  }
  if (!placed) return outcome;
  // Traced only after Begin, since the path is part of the bytes asked for.
  if (!lane.Trace()) {
    outcome.end = CarRunEnd::kNotTraced;
    return outcome;
  }
  RunSimulation simulation(track, lane, results, probes);
  if (rows) simulation.KeepTrace();
  outcome.end = CarRunEnd::kRan;
  outcome.records = simulation.Run();
  outcome.failed = simulation.Failed();
  outcome.leastNormal = simulation.LeastNormal();
  if (rows) {
    rows([&simulation](const TraceRowSink& sink) { simulation.VisitTraceRows(sink); });
  }
  return outcome;
}

SoloCarRun RunCarAlone(const Track& track, Car car, double step, const ProbeList& probes) {
  SoloCarRun run{LaneRun(&track, step), {}, {}};
  run.lane.SetCar(std::make_unique<Car>(std::move(car)));
  run.outcome = RunCar(track, run.lane, probes, run.results);
  return run;
}
