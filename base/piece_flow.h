#ifndef RACE_BASE_PIECE_FLOW_H_
#define RACE_BASE_PIECE_FLOW_H_

#include <cstddef>
#include <functional>
#include <vector>

#include "base/mutex.h"
#include "base/thread_annotations.h"

// Memory that the pieces of a job may hold at once (bytes): the lanes of a
// race under way with their traced paths, whatever the number of threads.
// A piece larger than this runs alone.
inline constexpr std::size_t kMemoryInFlight = std::size_t{128} << 20;

// How the pieces 0, 1, 2, ... of a job on several threads go, so that what
// they hold stays within a budget and what they write comes in order: a
// piece begins while what the begun pieces hold, with its own, stays within
// the budget, or alone when nothing is held (so a piece larger than the
// budget runs alone); and it takes its turn to write after every piece
// before it has ended. A thread that waits takes no new work, so the memory
// held does not grow with the threads.
//
// Pieces that take turns begin in order too: a later piece that fits must
// not take the room an earlier one waits for, or the earlier one could
// wait for ever behind pieces that wait for its turn. Pieces that take no
// turns begin in any order, and never wait for each other to come.
//
// Waiting ends as soon as the job is given up (a piece failed): the pieces
// after it would then wait for ever for one that never comes.
class PieceFlow {
 public:
  enum class Turns { kNone, kTaken };
  // With Turns::kTaken the pieces take turns (AwaitTurn), and begin in
  // order, and no piece begins `reach` pieces or more after the one whose
  // turn it is: what the pieces leave for their turns (EndAtTurn) stays a
  // few pieces a thread however far the budget would let them run ahead.
  PieceFlow(std::size_t pieces, std::size_t budgetBytes, Turns turns = Turns::kNone,
            std::size_t reach = kUnlimitedReach);
  static constexpr std::size_t kUnlimitedReach = static_cast<std::size_t>(-1);
  PieceFlow(const PieceFlow&) = delete;
  PieceFlow& operator=(const PieceFlow&) = delete;

  // Waits until piece n may begin and hold `bytes`; false when the job was
  // given up.
  bool Begin(std::size_t n, std::size_t bytes) EXCLUDES(mutex_);
  // Waits until every piece before n has ended; false when the job was
  // given up. Only for pieces that take turns.
  bool AwaitTurn(std::size_t n) EXCLUDES(mutex_);
  // Piece n has had its turn, and holds nothing any more: its turn is over
  // (whether it took it or not) and its bytes are free. It then runs what
  // the pieces after it left for their turns (EndAtTurn) as their turns
  // come. Nothing for a piece that has ended, or left its turn.
  void End(std::size_t n) EXCLUDES(mutex_);
  // Piece n is done but for `atTurn`, which writes what it made: the thread
  // need not wait for its turn, and takes new work. `atTurn` runs once
  // every piece before n has ended, on the thread that ends the last of
  // them (on this one when the turn has come), and piece n ends after it;
  // what n holds stays held until then, so the budget bounds what waits.
  // Never when the job is given up. Only for pieces that take turns;
  // `atTurn` must not throw.
  void EndAtTurn(std::size_t n, std::function<void()> atTurn) EXCLUDES(mutex_);
  // Wakes every waiting piece, whose wait then fails.
  void GiveUp() EXCLUDES(mutex_);

  // What the begun pieces hold now (bytes).
  std::size_t Held() const EXCLUDES(mutex_);

 private:
  struct Piece {
    std::size_t bytes = 0;
    bool ended = false;
    bool left = false;             // EndAtTurn has been called
    std::function<void()> atTurn;  // what it left, until its turn
  };
  // Ends piece n under the lock, and gives what the piece whose turn comes
  // next left for it, when that piece has left it; empty otherwise.
  std::function<void()> EndPiece(std::size_t n, bool& wake) REQUIRES(mutex_);
  // Runs what piece n left for its turn, then ends n, and so on for the
  // pieces after it whose turns come.
  void RunTurns(std::size_t n, std::function<void()> atTurn) EXCLUDES(mutex_);
  // Waits under `lock` until `done` holds, counted among the waiting.
  template <typename Done>
  void Wait(MutexLock& lock, Done done) REQUIRES(mutex_);

  mutable Mutex mutex_;
  Condition changed_;
  std::vector<Piece> pieces_ GUARDED_BY(mutex_);
  const std::size_t budget_;
  const bool inOrder_;
  const std::size_t reach_;
  std::size_t held_ GUARDED_BY(mutex_) = 0;
  // With turns, every piece before it has begun.
  std::size_t nextToBegin_ GUARDED_BY(mutex_) = 0;
  std::size_t nextTurn_ GUARDED_BY(mutex_) = 0;  // every piece before it has ended
  std::size_t waiting_ GUARDED_BY(mutex_) = 0;   // threads asleep on `changed_`
  bool givenUp_ GUARDED_BY(mutex_) = false;
};

// Ends a piece of a PieceFlow however its work leaves: when the work
// throws, the job is given up first, so that no other piece waits for it.
class PieceGuard {
 public:
  PieceGuard(PieceFlow& flow, std::size_t n);
  ~PieceGuard();
  PieceGuard(const PieceGuard&) = delete;
  PieceGuard& operator=(const PieceGuard&) = delete;

 private:
  PieceFlow& flow_;
  std::size_t n_;
  int exceptions_;
};

#endif  // RACE_BASE_PIECE_FLOW_H_
