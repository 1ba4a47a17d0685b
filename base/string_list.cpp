#include "base/string_list.h"

#include <iterator>

void StringList::Append(std::string text) { entries_.push_back(std::move(text)); }

void StringList::Prepend(std::string text) {
  entries_.push_front(std::move(text));
  // The cursor stays on its entry, which is one further on now.
  if (cursorSet_) ++cursor_;
}

bool StringList::Reset() {
  if (entries_.empty()) return false;
  cursor_ = 0;
  cursorSet_ = true;
  return true;
}

std::optional<std::string> StringList::Next() {
  if (!cursorSet_) return std::nullopt;
  std::optional<std::string> text = entries_[cursor_++];
  ClearCursorAtEnd();
  return text;
}

std::optional<std::string> StringList::Item(std::size_t n) const {
  if (n < 1 || n > entries_.size()) return std::nullopt;
  return entries_[n - 1];
}

void StringList::Delete(std::size_t n) {
  if (n < 1 || n > entries_.size()) return;
  const std::size_t index = n - 1;
  entries_.erase(std::next(entries_.begin(), static_cast<long>(index)));
  // A cursor beyond the entry moves back with its own entry; one on it now
  // stands on the entry after it.
  if (cursorSet_ && cursor_ > index) --cursor_;
  ClearCursorAtEnd();
}

void StringList::DeleteFirst(std::size_t n) {
  if (n < 1 || n > entries_.size()) return;
  entries_.erase(entries_.begin(), std::next(entries_.begin(), static_cast<long>(n)));
  cursorSet_ = false;
}

void StringList::Clear() {
  entries_.clear();
  cursorSet_ = false;
}

void StringList::ClearCursorAtEnd() {
  if (cursorSet_ && cursor_ >= entries_.size()) cursorSet_ = false;
}
