#ifndef RACE_RACEFILE_ATTRIBUTE_LOOKUP_H_
#define RACE_RACEFILE_ATTRIBUTE_LOOKUP_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "racefile/grammar.h"

// How the loaders read an attribute's value out of an opening tag's text,
// and the race file's number syntax: what the reader hands the loaders and
// what the tag checks compare the writer's intent with.

// Longest tag text the attribute lookup sees.
inline constexpr std::size_t kMaxTagText = 255;

// The value of attribute `name` in a tag text, of which only the first 255
// characters are looked at: the first occurrence of the name, which must be
// followed by "=", then the text between the next two double quotes; empty
// when any of that is missing.
std::string AttrValue(std::string_view attrs, std::string_view name);
// The value, or `def` when it is empty.
std::string StrAttr(std::string_view attrs, std::string_view name, std::string_view def);
// The value read as a number, or `def` when it is empty or not a number.
double RealAttr(std::string_view attrs, std::string_view name, double def);
// The same by the attribute's rule, with the rule's default.
std::string StrAttr(std::string_view attrs, const AttributeRule& rule);
double RealAttr(std::string_view attrs, const AttributeRule& rule);
// The same with a default of the caller's (an attribute that keeps the value
// held before).
double RealAttr(std::string_view attrs, const AttributeRule& rule, double def);
// Most a number's written exponent may be, in magnitude.
inline constexpr int kMaxNumberExponent = 63;

// The number syntax of the race file: leading blanks, a sign, digits with an
// optional point ("5.", ".5", "." reads 0), an exponent between -63 and 63,
// nothing after. None when the text does not have that form.
std::optional<double> ParseReal(std::string_view text);

#endif  // RACE_RACEFILE_ATTRIBUTE_LOOKUP_H_
