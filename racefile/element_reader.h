#ifndef RACE_RACEFILE_ELEMENT_READER_H_
#define RACE_RACEFILE_ELEMENT_READER_H_

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Every loader that opens an element reads its attributes with the lookup.
#include "racefile/attribute_lookup.h"
#include "racefile/file_warning.h"
#include "racefile/grammar.h"
#include "racefile/tag_scanner.h"

// Where the most recent failed search of the reader stopped, for telling the
// user why the race file did not load.
struct ReadPosition {
  // Line and column (from 1, in bytes) of the "<" of the tag that stood where
  // the element was looked for; the end of the input when no "<" came.
  std::size_t line = 1;
  std::size_t column = 1;
  // True when the input ended before a tag text: no "<" came, or "<" was the
  // last character.
  bool atEnd = false;
  // True when the tag's text ran on past the most the reader holds.
  bool overLimit = false;
  // The text of that tag, cut to its first 255 characters; empty at the end.
  std::string tagText;
};

// The bytes of one element cut out of the race file, to be read apart from
// it (on another thread) as the file's reader would have read them: from
// the "<" of its opening tag, which stood at `start`, `place`, to the end of
// its closing tag.
struct ElementPiece {
  std::string bytes;
  std::uint64_t start = 0;
  LineColumn place;
};

// Warnings found apart from a reader (an element read from its piece), to
// stand after the first `before` of the reader's own.
struct PlacedWarnings {
  std::size_t before = 0;
  std::vector<FileWarning> warnings;
};

// Reads the race file element by element. A search for an element that is
// not next leaves the input where it was, so a loader can try the children
// it accepts one after the other. Every opening tag of an element of the
// grammar that it takes is checked against the element's attributes (see
// CheckTag), and the warnings gather with their places in the file.
class ElementReader {
 public:
  // Reads the named file; an empty name reads the standard input.
  explicit ElementReader(const std::string& fileName);
  // Reads a stream that the caller keeps alive (tests, in-memory races).
  explicit ElementReader(std::istream& in);
  // Reads an element's piece; after it the input ends.
  explicit ElementReader(const ElementPiece& piece);

  // True when the input could be opened.
  bool IsOpen() const;
  // True when reading the input failed after it opened (not the end of input).
  bool ReadFailed() const;
  // The system's error number of a failed open or read.
  int OpenErrno() const { return scanner_.Input().OpenErrno(); }
  int ReadErrno() const { return scanner_.Input().ReadErrno(); }
  // True when reading stopped because more text than kMaxHeldText stood
  // between two things the reader took (a file of endless text without a
  // tag); the load then fails there.
  bool HeldLimitReached() const { return scanner_.Input().HeldLimitReached(); }
  // The most text the reader holds between two things it takes.
  void SetHeldLimit(std::size_t limit) { scanner_.SetHeldLimit(limit); }
  std::size_t HeldLimit() const { return scanner_.Input().HeldLimit(); }

  // Finds and consumes the opening tag of element `name` (comments are
  // skipped) and returns its tag text, cut to its first 255 characters.
  // Returns the empty text, with the input unchanged, when the next tag is
  // anything else or the input ends first.
  // A found element is put on the OpenElements() stack, for an element that
  // has a closing tag.
  std::string OpenElement(std::string_view name);
  // The same for a leaf element (one without a closing tag, such as "ramp"
  // or "probe"), which is not put on the OpenElements() stack.
  std::string OpenLeaf(std::string_view name);
  // The same for the closing tag "/name"; true when found and consumed. A
  // found tag takes `name` off the OpenElements() stack, with any elements
  // still above it.
  bool CloseElement(std::string_view name);

  // The opening tag of an element kind of the grammar, by its rule: a leaf
  // is opened with OpenLeaf, any other element with OpenElement.
  std::string Open(Element element);
  // The closing tag of an element kind that has one.
  bool Close(Element element) { return CloseElement(RuleOf(element).name); }

  // Where the most recent failed OpenElement, OpenLeaf or CloseElement
  // stopped; kept until the next failure.
  const ReadPosition& LastMismatch() const { return lastMismatch_; }
  // Names of the elements opened and not yet closed, outermost first.
  const std::vector<std::string>& OpenElements() const { return openElements_; }
  // The name of the element whose opening tag was taken last (leaves
  // included); empty before the first.
  const std::string& LastOpened() const { return lastOpened_; }

  // Where the opening tag taken last begins: its "<".
  FilePlace TagPlace() const { return PlaceInTag(kBeforeTagText); }
  // Where the lookup reads the attribute's value in that tag: the value's
  // first character; the tag's "<" when the lookup finds no value.
  FilePlace AttributePlace(const AttributeRule& rule) const;

  // The warnings about the tags taken so far, in the order they were found
  // (which is file order tag by tag), with those the loaders added.
  const std::vector<FileWarning>& Warnings() const { return warnings_; }
  // Adds a loader's warning.
  void Warn(const FilePlace& place, std::string message);

  // What CutElement found.
  enum class Cut {
    kNone,    // the next tag neither opens nor closes the element
    kCut,     // the element's bytes are in the piece and consumed
    kInPlace  // the element is next, but is to be read here
  };
  // When the next tag opens (or closes) element `name`, puts the bytes from
  // that tag to the end of the element's closing tag into `piece` and
  // consumes them, unchecked. An element whose end cannot be told from its
  // bytes alone (one with a comment or a backslash inside, or without a
  // closing tag within `maxBytes`) is left to be read here.
  Cut CutElement(std::string_view name, ElementPiece& piece, std::size_t maxBytes);
  // True when the reader consumed every byte of its input and never looked
  // beyond: a reader of the whole file would have done exactly what this
  // one did.
  bool ReadWholeInput() const;
  // Hands over the warnings, leaving none.
  std::vector<FileWarning> TakeWarnings() { return std::move(warnings_); }
  // Puts warnings found apart among this reader's own; `placed` in the
  // order of their places among them.
  void InsertWarnings(std::vector<PlacedWarnings> placed);

 private:
  // The index that stands for the tag's "<" in PlaceInTag.
  static constexpr std::size_t kBeforeTagText = static_cast<std::size_t>(-1);

  // Consumes the next tag (comments skipped) when its text is `name` alone or
  // followed by a blank, and returns its text; otherwise leaves the input as
  // it was and returns nothing. An opening tag of the grammar is checked.
  std::optional<std::string> FindTag(std::string_view name);
  void NoteMismatch(const LineColumn& where, bool atEnd, std::string_view tagText,
                    bool overLimit = false);
  // The end of the element from `from` on: after the first closing tag
  // `closing` ("</name"); none when it does not come within `maxBytes`.
  std::optional<std::uint64_t> ClosingTagEnd(std::uint64_t from, std::string_view closing,
                                             std::size_t maxBytes);
  // Keeps the tag just found and checks it.
  void TakeTag(std::string_view name, const ScannedTag& tag);
  // The place of character `index` of the taken tag's text; one past the
  // last examined character for a larger index, the "<" for kBeforeTagText.
  FilePlace PlaceInTag(std::size_t index) const;

  TagScanner scanner_;
  ReadPosition lastMismatch_;
  std::vector<std::string> openElements_;
  std::string lastOpened_;
  // The opening tag taken last, as far as it was examined.
  ScannedTag lastTag_;
  std::vector<FileWarning> warnings_;
};

#endif  // RACE_RACEFILE_ELEMENT_READER_H_
