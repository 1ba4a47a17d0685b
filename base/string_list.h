#ifndef RACE_BASE_STRING_LIST_H_
#define RACE_BASE_STRING_LIST_H_

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

// An ordered list of texts with a read cursor. Entries are numbered from 1.
// Any entry is reached at once, from either end: a walk over the list by
// number costs as much as one over its entries, however long it grows.
class StringList {
 public:
  using const_iterator = std::deque<std::string>::const_iterator;
  using const_reverse_iterator = std::deque<std::string>::const_reverse_iterator;

  void Append(std::string text);
  void Prepend(std::string text);
  std::size_t Count() const { return entries_.size(); }

  // The entries from the first to the last, and back.
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  const_reverse_iterator rbegin() const { return entries_.rbegin(); }
  const_reverse_iterator rend() const { return entries_.rend(); }

  // Puts the cursor on the first entry when there is one; true iff the list
  // is not empty. An empty list leaves the cursor where it was.
  bool Reset();
  // The text under the cursor, moving the cursor on; none once the cursor has
  // passed the last entry (and every time after that).
  std::optional<std::string> Next();

  // Entry n (from 1); none when n is 0 or beyond the count.
  std::optional<std::string> Item(std::size_t n) const;
  // Removes entry n; a cursor on it moves to the entry after it. Nothing
  // happens when there is no entry n.
  void Delete(std::size_t n);
  // Removes entries 1 to n and clears the cursor; nothing happens when n is
  // 0 or more than the count.
  void DeleteFirst(std::size_t n);
  void Clear();

 private:
  // A cursor that has passed the last entry stays past it, whatever is
  // added after: it is cleared rather than left on the end.
  void ClearCursorAtEnd();

  std::deque<std::string> entries_;
  // The index of the entry under the cursor, while the cursor is set.
  std::size_t cursor_ = 0;
  bool cursorSet_ = false;
};

#endif  // RACE_BASE_STRING_LIST_H_
