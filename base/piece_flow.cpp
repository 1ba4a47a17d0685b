#include "base/piece_flow.h"

#include <exception>

PieceFlow::PieceFlow(std::size_t pieces, std::size_t budgetBytes)
    : pieces_(pieces), budget_(budgetBytes) {}

bool PieceFlow::Begin(std::size_t n, std::size_t bytes) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Pieces begin in order: a later piece that fits must not take the room
  // an earlier one waits for, or the earlier one could wait for ever
  // behind pieces that wait for its turn.
  changed_.wait(lock, [&] {
    return givenUp_ ||
           (nextToBegin_ == n && (held_ == 0 || (held_ <= budget_ && bytes <= budget_ - held_)));
  });
  if (givenUp_) return false;
  pieces_[n].bytes = bytes;
  pieces_[n].begun = true;
  held_ += bytes;
  ++nextToBegin_;
  lock.unlock();
  changed_.notify_all();
  return true;
}

bool PieceFlow::AwaitTurn(std::size_t n) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return givenUp_ || nextTurn_ == n; });
  return !givenUp_;
}

void PieceFlow::End(std::size_t n) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Piece& piece = pieces_[n];
    if (piece.ended) return;
    piece.ended = true;
    held_ -= piece.bytes;
    piece.bytes = 0;
    while (nextTurn_ < pieces_.size() && pieces_[nextTurn_].ended) ++nextTurn_;
  }
  changed_.notify_all();
}

void PieceFlow::GiveUp() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    givenUp_ = true;
  }
  changed_.notify_all();
}

std::size_t PieceFlow::Held() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return held_;
}

PieceGuard::PieceGuard(PieceFlow& flow, std::size_t n)
    : flow_(flow), n_(n), exceptions_(std::uncaught_exceptions()) {}

PieceGuard::~PieceGuard() {
  if (std::uncaught_exceptions() > exceptions_) flow_.GiveUp();
  flow_.End(n_);
}
