#include "report/standings.h"

#include <algorithm>
#include <atomic>
#include <cmath>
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
  RecordIndex(const LaneList& lanes, std::size_t probeCount, WorkerPool* pool)
      : lanes_(lanes), laneStart_(lanes.Count() + 1, 0), anyLane_(probeCount + 1) {
    // On several threads, lanes in pieces, each piece's entries gathered
    // apart and then put one after the other: the records lie all over
    // memory, and several threads wait for them side by side.
    const std::size_t pieces = (lanes.Count() + kLanesPerPiece - 1) / kLanesPerPiece;
    if (pool == nullptr || pool->Jobs() == 1 || pieces < 2) {
      Take(Gather(1, lanes.Count(), probeCount));
      return;
    }
    std::vector<Piece> parts(pieces);
    pool->Run(pieces, [&](std::size_t k) {
      parts[k] = Gather(k * kLanesPerPiece + 1, std::min(lanes.Count(), (k + 1) * kLanesPerPiece),
                        probeCount);
    });
    std::size_t total = 0;
    for (const Piece& part : parts) total += part.entries.size();
    entries_.reserve(total);
    for (Piece& part : parts) Take(std::move(part));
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
  bool AnyLane(std::size_t probe) const { return anyLane_[probe].load(std::memory_order_relaxed); }

 private:
  static constexpr std::size_t kLanesPerPiece = 512;

  struct Entry {
    std::size_t probe = 0;
    std::size_t record = 0;
    auto operator<=>(const Entry&) const = default;
  };
  // The entries of lanes first..last, lane by lane, with where each lane's
  // end in them.
  struct Piece {
    std::vector<Entry> entries;
    std::vector<std::size_t> laneEnds;
  };

  Piece Gather(std::size_t first, std::size_t last, std::size_t probeCount) {
    Piece part;
    part.laneEnds.reserve(last - first + 1);
    for (std::size_t i = first; i <= last; ++i) {
      const LaneNode& node = *lanes_.NodeAt(i);
      const std::size_t begin = part.entries.size();
      for (std::size_t k = 1; k <= node.resultCount && k < node.results.size(); ++k) {
        const std::size_t probe = node.results[k].probe;
        if (probe == kNoProbe || probe > probeCount) continue;
        part.entries.push_back({probe, k});
        anyLane_[probe].store(true, std::memory_order_relaxed);
      }
      // By probe, and for a probe answered twice by the earlier record.
      std::sort(part.entries.begin() + static_cast<std::ptrdiff_t>(begin), part.entries.end());
      part.laneEnds.push_back(part.entries.size());
    }
    return part;
  }

  // Puts the entries of the next lanes after those taken before.
  void Take(Piece part) {
    if (entries_.capacity() == 0) {
      entries_ = std::move(part.entries);
    } else {
      entries_.insert(entries_.end(), part.entries.begin(), part.entries.end());
    }
    const std::size_t offset = entries_.size() - (part.laneEnds.empty() ? 0 : part.laneEnds.back());
    for (const std::size_t end : part.laneEnds) laneStart_[++lanesTaken_] = offset + end;
  }

  const LaneList& lanes_;
  std::size_t lanesTaken_ = 0;
  std::vector<Entry> entries_;          // lane by lane, each lane's by probe
  std::vector<std::size_t> laneStart_;  // lane i's entries end at laneStart_[i]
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
  std::vector<StandingsEntry> entries = BuildStandings(lanes);
  if (entries.empty()) return;
  const RecordIndex index(lanes, probes.Count(), pool);
  std::vector<StandingsEntry> merged;
  for (std::size_t p = 1; p <= probes.Count(); ++p) {
    if (p < probes.Count() && !index.AnyLane(p)) continue;
    LoadStandings(entries, index, p, pool);
    SortStandings(entries, merged, pool);
    block(p, entries);
  }
}
