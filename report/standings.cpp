#include "report/standings.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <utility>

#include "base/worker_pool.h"

namespace {

// What the standings show of a record. Left without initial values, as is
// an entry of the index: their memory is first touched by the thread that
// fills it.
struct StandingsRecord {
  double time;
  double speed;
  double acceleration;
};

// For every lane and probe, what the standings show of the lane's first
// record that answers the probe. Built in one pass over each lane's records
// and sized by the records, not by lanes times probes (most probes of a
// race may be time probes that no record answers), so that the standings of
// all probes cost time in proportion to lanes times the probes that have a
// block. The records lie all over memory and are read here once, lane by
// lane, rather than once a block in the order of the standings.
class RecordIndex {
 public:
  // On several threads, lanes in pieces: several threads wait for the
  // records side by side. The entries of all lanes lie in one allocation,
  // each piece in its own stretch of it, sized by its records, so that no
  // thread asks for memory and no entry is copied. This thread does
  // `meanwhile` first, while the others gather.
  RecordIndex(const LaneList& lanes, std::size_t probeCount, WorkerPool* pool,
              const std::function<void()>& meanwhile)
      : lanes_(std::make_unique_for_overwrite<Span[]>(lanes.Count())), anyLane_(probeCount + 1) {
    const std::size_t pieces = PiecesOf(lanes.Count(), kLanesPerPiece);
    std::vector<std::size_t> starts(pieces + 1, 0);
    ForEachPiece(pool, pieces, [&](std::size_t k) {
      for (std::size_t i = FirstLane(k); i <= LastLane(lanes, k); ++i) {
        starts[k + 1] += RecordCount(*lanes.NodeAt(i));
      }
    });
    for (std::size_t k = 0; k < pieces; ++k) starts[k + 1] += starts[k];
    entries_ = std::make_unique_for_overwrite<Entry[]>(starts.back());
    const std::function<void(std::size_t)> gather = [&](std::size_t k) {
      Gather(lanes, k, starts[k], probeCount);
    };
    if (!SideBySide(pool, pieces)) {
      meanwhile();
      ForEachPiece(pool, pieces, gather);
      return;
    }
    pool->Start(pieces, gather);
    meanwhile();
    pool->Wait();
  }

  // Lane `lane`'s record for probe `probe` (both from 1); none when it has
  // none. Each lane's probes are asked for in ascending order, and the
  // entries before the one asked for are passed over for good: a block
  // finds each lane's record in a step or two.
  const StandingsRecord* Next(std::size_t lane, std::size_t probe) {
    Span& span = lanes_[lane - 1];
    while (span.begin < span.end && entries_[span.begin].probe < probe) ++span.begin;
    if (span.begin == span.end || entries_[span.begin].probe != probe) return nullptr;
    return &entries_[span.begin].record;
  }
  // True when some lane has a record for the probe.
  bool AnyLane(std::size_t probe) const { return anyLane_[probe].load(std::memory_order_relaxed); }

 private:
  // Enough lanes to outweigh handing a piece out, few enough that a race
  // of a few thousand cars is shared evenly.
  static constexpr std::size_t kLanesPerPiece = 128;

  struct Entry {
    std::size_t probe;
    StandingsRecord record;
  };
  // Where a lane's entries lie, by probe, from the one a block may ask for
  // next.
  struct Span {
    std::size_t begin;
    std::size_t end;
  };
  // A record's probe and its number in the lane.
  using Answer = std::pair<std::size_t, std::size_t>;

  static std::size_t FirstLane(std::size_t piece) { return piece * kLanesPerPiece + 1; }
  static std::size_t LastLane(const LaneList& lanes, std::size_t piece) {
    return std::min(lanes.Count(), (piece + 1) * kLanesPerPiece);
  }
  static std::size_t RecordCount(const LaneNode& node) {
    return node.results.empty() ? 0 : std::min(node.resultCount, node.results.size() - 1);
  }

