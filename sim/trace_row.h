#ifndef RACE_SIM_TRACE_ROW_H_
#define RACE_SIM_TRACE_ROW_H_

#include <functional>

#include "sim/energy_balance.h"

// One point of a car's whole run: where it is, how fast it goes, and where
// its energy has gone so far. Lengths in in, times in s, energies in oz*in.
struct TraceRow {
  double cmDistance = 0;  // along the path of the centre of mass
  double position = 0;    // of the nose, along the track
  double cmX = 0;         // horizontal position of the centre of mass
  double cmHeight = 0;    // its height above the flat
  double tilt = 0;        // rad, direction of motion (negative downhill)
  double time = 0;
  double speed = 0;         // in/s
  double acceleration = 0;  // in/s^2
  EnergyBalance energy;
};

// Takes the rows of a car's run one by one, in the order of the run.
using TraceRowSink = std::function<void(const TraceRow&)>;
// Hands the rows of a run that has just run to a sink, as often as asked:
// the rows are made as they are taken, and none is kept.
using TraceRowSource = std::function<void(const TraceRowSink&)>;

#endif  // RACE_SIM_TRACE_ROW_H_
