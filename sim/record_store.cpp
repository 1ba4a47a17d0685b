#include "sim/record_store.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

namespace {

// A store told nothing of what it will keep starts with a small block, and
// each next block is twice the last, so that a race of any size takes a few
// blocks, up to blocks of the largest size (bytes).
constexpr std::size_t kFirstBlockBytes = std::size_t{64} << 10;
constexpr std::size_t kLargestBlockBytes = std::size_t{32} << 20;

// The records are copied into the blocks' bytes as they stand, and never
// destroyed one by one.
static_assert(std::is_trivially_copyable_v<ProbeResult>);
static_assert(std::is_trivially_destructible_v<ProbeResult>);

}  // namespace

std::span<const ProbeResult> RecordStore::Keep(std::span<const ProbeResult> records) {
  if (records.empty()) return {};
  ProbeResult* room = Take(records.size());
  std::memcpy(static_cast<void*>(room), records.data(), records.size_bytes());
  return {room, records.size()};
}

void RecordStore::Expect(std::size_t records) {
  const MutexLock lock(mutex_);
  if (!blocks_.empty() || records == 0) return;
  try {
    blocks_.emplace_back(records * sizeof(ProbeResult));
  } catch (const std::bad_alloc&) {
    // Only a hint: lanes whose most records are more room than the system
    // sets aside at once (probes beyond the finish count as records) get
    // their blocks as they fill.
  }
}

ProbeResult* RecordStore::Take(std::size_t count) {
  const MutexLock lock(mutex_);
  const auto capacity = [](const BulkMemory& block) { return block.Size() / sizeof(ProbeResult); };
  if (blocks_.empty() || capacity(blocks_.back()) - used_ < count) {
    const std::size_t next = blocks_.empty()
                                 ? kFirstBlockBytes
                                 : std::min(2 * blocks_.back().Size(), kLargestBlockBytes);
    blocks_.emplace_back(std::max(next, count * sizeof(ProbeResult)));
    used_ = 0;
  }
  ProbeResult* room = static_cast<ProbeResult*>(blocks_.back().Data()) + used_;
  used_ += count;
  return room;
}