  // Fills piece k's stretch of the entries, from `start` on.
  void Gather(const LaneList& lanes, std::size_t k, std::size_t start, std::size_t probeCount) {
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

  std::unique_ptr<Span[]> lanes_;  // by lane number - 1
  std::unique_ptr<Entry[]> entries_;
  // By probe number; set by the threads that gather the entries.
  std::vector<std::atomic<bool>> anyLane_;
};

std::vector<StandingsEntry> BuildStandings(const LaneList& lanes) {
  std::vector<StandingsEntry> entries;
  entries.reserve(lanes.Count());
  for (std::size_t i = 1; i <= lanes.Count(); ++i) entries.push_back({i});
  return entries;
}

// Ascending time; a car that did not reach the probe ranks after every car
// that did. Equal keys keep the previous probe's order.
bool RanksBefore(const StandingsEntry& a, const StandingsEntry& b) {
  if (a.reached != b.reached) return a.reached;
  return a.reached && a.time < b.time;
}

// What loading a stretch of entries found.
struct Loaded {
  // No car reached the probe at a time that is not a number: the entries
  // have an order.
  bool ordered = true;
  // They are in it already, as a sort would leave them (standings often
  // stay the same from one probe to the next).
  bool sorted = true;
};

// Loads into `to` [first, last) the entries of the lanes of `from` there, in
// that order (`to` may be `from`).
Loaded LoadEntries(const std::vector<StandingsEntry>& from, std::vector<StandingsEntry>& to,
                   std::size_t first, std::size_t last, RecordIndex& index, std::size_t probe) {
  Loaded loaded;
  for (std::size_t n = first; n < last; ++n) {
    const std::size_t lane = from[n].lane;
    const StandingsRecord* r = index.Next(lane, probe);
    StandingsEntry& e = to[n];
    e.lane = lane;
    e.time = r ? r->time : 0;
    e.speed = r ? r->speed : 0;
    e.acceleration = r ? r->acceleration : 0;
    e.reached = r && !(r->speed == 0 && r->acceleration == 0);
    loaded.ordered = loaded.ordered && !(e.reached && std::isnan(e.time));
    loaded.sorted = loaded.sorted && (n == first || !RanksBefore(e, to[n - 1]));
  }
  return loaded;
}

// Loads and sorts the standings of block after block, on a pool's threads
// when the block is large. A stable sort has only one outcome for an order
// of its keys, so sorting pieces side by side and merging neighbours (the
// left one first on equal keys) gives the entries the order a sort of the
// whole gives. Each piece is sorted by the thread that loads it, while its
// entries are at hand; each merge of neighbours is cut into stretches of
// about the same length, where the merged order of the two crosses from one
// stretch to the next, so that the last merges run on every thread too.
// Without an order (a time that is not a number compares with nothing) the
// whole is loaded again in the order of the block before and sorted at
// once, as it always was. Entries in order already are left as they are.
class StandingsRanker {
 public:
  // `room` is the room for the loads and merges of a block, or none.
  StandingsRanker(RecordIndex& index, std::vector<StandingsEntry> room)
      : index_(index), merged_(std::move(room)) {}

  // `entries` in the order of the block before, sorted for `probe`.
  void Rank(std::vector<StandingsEntry>& entries, std::size_t probe, WorkerPool* pool) {
    const std::size_t jobs = pool == nullptr ? 1 : pool->Jobs();
    const std::size_t pieceSize =
        std::max(kMinEntriesPerSortPiece, PiecesOf(entries.size(), jobs * kSortPiecesPerJob));
    if (!SideBySide(pool, PiecesOf(entries.size(), pieceSize))) {
      const Loaded loaded = LoadEntries(entries, entries, 0, entries.size(), index_, probe);
      if (!loaded.ordered || !loaded.sorted) SortWhole(entries);
      return;
    }
    const Loaded loaded = LoadAndSortPieces(entries, probe, pieceSize, *pool);
    if (!loaded.ordered) {
      LoadEntries(entries, entries, 0, entries.size(), index_, probe);
      SortWhole(entries);
      return;
    }
    entries.swap(merged_);
    if (loaded.sorted && RunsInOrder(entries)) return;
    const std::size_t stretchSize =
        std::max(kMinEntriesPerStretch, PiecesOf(entries.size(), jobs * kStretchesPerJob));
    while (runs_.size() > 2) {
      MergeNeighbours(entries, stretchSize, *pool);
      entries.swap(merged_);
    }
  }

 private:
  // Enough entries to outweigh handing a piece out.
  static constexpr std::size_t kMinEntriesPerSortPiece = 512;
  static constexpr std::size_t kMinEntriesPerStretch = 512;
  // Pieces and stretches for each thread: one piece each keeps the merges
  // few, two stretches share the work more evenly among threads that start
  // late.
  static constexpr std::size_t kSortPiecesPerJob = 1;
  static constexpr std::size_t kStretchesPerJob = 2;

