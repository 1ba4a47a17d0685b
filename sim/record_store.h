#ifndef RACE_SIM_RECORD_STORE_H_
#define RACE_SIM_RECORD_STORE_H_

#include <cstddef>
#include <span>
#include <vector>

#include "base/bulk_memory.h"
#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "sim/probe_result.h"

// A lane's records as its run numbers them, from 1: the run's slot 0 (the
// state of a car that could not start) is not kept, as nothing reads it
// once the run is over, so a race of ten probes keeps 11 records a lane
// where the run wrote 12.
class NumberedRecords {
 public:
  NumberedRecords() = default;
  // `fromOne` holds records 1, 2, ...
  explicit NumberedRecords(std::span<const ProbeResult> fromOne) : fromOne_(fromOne) {}

  // Record k, from 1.
  const ProbeResult& operator[](std::size_t k) const { return fromOne_[k - 1]; }
  // As the run counts its records with slot 0: one more than those kept, or
  // 0 when none are.
  std::size_t size() const { return fromOne_.empty() ? 0 : fromOne_.size() + 1; }
  bool empty() const { return fromOne_.empty(); }

 private:
  std::span<const ProbeResult> fromOne_;
};

// Where the lanes of a race keep their records once they have run: side by
// side in one block made for the race (or a few that grow with it), rather
// than a block of the heap a lane. A race of many lanes holds little else, so its
// memory is then a few huge pages where the system gives them (see
// BulkMemory), first touched and given back at the end in a few steps
// rather than in thousands.
class RecordStore {
 public:
  RecordStore() = default;
  RecordStore(const RecordStore&) = delete;
  RecordStore& operator=(const RecordStore&) = delete;

  // Makes room for `records` at once when nothing is kept yet, so that a
  // race that knows how many records its lanes may write keeps them in one
  // block; when the system has not that much room, nothing is made.
  void Expect(std::size_t records) EXCLUDES(mutex_);

  // A copy of `records` that stays until the store goes. Lanes running on
  // several threads may keep theirs at once.
  std::span<const ProbeResult> Keep(std::span<const ProbeResult> records) EXCLUDES(mutex_);

 private:
  // Room for `count` records, from the last block or a new one.
  ProbeResult* Take(std::size_t count) EXCLUDES(mutex_);

  Mutex mutex_;
  std::vector<BulkMemory> blocks_ GUARDED_BY(mutex_);
  std::size_t used_ GUARDED_BY(mutex_) = 0;  // records taken from the last block
};

#endif  // RACE_SIM_RECORD_STORE_H_
