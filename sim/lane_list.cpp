#include "sim/lane_list.h"

#include "sim/ideal_time.h"
#include "sim/run_simulation.h"

void LaneList::Add(std::unique_ptr<LaneRun> run) {
  if (!run) return;
  nodes_.push_back(LaneNode{std::move(run), {}, 0, false});
}

const LaneNode* LaneList::NodeAt(std::size_t n) const {
  if (n == 0) n = 1;
  return n <= nodes_.size() ? &nodes_[n - 1] : nullptr;
}

LaneNode* LaneList::Node(std::size_t n) { return const_cast<LaneNode*>(NodeAt(n)); }

void LaneList::ExpectRuns(const ProbeList& probes) {
  records_->Expect(nodes_.size() * RunSimulation::MostRecords(probes));
}

bool LaneList::SetOnTrack(std::size_t n) {
  LaneNode* node = Node(n);
  return node && node->run->SetOnTrack();
}

bool LaneList::Trace(std::size_t n) {
  LaneNode* node = Node(n);
  return node && node->run->Trace();
}

bool LaneList::SetStep(std::size_t n, double step) {
  LaneNode* node = Node(n);
  return node && node->run->SetStep(step);
}

std::size_t LaneList::ExpectedRunBytes(std::size_t n, bool rows) const {
  const LaneNode* node = NodeAt(n);
  if (node == nullptr || n == 0) return 0;
  return CarRunBytes(*node->run, rows);
}

CarRunEnd LaneList::RunLane(const Track& track, std::size_t n, const ProbeList& probes,
                            const CarRunShare& share, const CarRunRows& rows,
                            LaneIdealTime* ideal) {
  LaneNode* node = Node(n);
  if (!node) return CarRunEnd::kNotPlaced;
  // The run writes into a vector of its own, which the thread's heap gives
  // again to its next lane; the store keeps what it wrote.
  std::vector<ProbeResult> results;
  const CarRunOutcome outcome = RunCar(track, *node->run, probes, results, share, rows);
  if (outcome.end != CarRunEnd::kRan) return outcome.end;
  node->resultCount = outcome.records;
  node->results = records_->Keep(results);
  node->failed = outcome.failed;
  if (ideal != nullptr) {
    if (const std::optional<Car> idealCar = IdealCarOnPath(*node->run)) {
      *ideal = {true, IdealFinishTimeOnPath(track, *node->run, *idealCar)};
    }
  }
  // The records hold what the report needs; the path is not needed again,
  // so a race's memory grows with its records, not with lanes times samples.
  node->run->ReleasePath();
  return outcome.end;
}

bool LaneList::ReleasePath(std::size_t n) {
  LaneNode* node = Node(n);
  if (!node) return false;
  node->run->ReleasePath();
  return true;
}
