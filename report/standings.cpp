#include "report/standings.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <utility>

#include "base/worker_pool.h"

namespace {

// A number of pieces of `size` from `count` items, the last one shorter.
std::size_t PiecesOf(std::size_t count, std::size_t size) { return (count + size - 1) / size; }

// True when the work is worth handing to the pool's threads.
bool SideBySide(const WorkerPool* pool, std::size_t pieces) {
  return pool != nullptr && pool->Jobs() > 1 && pieces > 1;
}

// Calls work(k) for every piece k below `pieces`, on the pool's threads when
// that is worth it, else in order on this one.
void ForEachPiece(WorkerPool* pool, std::size_t pieces,
                  const std::function<void(std::size_t)>& work) {
  if (!SideBySide(pool, pieces)) {
    for (std::size_t k = 0; k < pieces; ++k) work(k);
    return;
  }
  pool->Run(pieces, work);
}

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

// Entries each thread loads at a time in a large block: the records lie
// all over memory, and several threads wait for them side by side.
constexpr std::size_t kEntriesPerPiece = 1024;

void LoadEntries(std::vector<StandingsEntry>& entries, std::size_t first, std::size_t last,
                 RecordIndex& index, std::size_t probe) {
  for (std::size_t n = first; n < last; ++n) {
    StandingsEntry& e = entries[n];
    const StandingsRecord* r = index.Next(e.lane, probe);
    e.time = r ? r->time : 0;
    e.speed = r ? r->speed : 0;
    e.acceleration = r ? r->acceleration : 0;
    e.reached = r && !(r->speed == 0 && r->acceleration == 0);
  }
}

void LoadStandings(std::vector<StandingsEntry>& entries, RecordIndex& index, std::size_t probe,
                   WorkerPool* pool) {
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
bool RanksBefore(const StandingsEntry& a, const StandingsEntry& b) {
  if (a.reached != b.reached) return a.reached;
  return a.reached && a.time < b.time;
}

// Entries each thread sorts at a time, in a block of many lanes.
constexpr std::size_t kEntriesPerSortPiece = 2048;

// A stable sort has only one outcome for an order of its keys, so sorting
// pieces side by side and merging neighbours (the left one first on equal
// keys) gives the entries the order a sort of the whole gives. Without an
// order (a time that is not a number compares with nothing) the whole is
// sorted at once, as it always was.
// `merged` is room for the merges, kept from block to block.
void SortStandings(std::vector<StandingsEntry>& entries, std::vector<StandingsEntry>& merged,
                   WorkerPool* pool) {
  const std::size_t pieces = (entries.size() + kEntriesPerSortPiece - 1) / kEntriesPerSortPiece;
  const bool ordered = std::none_of(entries.begin(), entries.end(), [](const StandingsEntry& e) {
    return e.reached && std::isnan(e.time);
  });
  if (pool == nullptr || pool->Jobs() == 1 || pieces < 2 || !ordered) {
    std::stable_sort(entries.begin(), entries.end(), RanksBefore);
    return;
  }
  const auto at = [&](std::size_t n) {
    return entries.begin() + static_cast<std::ptrdiff_t>(std::min(n, entries.size()));
  };
  pool->Run(pieces, [&](std::size_t k) {
    std::stable_sort(at(k * kEntriesPerSortPiece), at((k + 1) * kEntriesPerSortPiece), RanksBefore);
  });
  merged.resize(entries.size());
  for (std::size_t width = kEntriesPerSortPiece; width < entries.size(); width *= 2) {
    const std::size_t pairs = (entries.size() + 2 * width - 1) / (2 * width);
    pool->Run(pairs, [&](std::size_t k) {
      const std::size_t first = 2 * k * width;
      std::merge(at(first), at(first + width), at(first + width), at(first + 2 * width),
                 merged.begin() + static_cast<std::ptrdiff_t>(first), RanksBefore);
    });
    entries.swap(merged);
  }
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
  if (lanes.Count() == 0) return;
  // The memory of the entries is touched for the first time while the
  // threads gather the records.
  std::vector<StandingsEntry> entries;
  RecordIndex index(lanes, probes.Count(), pool, [&] { entries = BuildStandings(lanes); });
  std::vector<StandingsEntry> merged;
  for (std::size_t p = 1; p <= probes.Count(); ++p) {
    if (p < probes.Count() && !index.AnyLane(p)) continue;
    LoadStandings(entries, index, p, pool);
    SortStandings(entries, merged, pool);
    block(p, entries);
  }
}
