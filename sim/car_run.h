#ifndef RACE_SIM_CAR_RUN_H_
#define RACE_SIM_CAR_RUN_H_

#include <cstddef>
#include <functional>
#include <vector>

#include "car/car.h"
#include "lane/lane_run.h"
#include "sim/probe_list.h"
#include "sim/probe_result.h"
#include "sim/trace_row.h"
#include "track/track.h"

class PieceFlow;

// How far the run of one car came.
enum class CarRunEnd {
  kNotPlaced,  // it could not be set on the track (or its job was given up)
  kNotTraced,  // its path could not be traced
  kRan,        // it ran, to the finish or until it broke off
};

// What the run of one car left besides its records.
struct CarRunOutcome {
  CarRunEnd end = CarRunEnd::kNotPlaced;
  std::size_t records = 0;  // its records are 1..records of the results
  bool failed = false;      // the run broke off: the car could not start or stopped short
  // oz, the least normal force of an axle over the run; negative where a
  // wheel pair lifted off (RunSimulation::LeastNormal).
  double leastNormal = 0;
};

// The share of a memory budget that the run of one car among others waits
// for: it begins as piece `piece` of `flow` once set on the track, holding
// its path, what its run keeps for the rows, and `bytesBeside` more. Without
// a flow it begins at once.
struct CarRunShare {
  PieceFlow* flow = nullptr;
  std::size_t piece = 0;
  std::size_t bytesBeside = 0;
};

// Takes the rows of a car's whole run once it has run, from a source that
// lasts until it returns.
using CarRunRows = std::function<void(const TraceRowSource&)>;

// About the bytes that the lane holds while its car runs, once set on the
// track: its traced path, and with `rows` what its run keeps for the rows.
std::size_t CarRunBytes(const LaneRun& lane, bool rows);

// Runs the lane's car on the prepared track at the lane's step: stands it
// on the start line, waits for its share, traces its path and runs it over
// `probes`, its records going to `results` as RunSimulation writes them.
// With `rows`, they are handed the rows of the whole run on this thread.
// The lane keeps its path.
CarRunOutcome RunCar(const Track& track, LaneRun& lane, const ProbeList& probes,
                     std::vector<ProbeResult>& results, const CarRunShare& share = {},
                     const CarRunRows& rows = {});

// A car run on a lane of its own: the lane, its records and how far it came.
struct SoloCarRun {
  LaneRun lane;
  std::vector<ProbeResult> results;
  CarRunOutcome outcome;
};

// Runs `car` as RunCar does, on a lane of its own at `step`.
SoloCarRun RunCarAlone(const Track& track, Car car, double step, const ProbeList& probes);

#endif  // RACE_SIM_CAR_RUN_H_
