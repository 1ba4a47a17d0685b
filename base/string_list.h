#ifndef RACE_BASE_STRING_LIST_H_
#define RACE_BASE_STRING_LIST_H_

#include <cstddef>
#include <list>
#include <optional>
#include <string>

// An ordered list of texts with a read cursor. Entries are numbered from 1.
class StringList {
 public:
  void Append(std::string text);
  void Prepend(std::string text);
  std::size_t Count() const { return entries_.size(); }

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
  std::list<std::string> entries_;
  std::list<std::string>::iterator cursor_ = entries_.end();
  bool cursorSet_ = false;
};

#endif  // RACE_BASE_STRING_LIST_H_