  // Where a stretch of the merge of two neighbouring runs begins and ends.
  struct Stretch {
    std::size_t first = 0;   // the left run's first entry
    std::size_t middle = 0;  // the right run's first entry
    std::size_t last = 0;    // after the right run
    std::size_t begin = 0;   // the stretch, as positions in the merged runs
    std::size_t end = 0;
  };

  static void SortWhole(std::vector<StandingsEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(), RanksBefore);
  }

  // Loads the entries into merged_ and sorts them there in pieces of
  // `pieceSize`, the runs from now on; what the loads found. The order of
  // the block before stays in `entries` until every piece is known to have
  // an order.
  Loaded LoadAndSortPieces(const std::vector<StandingsEntry>& entries, std::size_t probe,
                           std::size_t pieceSize, WorkerPool& pool) {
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

  // True when no run begins with an entry that ranks before the last of the
  // run before it.
  bool RunsInOrder(const std::vector<StandingsEntry>& entries) const {
    for (std::size_t r = 1; r + 1 < runs_.size(); ++r) {
      if (RanksBefore(entries[runs_[r]], entries[runs_[r] - 1])) return false;
    }
    return true;
  }

  static std::vector<StandingsEntry>::iterator At(std::vector<StandingsEntry>& entries,
                                                  std::size_t n) {
    return entries.begin() + static_cast<std::ptrdiff_t>(n);
  }

  // How many of the first `count` entries of the merge of left [0, leftSize)
  // and right [0, rightSize) come from the left, when the left one goes
  // first on equal keys: the fewest for which the last right entry taken
  // ranks before the next left one.
  static std::size_t TakenFromLeft(const StandingsEntry* left, std::size_t leftSize,
                                   const StandingsEntry* right, std::size_t rightSize,
                                   std::size_t count) {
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

  void MergeStretch(const std::vector<StandingsEntry>& entries, const Stretch& stretch) {
    const StandingsEntry* left = entries.data() + stretch.first;
    const StandingsEntry* right = entries.data() + stretch.middle;
    const std::size_t leftSize = stretch.middle - stretch.first;
    const std::size_t rightSize = stretch.last - stretch.middle;
    const std::size_t begin = stretch.begin - stretch.first;
    const std::size_t end = stretch.end - stretch.first;
    const std::size_t leftBegin = TakenFromLeft(left, leftSize, right, rightSize, begin);
    const std::size_t leftEnd = TakenFromLeft(left, leftSize, right, rightSize, end);
    std::merge(left + leftBegin, left + leftEnd, right + (begin - leftBegin),
               right + (end - leftEnd), At(merged_, stretch.begin), RanksBefore);
  }

  // Merges runs 0 and 1, 2 and 3 ... of `entries` into merged_ (a last run
  // without a neighbour is copied), and halves the runs.
  void MergeNeighbours(const std::vector<StandingsEntry>& entries, std::size_t stretchSize,
                       WorkerPool& pool) {
    const std::size_t runs = runs_.size() - 1;
    stretches_.clear();
    for (std::size_t r = 0; r < runs; r += 2) {
      const std::size_t first = runs_[r];
      const std::size_t middle = runs_[r + 1];
      const std::size_t last = runs_[std::min(r + 2, runs)];
      for (std::size_t n = first; n < last; n += stretchSize) {
        stretches_.push_back({first, middle, last, n, std::min(n + stretchSize, last)});
      }
    }
    pool.Run(stretches_.size(), [&](std::size_t k) { MergeStretch(entries, stretches_[k]); });
    std::size_t kept = 0;
    for (std::size_t r = 0; r < runs; r += 2) runs_[kept++] = runs_[r];
    runs_[kept++] = runs_[runs];
    runs_.resize(kept);
  }

  RecordIndex& index_;
  std::vector<std::size_t> runs_;  // where each sorted run begins, then the end
  std::vector<Stretch> stretches_;
  std::vector<StandingsEntry> merged_;  // room for the loads and merges
};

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
  if (lanes.Count() == 0) return;
  // The memory of the entries and of the room to sort them is touched for
  // the first time while the threads gather the records.
  std::vector<StandingsEntry> entries;
  std::vector<StandingsEntry> room;
  RecordIndex index(lanes, probes.Count(), pool, [&] {
    entries = BuildStandings(lanes);
    if (pool != nullptr && pool->Jobs() > 1) room = entries;
  });
  StandingsRanker ranker(index, std::move(room));
  for (std::size_t p = 1; p <= probes.Count(); ++p) {
    if (p < probes.Count() && !index.AnyLane(p)) continue;
    ranker.Rank(entries, p, pool);
    block(p, entries);
  }
}
