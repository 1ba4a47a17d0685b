/*
 * Collects the lanes' records into one flat array, ordered by probe within each lane, and ranks
 * the lanes from it for one probe at a time. A small block is loaded and sorted on the calling
 * thread. A larger one is cut into runs that the pool loads and sorts, and neighbouring runs are
 * then merged until one is left. Sorts and merges are stable and start from the previous order, so
 * both ways give the same result.
 */
#include "report/standings_ranking.h"

#include <algorithm>
#include <cmath>

#include "base/worker_pool.h"

RecordIndex::RecordIndex(const LaneList& lanes, std::size_t probeCount, WorkerPool* pool,
                         const std::function<void()>& meanwhile)
    : lanes_(std::make_unique_for_overwrite<Span[]>(lanes.Count())), anyLane_(probeCount + 1) {
  const std::size_t pieces = PiecesOf(lanes.Count(), kLanesPerPiece);
  // Piece k leaves its count in slot k + 1, so that the running sum turns slot k into the place
  // where piece k starts: counts of 3, 5 and 2 become 0, 3, 8 and 10. Each piece then fills its
  // own part of the array without locking.
  std::vector<std::size_t> starts(pieces + 1, 0);
  ForEachPiece(pool, pieces, [&](std::size_t k) {
    for (std::size_t i = FirstLane(k); i <= LastLane(lanes, k); ++i) {
      starts[k + 1] += RecordCount(*lanes.NodeAt(i));
    }
  });
  for (std::size_t k = 0; k < pieces; ++k) starts[k + 1] += starts[k];
  // Room for every counted record. Gather may drop some, and the slots left over at the end of a
  // piece stay unset, outside every lane's span.
  entries_ = std::make_unique_for_overwrite<Entry[]>(starts.back());
  const std::function<void(std::size_t)> gather = [&](std::size_t k) {
    Gather(lanes, k, starts[k], probeCount);
  };
  if (!SideBySide(pool, pieces)) {
    meanwhile();
    ForEachPiece(pool, pieces, gather);
    return;
  }
  // The threads use `gather` and `starts`, which are locals here, so Wait has to come before the
  // return.
  pool->Start(pieces, gather);
  meanwhile();
  pool->Wait();
}

std::size_t RecordIndex::LastLane(const LaneList& lanes, std::size_t piece) {
  return std::min(lanes.Count(), (piece + 1) * kLanesPerPiece);
}

std::size_t RecordIndex::RecordCount(const LaneNode& node) {
  // Records count from 1, so a vector of n elements holds at most n - 1 of them. The check for
  // empty keeps size() - 1 from wrapping around.
  return node.results.empty() ? 0 : std::min(node.resultCount, node.results.size() - 1);
}

void RecordIndex::Gather(const LaneList& lanes, std::size_t k, std::size_t start,
                         std::size_t probeCount) {
  std::size_t next = start;
  std::vector<Answer> answers;
  for (std::size_t i = FirstLane(k); i <= LastLane(lanes, k); ++i) {
    const LaneNode& node = *lanes.NodeAt(i);
    answers.clear();
    for (std::size_t r = 1; r <= RecordCount(node); ++r) {
      const std::size_t probe = node.results[r].probe;
      if (probe == kNoProbe || probe > probeCount) continue;
      answers.emplace_back(probe, r);
      // Looked at first, so that the threads do not keep taking the
      // flag's memory from one another once it is set.
      if (!AnyLane(probe)) anyLane_[probe].store(true, std::memory_order_relaxed);
    }
    // By probe, and for a probe answered twice the earlier record.
    std::sort(answers.begin(), answers.end());
    lanes_[i - 1].begin = next;
    for (std::size_t a = 0; a < answers.size(); ++a) {
      if (a > 0 && answers[a].first == answers[a - 1].first) continue;
      const ProbeResult& result = node.results[answers[a].second];
      entries_[next++] = {answers[a].first, {result.time, result.speed, result.acceleration}};
    }
    lanes_[i - 1].end = next;
  }
}

