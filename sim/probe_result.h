#ifndef RACE_SIM_PROBE_RESULT_H_
#define RACE_SIM_PROBE_RESULT_H_

#include <cstddef>

#include "sim/energy_balance.h"
#include "sim/forces.h"

// Which probe a record answers when it answers none (a filler record of a
// broken-off run beyond the probes).
inline constexpr std::size_t kNoProbe = 0;

// The state of a car at one probe passage or at the finish line. Forces in
// oz, energies in oz*in, lengths in in, times in s.
struct ProbeResult {
  double time = 0;              // s since the start
  double speed = 0;             // in/s along the path
  double acceleration = 0;      // in/s^2: force * g / W
  double position = 0;          // in, nose position along the track
  double terminalVelocity = 0;  // in/s; 0 under a force that is not positive
  double coastingTime = 0;      // s; kInfinity when the car would not stop
  double coastingDistance = 0;  // in; kInfinity when the car would not stop
  double cmX = 0;               // in, horizontal CM position of the sample there
  double cmHeight = 0;          // in, CM height of that sample
  int trigger = 0;              // always 0 (position)
  // The forces of the piece that ended here; its `force` is 0 when the car
  // stopped in that piece. `radius` is kInfinity on a straight piece.
  PieceForces forces;
  double aeroDrag = 0;  // oz, k * speed^2
  // Where its energy has gone by here.
  EnergyBalance energy;
  // The probe this record answers: its number in the probe list (from 1),
  // the probe count + 1 for the finish line (the finish probe is appended
  // after the lanes have run), or kNoProbe.
  std::size_t probe = kNoProbe;
};

#endif  // RACE_SIM_PROBE_RESULT_H_
