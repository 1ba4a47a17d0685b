#ifndef RACE_REPORT_STANDINGS_RANKING_H_
#define RACE_REPORT_STANDINGS_RANKING_H_

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "report/standings.h"
#include "sim/lane_list.h"

class WorkerPool;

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
              const std::function<void()>& meanwhile);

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
  static std::size_t LastLane(const LaneList& lanes, std::size_t piece);
  static std::size_t RecordCount(const LaneNode& node);

  // Fills piece k's stretch of the entries, from `start` on.
  void Gather(const LaneList& lanes, std::size_t k, std::size_t start, std::size_t probeCount);

  std::unique_ptr<Span[]> lanes_;  // by lane number - 1
  std::unique_ptr<Entry[]> entries_;
  // By probe number; set by the threads that gather the entries.
  std::vector<std::atomic<bool>> anyLane_;
};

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
  void Rank(std::vector<StandingsEntry>& entries, std::size_t probe, WorkerPool* pool);

  // What loading a stretch of entries found.
  struct Loaded {
    // No car reached the probe at a time that is not a number: the entries
    // have an order.
    bool ordered = true;
    // They are in it already, as a sort would leave them (standings often
    // stay the same from one probe to the next).
    bool sorted = true;
  };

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

  // Loads the entries into merged_ and sorts them there in pieces of
  // `pieceSize`, the runs from now on; what the loads found. The order of
  // the block before stays in `entries` until every piece is known to have
  // an order.
  Loaded LoadAndSortPieces(const std::vector<StandingsEntry>& entries, std::size_t probe,
                           std::size_t pieceSize, WorkerPool& pool);
  // True when no run begins with an entry that ranks before the last of the
  // run before it.
  bool RunsInOrder(const std::vector<StandingsEntry>& entries) const;
  void MergeStretch(const std::vector<StandingsEntry>& entries, const Stretch& stretch);
  // Merges runs 0 and 1, 2 and 3 ... of `entries` into merged_ (a last run
  // without a neighbour is copied), and halves the runs.
  void MergeNeighbours(const std::vector<StandingsEntry>& entries, std::size_t stretchSize,
                       WorkerPool& pool);

  RecordIndex& index_;
  std::vector<std::size_t> runs_;  // where each sorted run begins, then the end
  std::vector<Stretch> stretches_;
  std::vector<StandingsEntry> merged_;  // room for the loads and merges
};

#endif  // RACE_REPORT_STANDINGS_RANKING_H_
