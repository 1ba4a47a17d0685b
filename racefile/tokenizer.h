#ifndef RACE_RACEFILE_TOKENIZER_H_
#define RACE_RACEFILE_TOKENIZER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/limits.h"
#include "racefile/char_stack.h"

// Cuts the race file into tokens by a class for every character code, and
// lets its user go back to a mark and read the same tokens again.
//
// Ordinary characters make up tokens; a delimiter is a token of its own and
// ends the token before it; a separator ends the token before it and is
// dropped. The backslash, unless named a separator or delimiter, makes the
// next character ordinary and is itself dropped. Every character is read from
// the input once; the input ends at its physical end, before the first
// character of code 26, or at a read error.
class Tokenizer {
 public:
  // Reads the named file; an empty name reads the standard input. A
  // character named in both sets is a delimiter.
  Tokenizer(const std::string& fileName, std::string_view separators, std::string_view delimiters);
  // Reads a stream that the caller keeps alive.
  Tokenizer(std::istream& in, std::string_view separators, std::string_view delimiters);
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;

  // True when the input could be opened; an unopened input is empty.
  bool IsOpen() const { return in_ != nullptr; }
  // True when reading failed after the open; the input ended there.
  bool ReadFailed() const { return readFailed_; }
  // The system's error number of a failed open or read.
  int OpenErrno() const { return openErrno_; }
  int ReadErrno() const { return readErrno_; }
  // True when the input ended because the replay buffer would have held more
  // than its limit (the text since the last mark); nothing after that point
  // is read.
  bool HeldLimitReached() const { return heldLimitReached_; }
  // The most characters the replay buffer may hold; the input ends there.
  void SetHeldLimit(std::size_t limit) { heldLimit_ = limit; }

  // The next token, never empty; the empty text once the input is exhausted,
  // on this and every later call. A token has no length limit.
  std::string NextToken() { return NextToken(std::string::npos); }
  // The same, cut to its first `limit` characters (at least 1): the rest of
  // the token is read and consumed all the same but not kept, so that text
  // of which only the beginning matters (a long comment, a run of text
  // outside the tags) costs no memory of its own.
  std::string NextToken(std::size_t limit);

  // The next token's first `n` characters (all of it when it is shorter);
  // the rest of it is read by RestOfToken or SkipRestOfToken, so that a
  // caller can tell a comment from a tag by its beginning. With `offsets`,
  // the input offset of every character kept is appended to it (an escaped
  // character's own, not its backslash's), so that a place inside the text
  // can be found in the file.
  std::string BeginToken(std::size_t n, std::vector<std::uint64_t>* offsets = nullptr);
  // Appends the rest of the token begun to `token`, which then holds at
  // most `limit` characters of it; with `offsets`, as for BeginToken.
  void RestOfToken(std::string& token, std::size_t limit,
                   std::vector<std::uint64_t>* offsets = nullptr);
  // Reads the rest of the token begun without keeping it, and releases the
  // replay history as it goes: the caller holds a single mark and will never
  // come back to any point of this token.
  void SkipRestOfToken();

  // Remembers the current read position.
  void PushMark() { stack_.PushMark(); }
  // The next character delivered is the one at the most recent mark, which
  // stays on the stack.
  void RestoreMark() { stack_.RestoreMark(); }
  // Forgets the most recent mark; dropping the only one releases the history
  // before the read position.
  void DropMark() { stack_.DropMark(); }

  // Input offset (bytes from 0) of the first character of the last token
  // returned (an escaping backslash counts as its first character).
  std::uint64_t TokenStart() const { return tokenStart_; }
  // Input offset of the next character to be delivered; after the last
  // token, the offset of the end of the input.
  std::uint64_t Offset() const { return stack_.Offset(); }
  // Line and column of an offset kept for replay (see CharStack::PositionOf).
  LineColumn PositionOf(std::uint64_t offset) const { return stack_.PositionOf(offset); }
  // Characters kept for replay.
  std::size_t Held() const { return stack_.Held(); }

 private:
  enum class CharClass : unsigned char { kOrdinary, kSeparator, kDelimiter, kEscape };

  // The token being read: how much of it was taken (kept or not), whether an
  // escape waits for its character, and whether the token has ended.
  struct TokenState {
    std::size_t length = 0;
    bool escaped = false;
    bool ended = true;
  };
  // Reads characters of the current token until it ends or `stopAt` of
  // them were taken, keeping the first `keep` in `token` (and their offsets
  // in `offsets`, when given); with `releasing`, the history is released
  // every so often.
  void ReadToken(std::string& token, std::size_t keep, std::size_t stopAt, bool releasing,
                 std::vector<std::uint64_t>* offsets = nullptr);

  void BuildClasses(std::string_view separators, std::string_view delimiters);
  // The next character, replayed or read; false at the end of the input.
  bool NextChar(char& c);
  // Reads the next block of the input into the read-ahead buffer.
  bool Refill();

  std::unique_ptr<std::ifstream> file_;  // when the tokenizer opened a file
  std::istream* in_ = nullptr;           // the input; null when not open
  std::array<CharClass, 256> classes_{};
  CharStack stack_;
  std::uint64_t tokenStart_ = 0;
  // Characters taken from the input and not yet recorded. The block size is
  // what the input has ready, so a console input is never waited on for more
  // than one character.
  std::array<char, 4096> block_{};
  std::size_t blockNext_ = 0;
  std::size_t blockEnd_ = 0;
  bool inputDone_ = false;  // nothing more will be taken from the input
  bool readFailed_ = false;
  int openErrno_ = 0;
  int readErrno_ = 0;
  std::size_t heldLimit_ = kMaxHeldText;
  bool heldLimitReached_ = false;
  TokenState state_;
};

#endif  // RACE_RACEFILE_TOKENIZER_H_