namespace {

using Loaded = StandingsRanker::Loaded;

// Loads into `to` [first, last) the entries of the lanes of `from` there, in
// that order (`to` may be `from`).
Loaded LoadEntries(const std::vector<StandingsEntry>& from, std::vector<StandingsEntry>& to,
                   std::size_t first, std::size_t last, RecordIndex& index, std::size_t probe) {
  Loaded loaded;
  for (std::size_t n = first; n < last; ++n) {
    // Taken out before the entry is written, because both vectors may be the same one.
    const std::size_t lane = from[n].lane;
    const StandingsRecord* r = index.Next(lane, probe);
    StandingsEntry& e = to[n];
    e.lane = lane;
    e.time = r ? r->time : 0;
    e.speed = r ? r->speed : 0;
    e.acceleration = r ? r->acceleration : 0;
    e.reached = r && ReachedAt(r->speed, r->acceleration);
    // A NaN time compares as equal to every other time, which breaks the consistent order that
    // sorting and merging rely on. The time of a car that did not reach the probe is not compared,
    // so it does no harm.
    loaded.ordered = loaded.ordered && !(e.reached && std::isnan(e.time));
    // Ties count as sorted. The first entry is not compared with the one before it, which belongs
    // to another piece that may still be loading.
    loaded.sorted = loaded.sorted && (n == first || !RanksBefore(e, to[n - 1]));
  }
  return loaded;
}

void SortWhole(std::vector<StandingsEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), RanksBefore);
}

std::vector<StandingsEntry>::iterator At(std::vector<StandingsEntry>& entries, std::size_t n) {
  return entries.begin() + static_cast<std::ptrdiff_t>(n);
}

// How many of the first `count` entries of the merge of left [0, leftSize)
// and right [0, rightSize) come from the left, when the left one goes
// first on equal keys: the fewest for which the last right entry taken
// ranks before the next left one.
std::size_t TakenFromLeft(const StandingsEntry* left, std::size_t leftSize,
                          const StandingsEntry* right, std::size_t rightSize, std::size_t count) {
  // Binary search over the possible shares of the left side. When the right side is shorter than
  // `count`, the left must supply the rest, and this lower bound also keeps the index into `right`
  // in range. Left times 1, 3 and right times 2, 3 with a count of 3 start at low 1, high 2; the
  // right 3 does not rank before the left 3, so the answer is 2.
  std::size_t low = count > rightSize ? count - rightSize : 0;
  std::size_t high = std::min(count, leftSize);
  while (low < high) {
    const std::size_t taken = low + (high - low) / 2;
    if (RanksBefore(right[count - taken - 1], left[taken])) {
      high = taken;
    } else {
      low = taken + 1;
    }
  }
  return low;
}

}  // namespace

void StandingsRanker::Rank(std::vector<StandingsEntry>& entries, std::size_t probe,
                           WorkerPool* pool) {
  const std::size_t jobs = pool == nullptr ? 1 : pool->Jobs();
  // Here the wanted number of pieces goes in and the size of one piece comes out, with a minimum
  // below which a thread is not worth its cost.
  const std::size_t pieceSize =
      std::max(kMinEntriesPerSortPiece, PiecesOf(entries.size(), jobs * kSortPiecesPerJob));
  if (!SideBySide(pool, PiecesOf(entries.size(), pieceSize))) {
    const Loaded loaded = LoadEntries(entries, entries, 0, entries.size(), index_, probe);
    if (!loaded.ordered || !loaded.sorted) SortWhole(entries);
    return;
  }
  const Loaded loaded = LoadAndSortPieces(entries, probe, pieceSize, *pool);
  // `entries` still has the previous probe's order, since the pieces were written to merged_.
  // Loading it again and sorting it whole repeats exactly what happens without a pool.
  if (!loaded.ordered) {
    LoadEntries(entries, entries, 0, entries.size(), index_, probe);
    SortWhole(entries);
    return;
  }
  entries.swap(merged_);
  // When no piece needed sorting and the borders between them are in order too, the runs already
  // form one sorted list.
  if (loaded.sorted && RunsInOrder(entries)) return;
  const std::size_t stretchSize =
      std::max(kMinEntriesPerStretch, PiecesOf(entries.size(), jobs * kStretchesPerJob));
  // runs_ holds the start of each run and the end of the last, so two elements mean a single run.
  while (runs_.size() > 2) {
    MergeNeighbours(entries, stretchSize, *pool);
    entries.swap(merged_);
  }
}

