#ifndef RACE_BASE_TEXT_H_
#define RACE_BASE_TEXT_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// The number formats of every report, profile and message. All printers use
// these so that a race gives the same text wherever it is printed.

// Appends `value` in fixed-point form with `decimals` decimals, right-aligned
// in a field of `width` characters; the field grows when the number needs
// more room. Rounds as C's printf does on the binary value; a negative value
// that rounds to zero keeps its sign ("-0.000").
void AppendFixed(std::string& out, double value, int width, int decimals);

// The same as a new text.
std::string FixedStr(double value, int width, int decimals);

// The same as wide as the number needs ("12.345"), as the pages write
// their numbers.
std::string Fixed(double value, int decimals);

// The value in 17 columns of scientific form: a blank or a minus sign, one
// digit, a point, ten digits, "E", the exponent's sign and two digits, for
// example " 1.5000000000E+01". Zero of either sign reads " 0.0000000000E+00".
std::string RealToStr(double value);

// The value in decimal: a minus sign when negative, no blanks or leading zeros.
std::string IntToStr(long long value);

// Appends `value` in decimal right-aligned in `width` characters (the field
// grows when needed).
void AppendInt(std::string& out, long long value, int width);

// Appends `text` right-aligned in `width` characters; a longer text whole.
void AppendRightAligned(std::string& out, std::string_view text, std::size_t width);

// The shortest text that reads back as the same double ("0.1", "1e-05",
// "360"), with "." as the decimal point.
std::string ShortestStr(double value);
// Appends the same to `out`, with no text made on the way.
void AppendShortest(std::string& out, double value);

// The same for people to read in a message: in plain decimal ("0.0001",
// "360") unless that would be very long ("1e+30").
std::string ReadableStr(double value);

// The value rounded to a whole number, in plain decimal ("3600000").
std::string RoundedStr(double value);

// The text as it may safely go to a terminal: control characters and bytes
// that are not UTF-8 text are written as escapes ("\t", "\x1b"), so that a
// name in a message can never change the terminal.
std::string Printable(std::string_view text);

// Whether Printable's escaping takes line ends too. A message is one line,
// so a line break in a name is escaped; a whole text on its way to a
// terminal keeps its own line ends ("\n" and "\r\n", which only move to the
// next line) and escapes every other control character.
enum class LineEnds { kEscaped, kKept };

// Appends `text` as Printable writes it, with line ends as `ends` says.
void AppendPrintable(std::string& out, std::string_view text, LineEnds ends);

// For a text that comes in pieces: the number of bytes at the end of `text`
// that may begin what the next piece completes (a UTF-8 sequence cut short,
// or a CR before its LF), and so must wait for it to be escaped right.
std::size_t UnfinishedTail(std::string_view text);

// The items in a sentence: "a", "a or b", "a, b or c", with `last` ("and",
// "or") before the last one.
std::string WordList(std::span<const std::string_view> items, std::string_view last);

// n copies of `c` (empty for n <= 0).
std::string StringOfChar(char c, int n);

#endif  // RACE_BASE_TEXT_H_
