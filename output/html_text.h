#ifndef RACE_OUTPUT_HTML_TEXT_H_
#define RACE_OUTPUT_HTML_TEXT_H_

#include <string>
#include <string_view>

// Appends `text` so that a page shows it as typed, in an element's text or
// in a quoted attribute value: "&", "<", ">", '"' and "'" as character
// references; a control character as its picture (U+2400 to U+2421, for
// example "\x01" as U+2401), since HTML forbids the character itself; and a
// byte that is not part of UTF-8 text as U+FFFD. Tab and line feed stay.
void AppendHtmlText(std::string& out, std::string_view text);

// The same as a new text.
std::string HtmlText(std::string_view text);

// `text` in at most `most` characters (UTF-8 code points, not bytes): when
// it is longer, its first `most` - 1 characters and "…".
std::string ShortenedText(std::string_view text, std::size_t most);

// `text` in at most `most` characters, cut in the middle: when it is longer,
// its first and last characters with "…" between them, the first half the
// larger, so that names that begin alike ("Blue Lightning, front 0.5" and
// "Blue Lightning, front 0.7") still tell themselves apart.
std::string MiddleShortenedText(std::string_view text, std::size_t most);

#endif  // RACE_OUTPUT_HTML_TEXT_H_
