#ifndef RACE_RACEFILE_RACE_INPUT_H_
#define RACE_RACEFILE_RACE_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

#include "base/limits.h"

// A place in the race file: line and column count from 1, in bytes, and a
// line ends at each line feed (a carriage return is an ordinary byte).
struct LineColumn {
  std::size_t line = 1;
  std::size_t column = 1;
};

// The bytes of the race file as the reader looks at them: read from the
// input in large blocks, each byte once, and held from the place the reader
// last released on, so that it can look at the same bytes again. Every byte
// has an offset: its position in the input, from 0.
//
// The input ends at its physical end, before the first byte of code 26, or
// at a read error. Besides, the reader sees at most the held limit of bytes
// from the place it released last: a look beyond that finds nothing, as at
// the end, and is remembered (HeldLimitReached); once the reader releases
// further on, the bytes after that place can be seen again.
class RaceInput {
 public:
  // Reads the named file; an empty name reads the standard input.
  explicit RaceInput(const std::string& fileName);
  // Reads a stream that the caller keeps alive.
  explicit RaceInput(std::istream& in);
  // Reads bytes cut out of another input, in which they stood from offset
  // `start` on, beginning at `place`: offsets, lines and columns are those
  // of the other input, and the input ends after the bytes.
  RaceInput(std::string_view bytes, std::uint64_t start, LineColumn place);
  RaceInput(const RaceInput&) = delete;
  RaceInput& operator=(const RaceInput&) = delete;

  // True when the input could be opened; an unopened input is empty.
  bool IsOpen() const { return in_ != nullptr || cut_; }
  // True when reading failed after the open; the input ended there.
  bool ReadFailed() const { return readFailed_; }
  // The system's error number of a failed open or read.
  int OpenErrno() const { return openErrno_; }
  int ReadErrno() const { return readErrno_; }
  // True once a look went beyond the held limit.
  bool HeldLimitReached() const { return heldLimitReached_; }
  // True once a look for more found the end of the input.
  bool EndSeen() const { return endSeen_; }
  // The most bytes seen from the place released last.
  void SetHeldLimit(std::size_t limit) { heldLimit_ = limit; }
  std::size_t HeldLimit() const { return heldLimit_; }
  // True when `offset` lies beyond the held limit: a look there finds no
  // byte, though the input may go on.
  bool BeyondHeldLimit(std::uint64_t offset) const { return offset - released_ >= heldLimit_; }

  // The bytes from `offset` (not before the place released last) on, as
  // many as are read and within the held limit; empty when there are none
  // yet. The text stays valid until the next call of More or Release.
  std::string_view From(std::uint64_t offset) const;
  // Reads more of the input when the bytes that From gives end at `offset`;
  // false when there are no more to be seen there: at the end of the input,
  // or at the held limit (which is then remembered).
  bool More(std::uint64_t offset);
  // The byte at `offset`, reading as needed; none (-1) past what can be seen.
  int At(std::uint64_t offset);

  // Forgets the bytes before `offset`, which the reader will never look at
  // again; their lines stay counted.
  void Release(std::uint64_t offset);
  // Line and column of an offset from the place released last on.
  LineColumn PositionOf(std::uint64_t offset) const;
  // Bytes held: read and not yet released (at most the held limit and one
  // block more).
  std::size_t Held() const;

 private:
  // Reads the next block of the input after the bytes held; false when
  // nothing more came.
  bool Refill();
  // Makes room for `want` more bytes after the bytes held.
  void MakeRoom(std::size_t want);
  std::uint64_t HeldEnd() const { return bufferStart_ + filled_; }
  // One past the last offset that may be seen now.
  std::uint64_t SeenEnd() const;

  std::unique_ptr<std::ifstream> file_;  // when the input is a named file
  std::istream* in_ = nullptr;           // the input; null when not open
  // The bytes from offset bufferStart_ on; the first released_ -
  // bufferStart_ of them are released and wait to be overwritten.
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t filled_ = 0;
  std::uint64_t bufferStart_ = 0;
  std::uint64_t released_ = 0;
  // The line of offset released_ and the offset where that line begins.
  std::size_t releasedLine_ = 1;
  std::uint64_t releasedLineStart_ = 0;
  bool cut_ = false;        // the bytes were cut out of another input
  bool inputDone_ = false;  // nothing more will be taken from the input
  bool endSeen_ = false;
  bool readFailed_ = false;
  int openErrno_ = 0;
  int readErrno_ = 0;
  std::size_t heldLimit_ = kMaxHeldText;
  bool heldLimitReached_ = false;
};

#endif  // RACE_RACEFILE_RACE_INPUT_H_
