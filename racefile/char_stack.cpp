/*
 * Keeps the recent input in one string, with the read position and the marks as indices into it.
 * Erasing from the front would shift those indices, so DropMark does it only once no mark is left.
 * It then moves the base offset and line, from which PositionOf counts on.
 */
#include "racefile/char_stack.h"

#include <algorithm>

void CharStack::Record(char c) {
  chars_.push_back(c);
  read_ = chars_.size();
}

void CharStack::Unread() {
  if (read_ > 0) --read_;
}

void CharStack::RestoreMark() {
  if (!marks_.empty()) read_ = marks_.back();
}

void CharStack::DropMark() {
  if (marks_.empty()) return;
  marks_.pop_back();
  if (!marks_.empty() || read_ == 0) return;
  // Nothing before the read position can be replayed any more. The line
  // count of the released part is kept so that later positions stay right.
  const auto begin = chars_.begin();
  const auto end = begin + static_cast<std::ptrdiff_t>(read_);
  const auto lineFeeds = static_cast<std::size_t>(std::count(begin, end, '\n'));
  if (lineFeeds > 0) {
    baseLine_ += lineFeeds;
    const std::size_t lastFeed = chars_.rfind('\n', read_ - 1);
    // Needs base_ before it moves: releasing "ab\nc" from offset 0 puts the line start at 0 + 2 +
    // 1 = 3.
    baseLineStart_ = base_ + lastFeed + 1;
  }
  chars_.erase(0, read_);
  base_ += read_;
  read_ = 0;
}

LineColumn CharStack::PositionOf(std::uint64_t offset) const {
  const std::size_t index = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(offset, base_, base_ + chars_.size()) - base_);
  const auto begin = chars_.begin();
  const auto end = begin + static_cast<std::ptrdiff_t>(index);
  // Stops before index, so a line feed still belongs to the line it ends.
  const auto lineFeeds = static_cast<std::size_t>(std::count(begin, end, '\n'));
  std::uint64_t lineStart = baseLineStart_;
  if (lineFeeds > 0) lineStart = base_ + chars_.rfind('\n', index - 1) + 1;
  return {baseLine_ + lineFeeds, static_cast<std::size_t>(base_ + index - lineStart) + 1};
}
