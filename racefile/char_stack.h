#ifndef RACE_RACEFILE_CHAR_STACK_H_
#define RACE_RACEFILE_CHAR_STACK_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A place in the race file: line and column count from 1, in bytes, and a
// line ends at each line feed (a carriage return is an ordinary byte).
struct LineColumn {
  std::size_t line = 1;
  std::size_t column = 1;
};

// The replay buffer of the race-file reader. It records every character read
// from the input so that the reader can go back to a remembered read position
// (a mark) and deliver the same characters again without touching the input.
//
// Characters recorded but not yet delivered again are pending. Every
// character has an offset: its byte position in the input, from 0. The
// history before the read position is released when the only mark is
// dropped, so what is kept is bounded by what was read since then.
class CharStack {
 public:
  // Appends a character read from the input; nothing is pending afterwards.
  // Call only when nothing is pending.
  void Record(char c);
  // True when a recorded character waits to be delivered again.
  bool HasPending() const { return read_ < chars_.size(); }
  // Delivers the next pending character. Call only when HasPending().
  char ReadPending() { return chars_[read_++]; }
  // Steps the read position back by one character, so that the last
  // character delivered comes again. It must have been delivered after the
  // last release of the history.
  void Unread();

  // Remembers the current read position.
  void PushMark() { marks_.push_back(read_); }
  // Goes back to the most recent mark, which stays. Nothing without a mark.
  void RestoreMark();
  // Forgets the most recent mark; when it was the only one, releases the
  // history before the read position. Nothing without a mark.
  void DropMark();

  // Offset in the input of the next character to be delivered or recorded.
  std::uint64_t Offset() const { return base_ + read_; }
  // Number of characters kept (released history excluded).
  std::size_t Held() const { return chars_.size(); }
  // Line and column of the character at `offset`, which must lie between the
  // oldest character kept and the offset after the last one recorded.
  LineColumn PositionOf(std::uint64_t offset) const;

 private:
  std::string chars_;                // characters from offset base_ on
  std::size_t read_ = 0;             // index in chars_ of the next to deliver
  std::uint64_t base_ = 0;           // offset of chars_[0]
  std::vector<std::size_t> marks_;   // read positions, as indices in chars_
  std::size_t baseLine_ = 1;         // line of offset base_
  std::uint64_t baseLineStart_ = 0;  // offset where that line begins
};

#endif  // RACE_RACEFILE_CHAR_STACK_H_
