#ifndef RACE_FUZZ_READER_CHECK_H_
#define RACE_FUZZ_READER_CHECK_H_

#include <string>
#include <string_view>

// Walks `raceFile` with the element reader the way the loaders do: at every
// point it tries every element name of a race file, opening, as a leaf and
// closing, until one is found, and stops when none is. Checks that:
// - a failed search leaves the input where it was (every failure at one point
//   stops at the same tag, and a second reader that makes only the
//   successful calls finds the same tags),
// - a found tag names the element and is cut to 255 characters, and the open
//   element stack follows the found tags,
// - a mismatch position points at a "<" of the file, or at its end,
// - the attribute functions keep to their rules on every found tag, and
//   ParseReal (on attribute values and on every line of the file) accepts
//   exactly the race file's number syntax with the correctly rounded value.
// Empty when all hold; otherwise a sentence that says what failed.
std::string ReaderFault(std::string_view raceFile);

// The ParseReal check alone, on one text.
std::string ParseRealFault(std::string_view text);

#endif  // RACE_FUZZ_READER_CHECK_H_
