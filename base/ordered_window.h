#ifndef RACE_BASE_ORDERED_WINDOW_H_
#define RACE_BASE_ORDERED_WINDOW_H_

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <utility>
#include <vector>

// Pieces 0, 1, 2, ... of a job worked on side by side by any threads and
// taken in order by one, without any thread waiting on a lock: the report's
// texts, made by many and written by one; the cars of a race file, cut in
// order by the reader, read by many and put into the lanes by the reader.
//
// A piece is open once whoever feeds the window says so (all at once, or
// one by one as each is cut), and a thread takes the next open piece to
// work on as long as it lies within the window's size of the next piece to
// be taken. Each piece has the item of its slot to work on; the slots are
// used again piece after piece, so an item keeps its room (first touches
// of memory are dear) and the memory waiting to be taken stays bounded.
//
// Who feeds (Open, Resize, Restart) and who takes (Ready, Take) is one
// thread each, the same or not; WorkNext is for any thread.
template <typename Item>
class OrderedWindow {
 public:
  explicit OrderedWindow(std::size_t size = 1) : slots_(std::max<std::size_t>(size, 1)) {
    size_ = slots_.size();
  }
  OrderedWindow(const OrderedWindow&) = delete;
  OrderedWindow& operator=(const OrderedWindow&) = delete;

  // Starts again from piece 0 with a window of `size` and the pieces below
  // `open` open; the items keep what they hold. No thread may be working.
  void Restart(std::size_t size, std::size_t open) {
    size = std::max<std::size_t>(size, 1);
    if (slots_.size() < size) slots_ = std::vector<Slot>(size);
    for (Slot& slot : slots_) slot.done.store(0, std::memory_order_relaxed);
    size_ = size;
    opened_.store(open, std::memory_order_relaxed);
    claimed_.store(0, std::memory_order_relaxed);
    taken_.store(0, std::memory_order_relaxed);
  }

  // A window of `size` with the pieces open and not yet taken kept, each
  // item moved to its new slot. No thread may be working.
  void Resize(std::size_t size) {
    std::vector<Slot> slots(std::max<std::size_t>(size, 1));
    for (std::size_t k = Taken(); k < Opened(); ++k) {
      Slot& from = slots_[k % size_];
      Slot& to = slots[k % slots.size()];
      to.item = std::move(from.item);
      to.done.store(from.done.load(std::memory_order_relaxed), std::memory_order_relaxed);
    }
    slots_ = std::move(slots);
    size_ = slots_.size();
  }

  std::size_t Size() const { return size_; }
  // The pieces opened, taken to work on, and taken in order.
  std::size_t Opened() const { return opened_.load(std::memory_order_relaxed); }
  std::size_t Claimed() const { return claimed_.load(std::memory_order_relaxed); }
  std::size_t Taken() const { return taken_.load(std::memory_order_relaxed); }

  // True when piece `piece` has its slot: the piece a window before it has
  // been taken.
  bool HasRoomFor(std::size_t piece) const { return piece < Taken() + size_; }
  // The item of piece `piece`'s slot: for the feeder before the piece is
  // open, and for the taker once it is ready.
  Item& ItemOf(std::size_t piece) { return slots_[piece % size_].item; }
  // Opens the pieces below `open`, whose items the feeder has filled.
  void Open(std::size_t open) { opened_.store(open, std::memory_order_release); }

  // Calls work(k, item) for the next piece k that is open and within the
  // window, once for each piece whichever thread asks; false when there is
  // none now. The piece is ready when `work` returns, or throws.
  template <typename Work>
  bool WorkNext(const Work& work) {
    std::size_t k = claimed_.load(std::memory_order_relaxed);
    if (k >= opened_.load(std::memory_order_acquire) ||
        k >= taken_.load(std::memory_order_acquire) + size_) {
      return false;
    }
    if (!claimed_.compare_exchange_strong(k, k + 1, std::memory_order_acq_rel)) return true;
    Slot& slot = slots_[k % size_];
    const Done done{slot.done, k + 1};
    work(k, slot.item);
    return true;
  }

  // True when piece `piece`'s work is done, and its item is the taker's.
  bool Ready(std::size_t piece) const {
    return slots_[piece % size_].done.load(std::memory_order_acquire) == piece + 1;
  }
  // The next piece in order has been taken: its slot is free for the piece
  // a window after it.
  void Take() { taken_.store(Taken() + 1, std::memory_order_release); }

 private:
  // A cache line each: an item changes as it is worked on, and threads
  // working on neighbours would fight over the line they share.
  static constexpr std::size_t kCacheLine = 64;
  struct alignas(kCacheLine) Slot {
    Item item;
    std::atomic<std::size_t> done = 0;  // the piece whose work it holds, + 1
  };
  // Marks a piece ready however its work leaves, so that the taker never
  // waits for it for ever.
  struct Done {
    std::atomic<std::size_t>& stamp;
    std::size_t piece;
    ~Done() { stamp.store(piece, std::memory_order_release); }
  };

  std::vector<Slot> slots_;
  std::size_t size_ = 1;                  // the slots in use, from the first
  std::atomic<std::size_t> opened_ = 0;   // pieces that may be worked on
  std::atomic<std::size_t> claimed_ = 0;  // pieces taken to work on
  std::atomic<std::size_t> taken_ = 0;    // pieces taken in order
};

#endif  // RACE_BASE_ORDERED_WINDOW_H_
