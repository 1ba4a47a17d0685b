/*
 * Spreads the making of numbered texts over the pool's threads and the calling thread, which alone
 * appends them to the buffer. Both sides claim pieces through the same window, so progress needs
 * no lock here; the mutex guards just the stored failure. An exception stops both loops and is
 * rethrown to the caller at the end.
 */
#include "output/texts_in_order.h"

#include <algorithm>
#include <utility>

#include "base/worker_pool.h"
#include "output/output_buffer.h"

void TextsInOrder::Write(OutputBuffer& buffer, WorkerPool& pool, std::size_t count,
                         std::size_t window, const MakePiece& make) {
  // Before the threads start: they see all of it.
  texts_.Restart(std::max<std::size_t>(window, 1), count);
  make_ = &make;
  stopped_.store(false, std::memory_order_relaxed);
  const std::function<void(std::size_t)> help = [this](std::size_t) { Help(); };
  // The calling thread is the remaining job: with 4 jobs, 3 help and this one writes.
  pool.Start(pool.Jobs() - 1, help);
  try {
    WriteInOrder(buffer);
  } catch (...) {
    Fail(std::current_exception());
  }
  // Needed after a failure too, as the helpers still use `help` and `make`.
  pool.Wait();
  MutexLock lock(mutex_);
  // The exchange empties the member, so the next Write does not rethrow an old failure.
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void TextsInOrder::WriteInOrder(OutputBuffer& buffer) {
  const std::size_t count = texts_.Opened();
  for (std::size_t w = 0; w < count && !stopped_.load(std::memory_order_acquire);) {
    if (!texts_.Ready(w)) {
      if (!MakeNext()) GiveWay();
      continue;
    }
    // Appended before Take moves the window on and frees this text's room for a later piece.
    buffer.Append(texts_.ItemOf(w));
    ++w;
    texts_.Take();
  }
}

void TextsInOrder::Help() {
  while (!stopped_.load(std::memory_order_acquire) && texts_.Claimed() < texts_.Opened()) {
    if (!MakeNext()) GiveWay();
  }
}

bool TextsInOrder::MakeNext() {
  return texts_.WorkNext([this](std::size_t k, std::string& text) {
    try {
      text.clear();
      (*make_)(k, text);
    } catch (...) {
      Fail(std::current_exception());
    }
  });
}

void TextsInOrder::Fail(std::exception_ptr failure) {
  MutexLock lock(mutex_);
  if (!failure_) failure_ = failure;
  stopped_.store(true, std::memory_order_release);
}
