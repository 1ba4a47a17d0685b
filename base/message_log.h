#ifndef RACE_BASE_MESSAGE_LOG_H_
#define RACE_BASE_MESSAGE_LOG_H_

#include <optional>
#include <string>

#include "base/string_list.h"

// The messages of a log from the oldest: a pair of reverse iterators, kept
// plain so that every compiler the project builds with takes it as a range.
struct OldestFirstWalk {
  StringList::const_reverse_iterator first;
  StringList::const_reverse_iterator last;
  StringList::const_reverse_iterator begin() const { return first; }
  StringList::const_reverse_iterator end() const { return last; }
};

// The problems met while preparing and running a race. Nothing is printed
// where a problem happens; the race that owns the log prints it as the
// accident report at the end. The newest message is always the first entry.
class MessageLog {
 public:
  void Add(std::string message) { messages_.Prepend(std::move(message)); }
  // True when at least one message is logged; puts the cursor on the newest.
  bool HasMessages() { return messages_.Reset(); }
  std::optional<std::string> Next() { return messages_.Next(); }
  std::size_t Count() const { return messages_.Count(); }
  // Message n, from 1 for the newest; none beyond the count.
  std::optional<std::string> Item(std::size_t n) const { return messages_.Item(n); }
  // Every message in one walk, newest first as the accident report tells
  // them, or oldest first as they happened.
  const StringList& NewestFirst() const { return messages_; }
  OldestFirstWalk OldestFirst() const { return {messages_.rbegin(), messages_.rend()}; }
  void Release() { messages_.Clear(); }

 private:
  StringList messages_;
};

#endif  // RACE_BASE_MESSAGE_LOG_H_
