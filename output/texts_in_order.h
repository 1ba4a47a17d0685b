#ifndef RACE_OUTPUT_TEXTS_IN_ORDER_H_
#define RACE_OUTPUT_TEXTS_IN_ORDER_H_

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <string>

#include "base/mutex.h"
#include "base/ordered_window.h"
#include "base/thread_annotations.h"

class OutputBuffer;
class WorkerPool;

// Texts of numbered pieces made side by side on the pool's threads and
// written in order as they come, without the threads ever waiting for each
// other: a thread takes the next piece as long as it is within a window of
// the piece being written, and the writing thread makes pieces too while
// the next to write is not ready. The window bounds the text waiting to be
// written; each text of the window keeps its room from piece to piece and
// from one Write to the next.
class TextsInOrder {
 public:
  // Appends piece k's text to `text`, which is empty.
  using MakePiece = std::function<void(std::size_t k, std::string& text)>;

  TextsInOrder() = default;
  TextsInOrder(const TextsInOrder&) = delete;
  TextsInOrder& operator=(const TextsInOrder&) = delete;

  // Writes the texts of pieces 0 to count - 1 in order, no more than
  // `window` of them made and not yet written; throws the first failure of
  // a piece, once every thread is done.
  void Write(OutputBuffer& buffer, WorkerPool& pool, std::size_t count, std::size_t window,
             const MakePiece& make);

 private:
  // The writing thread: each piece as soon as it is made, making one itself
  // when none is ready.
  void WriteInOrder(OutputBuffer& buffer);
  // A thread of the pool: pieces until none is left.
  void Help();
  // Makes the next piece when it is within the window; false when it is
  // not, or when none is left.
  bool MakeNext();
  void Fail(std::exception_ptr failure);

  OrderedWindow<std::string> texts_;
  const MakePiece* make_ = nullptr;
  std::atomic<bool> stopped_ = false;  // a piece failed
  Mutex mutex_;
  std::exception_ptr failure_ GUARDED_BY(mutex_);  // of a piece, the first
};

#endif  // RACE_OUTPUT_TEXTS_IN_ORDER_H_
