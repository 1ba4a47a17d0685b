#ifndef RACE_SPEC_ELEMENT_READER_H_
#define RACE_SPEC_ELEMENT_READER_H_

#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "spec/tokenizer.h"

// Reads the race file element by element. A search for an element that is
// not next leaves the input where it was, so a loader can try the children
// it accepts one after the other.
class ElementReader {
 public:
  // Reads the named file; an empty name reads the standard input.
  explicit ElementReader(const std::string& fileName);
  // Reads a stream that the caller keeps alive (tests, in-memory races).
  explicit ElementReader(std::istream& in);

  // True when the input could be opened.
  bool IsOpen() const;
  // True when reading the input failed after it opened (not the end of input).
  bool ReadFailed() const;

  // Finds and consumes the opening tag of element `name` (comments are
  // skipped) and returns its tag text, cut to its first 255 characters.
  // Returns the empty text, with the input unchanged, when the next tag is
  // anything else or the input ends first.
  std::string OpenElement(std::string_view name);
  // The same for the closing tag "/name"; true when found and consumed.
  bool CloseElement(std::string_view name);

 private:
  std::unique_ptr<Tokenizer> tokenizer_;
};

// Longest tag text the attribute lookup sees.
inline constexpr std::size_t kMaxTagText = 255;

// The value of attribute `name` in a tag text: the first occurrence of the
// name, which must be followed by "=", then the text between the next two
// double quotes; empty when any of that is missing.
std::string AttrValue(std::string_view attrs, std::string_view name);
// The value, or `def` when it is empty.
std::string StrAttr(std::string_view attrs, std::string_view name, std::string_view def);
// The value read as a number, or `def` when it is empty or not a number.
double RealAttr(std::string_view attrs, std::string_view name, double def);
// The number syntax of the race file: leading blanks, a sign, digits with an
// optional point ("5.", ".5", "." reads 0), an exponent between -63 and 63,
// nothing after. None when the text does not have that form.
std::optional<double> ParseReal(std::string_view text);

#endif  // RACE_SPEC_ELEMENT_READER_H_
