/*
 * Lets the pieces of a job in and out under one mutex and one condition. Begin charges a piece's
 * bytes to held_, and EndPiece gives them back and moves nextTurn_ past every piece that has
 * ended. A write left for its turn is handed out of the lock and run by the thread that ended the
 * piece before it.
 */
#include "base/piece_flow.h"

#include <algorithm>
#include <exception>

PieceFlow::PieceFlow(std::size_t pieces, std::size_t budgetBytes, Turns turns, std::size_t reach)
    : pieces_(pieces),
      budget_(budgetBytes),
      inOrder_(turns == Turns::kTaken),
      reach_(std::max<std::size_t>(reach, 1)) {}

bool PieceFlow::Begin(std::size_t n, std::size_t bytes) {
  bool wake = false;
  {
    MutexLock lock(mutex_);
    const auto mayBegin = [&]() REQUIRES(mutex_) {
      if (givenUp_) return true;
      if (inOrder_ && nextToBegin_ != n) return false;
      // With a reach of 3 and the turn at piece 5, pieces 6 and 7 may begin and 8 waits. The first
      // comparison keeps the unsigned difference from wrapping.
      if (inOrder_ && n > nextTurn_ && n - nextTurn_ >= reach_) return false;
      // A lone large piece can put held_ above the budget, so that is tested before the
      // subtraction, which would otherwise wrap.
      return held_ == 0 || (held_ <= budget_ && bytes <= budget_ - held_);
    };
    Wait(lock, mayBegin);
    if (givenUp_) return false;
    pieces_[n].bytes = bytes;
    held_ += bytes;
    if (inOrder_) {
      ++nextToBegin_;
      wake = waiting_ > 0;
    }
  }
  if (wake) changed_.NotifyAll();
  return true;
}

bool PieceFlow::AwaitTurn(std::size_t n) {
  MutexLock lock(mutex_);
  Wait(lock, [&]() REQUIRES(mutex_) { return givenUp_ || nextTurn_ == n; });
  return !givenUp_;
}

void PieceFlow::End(std::size_t n) {
  bool wake = false;
  std::function<void()> next;
  {
    MutexLock lock(mutex_);
    const Piece& piece = pieces_[n];
    if (piece.ended || piece.left) return;
    next = EndPiece(n, wake);
    n = nextTurn_;
  }
  // Most pieces end with no other waiting: the threads are then not woken.
  if (wake) changed_.NotifyAll();
  if (next) RunTurns(n, std::move(next));
}

void PieceFlow::EndAtTurn(std::size_t n, std::function<void()> atTurn) {
  {
    MutexLock lock(mutex_);
    if (givenUp_ || pieces_[n].ended) return;
    pieces_[n].left = true;
    // Tested under the lock that stores atTurn: either the turn is seen here, or the thread that
    // brings it finds the write.
    if (nextTurn_ != n) {
      pieces_[n].atTurn = std::move(atTurn);
      return;
    }
  }
  RunTurns(n, std::move(atTurn));
}

void PieceFlow::RunTurns(std::size_t n, std::function<void()> atTurn) {
  // One thread at a time runs the turns: only the one that ends the piece
  // before a left turn takes it.
  while (atTurn) {
    // Runs without the lock, so other threads go on; the turn cannot pass n, which has not ended
    // yet.
    atTurn();
    bool wake = false;
    {
      MutexLock lock(mutex_);
      pieces_[n].atTurn = nullptr;
      atTurn = EndPiece(n, wake);
      n = nextTurn_;
    }
    if (wake) changed_.NotifyAll();
  }
}

std::function<void()> PieceFlow::EndPiece(std::size_t n, bool& wake) {
  Piece& piece = pieces_[n];
  piece.ended = true;
  held_ -= piece.bytes;
  piece.bytes = 0;
  while (nextTurn_ < pieces_.size() && pieces_[nextTurn_].ended) ++nextTurn_;
  wake = waiting_ > 0;
  if (givenUp_ || nextTurn_ == pieces_.size()) return nullptr;
  return std::move(pieces_[nextTurn_].atTurn);
}

void PieceFlow::GiveUp() {
  {
    MutexLock lock(mutex_);
    givenUp_ = true;
  }
  changed_.NotifyAll();
}

template <typename Done>
void PieceFlow::Wait(MutexLock& lock, Done done) {
  if (done()) return;
  ++waiting_;
  changed_.Wait(lock, done);
  --waiting_;
}

std::size_t PieceFlow::Held() const {
  MutexLock lock(mutex_);
  return held_;
}

PieceGuard::PieceGuard(PieceFlow& flow, std::size_t n)
    : flow_(flow), n_(n), exceptions_(std::uncaught_exceptions()) {}

PieceGuard::~PieceGuard() {
  // Giving up comes first, as End alone would pass the turn on and let later pieces write.
  if (std::uncaught_exceptions() > exceptions_) flow_.GiveUp();
  flow_.End(n_);
}
