#ifndef RACE_SIM_PROBE_LIST_H_
#define RACE_SIM_PROBE_LIST_H_

#include <cstddef>
#include <optional>
#include <vector>

// Trigger kinds of a probe.
enum ProbeKind : int {
  kPositionProbe = 0,
  kTimeProbe = 1,
  kSpeedProbe = 2,
  kAccelerationProbe = 3
};

// A trigger value of a run at which the car's state is recorded: a nose
// position (in), a time (s), a speed (in/s) or an acceleration (in/s^2).
struct Probe {
  double value = 0;
  int kind = kPositionProbe;
};

// The report's probes in file order, then the finish line once all lanes
// have run. Probes are numbered from 1.
class ProbeList {
 public:
  void Add(Probe probe) { probes_.push_back(probe); }
  std::size_t Count() const { return probes_.size(); }
  // A copy of probe n; none beyond the count. n = 0 gives the first probe.
  std::optional<Probe> Item(std::size_t n) const;

 private:
  std::vector<Probe> probes_;
};

#endif  // RACE_SIM_PROBE_LIST_H_
