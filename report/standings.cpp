#include "report/standings.h"

#include <algorithm>
#include <compare>

#include "base/worker_pool.h"

namespace {

// For every lane and probe, the lane's first record that answers the probe.
// Built in one pass over each lane's records and sized by the records, not
// by lanes times probes (most probes of a race may be time probes that no
// record answers), so that the standings of all probes cost time in
// proportion to lanes times the probes that have a block.
class RecordIndex {
 public:
  RecordIndex(const LaneList& lanes, std::size_t probeCount)
      : lanes_(lanes), laneStart_(lanes.Count() + 1, 0), anyLane_(probeCount + 1, false) {
    for (std::size_t i = 1; i <= lanes.Count(); ++i) {
      const LaneNode& node = *lanes.NodeAt(i);
      const std::size_t begin = entries_.size();
      for (std::size_t k = 1; k <= node.resultCount && k < node.results.size(); ++k) {
        const std::size_t probe = node.results[k].probe;
        if (probe == kNoProbe || probe > probeCount) continue;
        entries_.push_back({probe, k});
        anyLane_[probe] = true;
      }
      // By probe, and for a probe answered twice by the earlier record.
      std::sort(entries_.begin() + static_cast<std::ptrdiff_t>(begin), entries_.end());
      laneStart_[i] = entries_.size();
    }
  }

  // Lane `lane`'s record for probe `probe` (both from 1); none when it has
  // none.
  const ProbeResult* Find(std::size_t lane, std::size_t probe) const {
    const auto begin = entries_.begin() + static_cast<std::ptrdiff_t>(laneStart_[lane - 1]);
    const auto end = entries_.begin() + static_cast<std::ptrdiff_t>(laneStart_[lane]);
    const auto it = std::lower_bound(begin, end, Entry{probe, 0});
    if (it == end || it->probe != probe) return nullptr;
    return &lanes_.NodeAt(lane)->results[it->record];
  }
  // True when some lane has a record for the probe.
  bool AnyLane(std::size_t probe) const { return anyLane_[probe]; }

 private:
  struct Entry {
    std::size_t probe = 0;
    std::size_t record = 0;
    auto operator<=>(const Entry&) const = default;
  };

  const LaneList& lanes_;
  std::vector<Entry> entries_;          // lane by lane, each lane's by probe
  std::vector<std::size_t> laneStart_;  // lane i's entries end at laneStart_[i]
  std::vector<bool> anyLane_;           // by probe number
};

std::vector<StandingsEntry> BuildStandings(const LaneList& lanes) {
  std::vector<StandingsEntry> entries;
  entries.reserve(lanes.Count());
  for (std::size_t i = 1; i <= lanes.Count(); ++i) entries.push_back({i});
  return entries;
}

// Entries each thread loads at a time in a large block: the records lie
// all over memory, and several threads wait for them side by side.
constexpr std::size_t kEntriesPerPiece = 1024;

void LoadEntries(std::vector<StandingsEntry>& entries, std::size_t first, std::size_t last,
                 const RecordIndex& index, std::size_t probe) {
  for (std::size_t n = first; n < last; ++n) {
    StandingsEntry& e = entries[n];
    const ProbeResult* r = index.Find(e.lane, probe);
    e.time = r ? r->time : 0;
    e.speed = r ? r->speed : 0;
    e.acceleration = r ? r->acceleration : 0;
    e.reached = r && !(r->speed == 0 && r->acceleration == 0);
  }
}

void LoadStandings(std::vector<StandingsEntry>& entries, const RecordIndex& index,
                   std::size_t probe, WorkerPool* pool) {
  const std::size_t pieces = (entries.size() + kEntriesPerPiece - 1) / kEntriesPerPiece;
  if (pool == nullptr || pool->Jobs() == 1 || pieces < 2) {
    LoadEntries(entries, 0, entries.size(), index, probe);
    return;
  }
  pool->Run(pieces, [&](std::size_t k) {
    LoadEntries(entries, k * kEntriesPerPiece, std::min(entries.size(), (k + 1) * kEntriesPerPiece),
                index, probe);
  });
}

// Ascending time; a car that did not reach the probe ranks after every car
// that did. Equal keys keep the previous probe's order.
void SortStandings(std::vector<StandingsEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const StandingsEntry& a, const StandingsEntry& b) {
                     if (a.reached != b.reached) return a.reached;
                     return a.reached && a.time < b.time;
                   });
}

}  // namespace

double LeaderTime(const std::vector<StandingsEntry>& entries) {
  return !entries.empty() && entries.front().reached ? entries.front().time : 0;
}

double SplitDistance(const StandingsEntry& entry, double leaderTime) {
  return (entry.time - leaderTime) * entry.speed;
}

void ForEachStandingsBlock(
    const LaneList& lanes, const ProbeList& probes,
    const std::function<void(std::size_t probe, const std::vector<StandingsEntry>& entries)>& block,
    WorkerPool* pool) {
  std::vector<StandingsEntry> entries = BuildStandings(lanes);
  if (entries.empty()) return;
  const RecordIndex index(lanes, probes.Count());
  for (std::size_t p = 1; p <= probes.Count(); ++p) {
    if (p < probes.Count() && !index.AnyLane(p)) continue;
    LoadStandings(entries, index, p, pool);
    SortStandings(entries);
    block(p, entries);
  }
}
