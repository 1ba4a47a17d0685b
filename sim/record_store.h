#ifndef RACE_SIM_RECORD_STORE_H_
#define RACE_SIM_RECORD_STORE_H_

#include <cstddef>
#include <span>
#include <vector>

#include "base/bulk_memory.h"
#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "sim/probe_result.h"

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
