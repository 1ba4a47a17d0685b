#include "base/bulk_memory.h"

#include <sys/mman.h>

#include <new>
#include <utility>

namespace {

std::size_t RoundUp(std::size_t bytes, std::size_t unit) {
  return (bytes + unit - 1) / unit * unit;
}

}  // namespace

BulkMemory::BulkMemory(std::size_t bytes) {
  if (bytes == 0) return;
  const bool huge = bytes >= kHugePageBytes;
  size_ = RoundUp(bytes, huge ? kHugePageBytes : 1);
  void* data = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (data == MAP_FAILED) throw std::bad_alloc();
  data_ = data;
  // Only a hint: where the system gives no huge pages, the block is made of
  // small ones, as any other memory.
  if (huge) madvise(data_, size_, MADV_HUGEPAGE);
}

BulkMemory::~BulkMemory() {
  if (data_) munmap(data_, size_);
}

BulkMemory::BulkMemory(BulkMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

BulkMemory& BulkMemory::operator=(BulkMemory&& other) noexcept {
  if (this != &other) {
    if (data_) munmap(data_, size_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}
