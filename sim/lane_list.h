#ifndef RACE_SIM_LANE_LIST_H_
#define RACE_SIM_LANE_LIST_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "lane/lane_run.h"
#include "sim/car_run.h"
#include "sim/probe_list.h"
#include "sim/probe_result.h"
#include "sim/record_store.h"
#include "sim/trace_row.h"
#include "track/track.h"

// One lane: its car with the traced path, and the records of its run.
struct LaneNode {
  std::unique_ptr<LaneRun> run;
  // Records 1..resultCount of the lane's run; index 0 is the slot of a car
  // that could not start. Empty until the lane has run; held by the list's
  // record store.
  std::span<const ProbeResult> results;
  std::size_t resultCount = 0;
  // The run broke off: the car could not start or stopped short.
  bool failed = false;
};

// The ideal finish time of a lane's car (IdealFinishTime), found on the
// lane's path as it ran; not known when its ideal car could not take that
// path (IdealCarOnPath), or the lane did not run.
struct LaneIdealTime {
  bool known = false;
  std::optional<double> time;
};

// The lanes of a race, numbered from 1 in the order the cars were read.
class LaneList {
 public:
  // Appends a lane for `run`; nothing happens when given none.
  void Add(std::unique_ptr<LaneRun> run);
  std::size_t Count() const { return nodes_.size(); }
  // Lane n; none beyond the count. n = 0 gives the first lane.
  const LaneNode* NodeAt(std::size_t n) const;

  // Makes room for the records of every lane's run over `probes`: call
  // before the lanes run.
  void ExpectRuns(const ProbeList& probes);
  // Each stage of lane n; false when there is no lane n.
  bool SetOnTrack(std::size_t n);
  bool Trace(std::size_t n);
  bool SetStep(std::size_t n, double step);
  // Runs lane n's car on the prepared track as RunCar does, with its share
  // of the memory budget and its rows, keeps its records and forgets its
  // path; kNotPlaced when there is no lane n. `rows` is called on this
  // thread. With `ideal`, the ideal time of the car is found there too,
  // while the path is at hand.
  CarRunEnd RunLane(const Track& track, std::size_t n, const ProbeList& probes,
                    const CarRunShare& share = {}, const CarRunRows& rows = {},
                    LaneIdealTime* ideal = nullptr);
  // About the bytes that lane n holds while it runs, once set on the track:
  // its traced path, and with `rows` what its run keeps for the rows. 0
  // when there is no lane n.
  std::size_t ExpectedRunBytes(std::size_t n, bool rows) const;
  // Forgets lane n's traced path, keeping its car; false when there is no
  // lane n.
  bool ReleasePath(std::size_t n);

 private:
  LaneNode* Node(std::size_t n);

  std::vector<LaneNode> nodes_;
  // Behind a pointer so that the list moves as a value does.
  std::unique_ptr<RecordStore> records_ = std::make_unique<RecordStore>();
};

#endif  // RACE_SIM_LANE_LIST_H_
