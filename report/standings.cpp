/*
 * Turns the lanes' records into one ranked block of entries per probe and hands each to the
 * caller. A single vector of entries is carried through the whole loop: each ranking starts from
 * the order the last one left, which is what keeps equal times in their earlier order. The caller
 * gets that same vector by reference, so its contents change with the next block.
 */
#include "report/standings.h"

#include <utility>

#include "base/worker_pool.h"
#include "report/standings_ranking.h"

namespace {

std::vector<StandingsEntry> BuildStandings(const LaneList& lanes, const std::vector<bool>& raced) {
  std::vector<StandingsEntry> entries;
  entries.reserve(lanes.Count());
  for (std::size_t i = 1; i <= lanes.Count(); ++i) {
    if (raced.empty() || raced[i - 1]) entries.push_back({i});
  }
  return entries;
}

}  // namespace

double LeaderTime(const std::vector<StandingsEntry>& entries) {
  // Entries that reached the probe come first, so a front entry that did not means that none did.
  return !entries.empty() && entries.front().reached ? entries.front().time : 0;
}

double SplitDistance(const StandingsEntry& entry, double leaderTime) {
  return (entry.time - leaderTime) * entry.speed;
}

void ForEachStandingsBlock(
    const LaneList& lanes, const ProbeList& probes,
    const std::function<void(std::size_t probe, const std::vector<StandingsEntry>& entries)>& block,
    WorkerPool* pool, const std::vector<bool>& raced) {
  if (lanes.Count() == 0) return;
  // The memory of the entries and of the room to sort them is touched for
  // the first time while the threads gather the records.
  std::vector<StandingsEntry> entries;
  std::vector<StandingsEntry> room;
  RecordIndex index(lanes, probes.Count(), pool, [&] {
    entries = BuildStandings(lanes, raced);
    if (pool != nullptr && pool->Jobs() > 1) room = entries;
  });
  StandingsRanker ranker(index, std::move(room));
  for (std::size_t p = 1; p <= probes.Count(); ++p) {
    if (p < probes.Count() && !index.AnyLane(p)) continue;
    ranker.Rank(entries, p, pool);
    block(p, entries);
  }
}
