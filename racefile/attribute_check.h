#ifndef RACE_RACEFILE_ATTRIBUTE_CHECK_H_
#define RACE_RACEFILE_ATTRIBUTE_CHECK_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "racefile/grammar.h"

// Characters of an opening tag's text that the checks look at. The lookup
// reads only the first kMaxTagText of them; the checks look further, so that
// an attribute lost past that point can be named.
inline constexpr std::size_t kMaxExaminedTagText = 1024;

// A warning about one character of a tag text: its index in the text and
// the sentence (see FileWarning).
struct TagWarning {
  std::size_t index = 0;
  std::string message;
};

// Sets what the attribute lookup reads from an opening tag of `rule`'s
// element against what the tag's writer most likely meant, which is taken
// to be a list of name="value" pairs, and warns wherever the two differ or
// the value read is not one the element takes: an attribute the element
// does not know, a name hidden by an earlier occurrence of it (inside
// another value, say), a value that is empty, not a number, not a keyword,
// in single quotes, without quotes or without its closing quote, an
// attribute given twice, and anything past the part of the tag that the
// lookup reads. `text` is the tag text, element name first, as far as it was
// examined (at most kMaxExaminedTagText characters); `goesOn` says that the
// tag is longer than that. The lookup itself is not changed by any of this.
std::vector<TagWarning> CheckTag(const ElementRule& rule, std::string_view text, bool goesOn);

// The text as a message quotes it: in double quotes, control characters
// escaped, and cut to its first 40 characters with "..." after them.
std::string QuotedForMessage(std::string_view text);

// What the program does when the attribute is absent: "the default 5 is
// used", or the rule's own words ("the probe is ignored").
std::string DefaultClause(const AttributeRule& rule);

#endif  // RACE_RACEFILE_ATTRIBUTE_CHECK_H_
