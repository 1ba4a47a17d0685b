#ifndef RACE_SIM_PROBE_RESULT_H_
#define RACE_SIM_PROBE_RESULT_H_

#include <cstddef>

// Which probe a record answers when it answers none (a filler record of a
// broken-off run beyond the probes).
inline constexpr std::size_t kNoProbe = 0;

// The state of a car at one probe passage or at the finish line. Forces in
// oz, energies in oz*in, lengths in in, times in s.
struct ProbeResult {
  double time = 0;
  double speed = 0;
  double acceleration = 0;  // force * g / W
  double position = 0;      // nose position along the track
  double terminalVelocity = 0;
  double coastingTime = 0;      // 1000000 when the car would not stop
  double coastingDistance = 0;  // 1000000 when the car would not stop
  double cmX = 0;
  double cmHeight = 0;
  double radius = 0;  // signed radius of the CM path; 1000000 when straight
  double slope = 0;   // direction of motion
  int trigger = 0;    // always 0 (position)
  double force = 0;   // along the path, air drag not included
  double normalFront = 0, normalRear = 0;
  double axleFrictionFront = 0, axleFrictionRear = 0;
  double treadDragFront = 0, treadDragRear = 0;
  double aeroDrag = 0;
  double centrifugalFront = 0, centrifugalRear = 0;
  double gravityFront = 0, gravityRear = 0;
  double axleForceFrontV = 0, axleForceRearV = 0;
  double axleForceFrontH = 0, axleForceRearH = 0;
  double kineticEnergy = 0;
  double workAxleFront = 0, workAxleRear = 0, workTreadFront = 0, workTreadRear = 0, workAero = 0;
  double wheelEnergy = 0;
  double potentialEnergy = 0;
  // The probe this record answers: its number in the probe list (from 1),
  // the probe count + 1 for the finish line (the finish probe is appended
  // after the lanes have run), or kNoProbe.
  std::size_t probe = kNoProbe;
};

#endif  // RACE_SIM_PROBE_RESULT_H_
