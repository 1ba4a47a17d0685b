#ifndef RACE_REPORT_STANDINGS_H_
#define RACE_REPORT_STANDINGS_H_

#include <cstddef>
#include <functional>
#include <vector>

#include "sim/lane_list.h"
#include "sim/probe_list.h"
#include "sim/probe_result.h"

class WorkerPool;

// One lane's place in the standings of one probe.
struct StandingsEntry {
  std::size_t lane = 0;     // from 1
  double time = 0;          // s
  double speed = 0;         // in/s
  double acceleration = 0;  // in/s^2
  bool reached = false;     // the lane has a record for the probe with the car moving or pushing
};

// True when a record shows the car at the probe: moving, or pushed on. A
// car at rest with nothing to move it never got there.
inline bool ReachedAt(double speed, double acceleration) {
  return !(speed == 0 && acceleration == 0);
}

// The standings' order: ascending time; a car that did not reach the probe
// ranks after every car that did. Equal keys keep the previous probe's
// order (the standings are sorted stably).
inline bool RanksBefore(const StandingsEntry& a, const StandingsEntry& b) {
  if (a.reached != b.reached) return a.reached;
  return a.reached && a.time < b.time;
}

// The time behind the leader of a block that a car's split counts from: the
// first entry's when it reached the probe, else 0.
double LeaderTime(const std::vector<StandingsEntry>& entries);

// How far behind the leader the car is, at its own speed (in).
double SplitDistance(const StandingsEntry& entry, double leaderTime);

// Calls `block` with the standings of every probe that has a block in the
// report, in probe order: the finish (the last probe) always, a file's
// probe when some lane recorded it. The entries are sorted by time; a car
// that did not reach the probe ranks after every car that did, and equal
// times keep the order of the block before. With a pool, the records are
// gathered, and a block of many lanes is looked up and sorted, on its
// threads. The lanes `raced` says false of (by lane number - 1) are left
// out; with `raced` empty, none is.
void ForEachStandingsBlock(
    const LaneList& lanes, const ProbeList& probes,
    const std::function<void(std::size_t probe, const std::vector<StandingsEntry>& entries)>& block,
    WorkerPool* pool = nullptr, const std::vector<bool>& raced = {});

#endif  // RACE_REPORT_STANDINGS_H_
