#ifndef RACE_RACEFILE_TAG_SCANNER_H_
#define RACE_RACEFILE_TAG_SCANNER_H_

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "racefile/race_input.h"

// The next tag of the race file, as far as the reader looks at it.
struct ScannedTag {
  // The "<" that begins the tag; at the end of the input, where the search
  // for one stopped.
  std::uint64_t start = 0;
  LineColumn startPosition;
  // The offset of the text's first character (the one after the "<").
  std::uint64_t textStart = 0;
  // The tag text between "<" and ">" with escaping backslashes left out, cut
  // to kKeptTagText characters; empty when the input ended first.
  std::string text;
  // The indices in `text` of the characters that a backslash escaped, in
  // order: the offsets of the text's characters follow from them.
  std::vector<std::size_t> escaped;
  // Where the tag text ended: its ">" (or a "<" that cut it short), or the
  // end of the input; and whether a delimiter stands there.
  std::uint64_t end = 0;
  bool closed = false;
  // True when the text ran on past the most the reader holds: it ends
  // there only for the reader, and is no tag it takes.
  bool overLimit = false;

  // The input offset of character `index` of the text (an escaped
  // character's own, not its backslash's); one past the last character
  // kept for a larger index.
  std::uint64_t OffsetOf(std::size_t index) const;
};

// Finds the tags of the race file one after the other.
//
// "<" and ">" are the race file's only delimiters: a tag is the text between
// a "<" and the next "<" or ">", and the text outside the tags carries no
// meaning. A backslash makes the next character ordinary and is itself left
// out. A tag text that begins with "!--" is a comment: it ends at the next
// delimiter, which it takes with it, and is never held, however long it is.
// An escaped "<" that stands alone between two delimiters also begins a tag,
// whose text is then that of the delimiter after it.
class TagScanner {
 public:
  // Reads the named file; an empty name reads the standard input.
  explicit TagScanner(const std::string& fileName) : input_(fileName) {}
  // Reads a stream that the caller keeps alive.
  explicit TagScanner(std::istream& in) : input_(in) {}
  // Reads bytes cut out of another input from a tag's "<" (see RaceInput).
  TagScanner(std::string_view bytes, std::uint64_t start, LineColumn place)
      : input_(bytes, start, place), next_(start) {}

  // Characters of a tag text kept: one more than the checks look at, which
  // tells a longer text from one that ends there.
  static constexpr std::size_t kKeptTagText = 1025;

  // The next tag after what was consumed; the comments before it are
  // consumed. The same tag, without reading it again, until Consume.
  const ScannedTag& Next();
  // Consumes the tag that Next gives, with the delimiter that ends it.
  void Consume();
  // Where the next tag is looked for: after everything consumed.
  std::uint64_t Consumed() const { return next_; }
  // Consumes everything before `offset`, which the caller has read through
  // Input() and found to end where a tag ended.
  void SkipTo(std::uint64_t offset);

  RaceInput& Input() { return input_; }
  const RaceInput& Input() const { return input_; }
  // The most text held between two things consumed; the next tag is then
  // looked for again.
  void SetHeldLimit(std::size_t limit);

 private:
  // The next tag text's beginning: where its "<" (or escaped "<") stands and
  // where its text begins; found false at the end of the input, with `start`
  // where the search stopped.
  struct TagStart {
    bool found = false;
    std::uint64_t start = 0;
    std::uint64_t text = 0;
  };
  TagStart FindTagStart(std::uint64_t from);
  // After an escaped "<" at `at`: where its token ends when it stands alone,
  // none when more text follows it in its token.
  std::uint64_t LoneEscapedLess(std::uint64_t at, bool& alone);
  // Where reading a tag text stopped, and whether the text ended there.
  struct TextRead {
    std::uint64_t at = 0;
    bool ended = false;
  };
  // No stop before the tag text ends.
  static constexpr std::size_t kWholeText = static_cast<std::size_t>(-1);
  // Reads tag text characters into tag_ from `at` until the text ends (then
  // setting tag_'s end) or holds `stopAt` characters.
  TextRead ReadText(std::uint64_t at, std::size_t stopAt);
  // Skips the rest of a comment from `at`, releasing as it goes; returns
  // where it ended and sets whether a delimiter stands there.
  std::uint64_t SkipComment(std::uint64_t at, bool& closed);

  RaceInput input_;
  std::uint64_t next_ = 0;  // after the last thing consumed
  ScannedTag tag_;
  bool scanned_ = false;  // tag_ is the tag at next_
};

#endif  // RACE_RACEFILE_TAG_SCANNER_H_
