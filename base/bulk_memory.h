#ifndef RACE_BASE_BULK_MEMORY_H_
#define RACE_BASE_BULK_MEMORY_H_

#include <cstddef>

// The size of the system's huge pages on the machines the program runs on
// (bytes); blocks of at least this size are asked for in huge pages.
inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// A block of zeroed memory straight from the system, for what a run makes
// in bulk and keeps to its end (the lanes' records). A block of
// kHugePageBytes or more is asked for in huge pages where the system gives
// them on request: each then costs one first touch where small pages cost
// hundreds, and the system takes it back at the end in one piece. Memory
// not yet touched takes no room. Throws std::bad_alloc when the system has
// no room.
class BulkMemory {
 public:
  explicit BulkMemory(std::size_t bytes);
  ~BulkMemory();
  BulkMemory(BulkMemory&& other) noexcept;
  BulkMemory& operator=(BulkMemory&& other) noexcept;
  BulkMemory(const BulkMemory&) = delete;
  BulkMemory& operator=(const BulkMemory&) = delete;

  void* Data() const { return data_; }
  // At least the bytes asked for: a block of huge pages is a whole number
  // of them.
  std::size_t Size() const { return size_; }

 private:
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

#endif  // RACE_BASE_BULK_MEMORY_H_