Loaded StandingsRanker::LoadAndSortPieces(const std::vector<StandingsEntry>& entries,
                                          std::size_t probe, std::size_t pieceSize,
                                          WorkerPool& pool) {
  merged_.resize(entries.size());
  runs_.clear();
  for (std::size_t n = 0; n < entries.size(); n += pieceSize) runs_.push_back(n);
  runs_.push_back(entries.size());
  std::atomic<bool> ordered = true;
  std::atomic<bool> sorted = true;
  pool.Run(runs_.size() - 1, [&](std::size_t k) {
    const Loaded loaded = LoadEntries(entries, merged_, runs_[k], runs_[k + 1], index_, probe);
    if (!loaded.ordered) ordered.store(false, std::memory_order_relaxed);
    if (loaded.sorted) return;
    sorted.store(false, std::memory_order_relaxed);
    std::stable_sort(At(merged_, runs_[k]), At(merged_, runs_[k + 1]), RanksBefore);
  });
  return {ordered.load(std::memory_order_relaxed), sorted.load(std::memory_order_relaxed)};
}

bool StandingsRanker::RunsInOrder(const std::vector<StandingsEntry>& entries) const {
  for (std::size_t r = 1; r + 1 < runs_.size(); ++r) {
    // Only a later run's first entry that ranks strictly before its left neighbour breaks the
    // order; a tie is already where a stable merge would leave it.
    if (RanksBefore(entries[runs_[r]], entries[runs_[r] - 1])) return false;
  }
  return true;
}

// Writes the part [begin, end) of the merge of two neighbouring runs. Both cuts are found from the
// unmerged runs alone, so stretches of one merge can run side by side: the end cut of one is the
// begin cut of the next.
void StandingsRanker::MergeStretch(const std::vector<StandingsEntry>& entries,
                                   const Stretch& stretch) {
  const StandingsEntry* left = entries.data() + stretch.first;
  const StandingsEntry* right = entries.data() + stretch.middle;
  const std::size_t leftSize = stretch.middle - stretch.first;
  const std::size_t rightSize = stretch.last - stretch.middle;
  const std::size_t begin = stretch.begin - stretch.first;
  const std::size_t end = stretch.end - stretch.first;
  const std::size_t leftBegin = TakenFromLeft(left, leftSize, right, rightSize, begin);
  const std::size_t leftEnd = TakenFromLeft(left, leftSize, right, rightSize, end);
  std::merge(left + leftBegin, left + leftEnd, right + (begin - leftBegin), right + (end - leftEnd),
             At(merged_, stretch.begin), RanksBefore);
}

void StandingsRanker::MergeNeighbours(const std::vector<StandingsEntry>& entries,
                                      std::size_t stretchSize, WorkerPool& pool) {
  const std::size_t runs = runs_.size() - 1;
  stretches_.clear();
  for (std::size_t r = 0; r < runs; r += 2) {
    const std::size_t first = runs_[r];
    const std::size_t middle = runs_[r + 1];
    // An odd last run gets an empty right side and is simply copied, as it must be in merged_ when
    // the vectors are swapped. Bounds 0, 4, 8, 10 give the merges 0-4-8 and 8-10-10.
    const std::size_t last = runs_[std::min(r + 2, runs)];
    for (std::size_t n = first; n < last; n += stretchSize) {
      stretches_.push_back({first, middle, last, n, std::min(n + stretchSize, last)});
    }
  }
  pool.Run(stretches_.size(), [&](std::size_t k) { MergeStretch(entries, stretches_[k]); });
  std::size_t kept = 0;
  // Keeps every second start and the final end, so 0, 4, 8, 10 becomes 0, 8, 10. Writing in place
  // works because `kept` never passes `r`.
  for (std::size_t r = 0; r < runs; r += 2) runs_[kept++] = runs_[r];
  runs_[kept++] = runs_[runs];
  runs_.resize(kept);
}
