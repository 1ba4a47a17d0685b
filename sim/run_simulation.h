#ifndef RACE_SIM_RUN_SIMULATION_H_
#define RACE_SIM_RUN_SIMULATION_H_

#include <cstddef>
#include <vector>

#include "app/probe_list.h"
#include "lane/lane_run.h"
#include "sim/probe_result.h"
#include "track/track.h"

inline constexpr double kGravity = 386.088;      // in/s^2
inline constexpr double kInfinity = 1000000;     // radius of a straight piece; never-stopping coast
inline constexpr double kAirDensity = 1.8677e-06;  // oz*s^2/in^4

// One car's run down its lane, from rest to the finish, piece by piece in
// closed form. `results` receives the records at indexes 1..recordCount
// (index 0 is used only for a car that cannot start).
class RunSimulation {
 public:
  RunSimulation(const Track& track, const LaneRun& laneRun, std::vector<ProbeResult>& results,
                const ProbeList& probes);
  // Runs the three phases; returns recordCount. Called once.
  std::size_t Run();
  // True when the run broke off: the car could not start or stopped short.
  bool Failed() const { return failed_; }

  // ... the constants, phases and helpers are the implementer's (sim/).
 private:
  const Track& track_;
  const LaneRun& laneRun_;
  std::vector<ProbeResult>& results_;
  const ProbeList& probes_;
  bool failed_ = false;
};

#endif  // RACE_SIM_RUN_SIMULATION_H_
