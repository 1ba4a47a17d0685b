/*
 * Keeps the texts in a linked list, whose iterators survive insertions and the removal of other
 * entries, so the read cursor needs care only where its own entry may go.
 */
#include "base/string_list.h"

#include <iterator>

void StringList::Append(std::string text) { entries_.push_back(std::move(text)); }

void StringList::Prepend(std::string text) { entries_.push_front(std::move(text)); }

bool StringList::Reset() {
  if (entries_.empty()) return false;
  cursor_ = entries_.begin();
  cursorSet_ = true;
  return true;
}

std::optional<std::string> StringList::Next() {
  if (!cursorSet_ || cursor_ == entries_.end()) return std::nullopt;
  return *cursor_++;
}

std::optional<std::string> StringList::Item(std::size_t n) const {
  if (n < 1 || n > entries_.size()) return std::nullopt;
  return *std::next(entries_.begin(), static_cast<long>(n - 1));
}

void StringList::Delete(std::size_t n) {
  if (n < 1 || n > entries_.size()) return;
  auto it = std::next(entries_.begin(), static_cast<long>(n - 1));
  // Must come before the erase, which invalidates iterators to the entry: with the cursor on "b"
  // of a, b, c, Delete(2) leaves it on "c".
  if (cursorSet_ && cursor_ == it) cursor_ = std::next(it);
  entries_.erase(it);
}

void StringList::DeleteFirst(std::size_t n) {
  if (n < 1 || n > entries_.size()) return;
  entries_.erase(entries_.begin(), std::next(entries_.begin(), static_cast<long>(n)));
  // The cursor may have stood on a removed entry, so Next gives nothing until another Reset.
  cursor_ = entries_.end();
  cursorSet_ = false;
}

void StringList::Clear() {
  entries_.clear();
  cursor_ = entries_.end();
  cursorSet_ = false;
}
