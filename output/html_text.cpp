#include "output/html_text.h"

#include <vector>

namespace {

// The picture of control character c is U+2400 + c; that of DEL is U+2421.
constexpr char32_t kControlPictures = 0x2400;
constexpr char32_t kDeletePicture = 0x2421;
constexpr char32_t kReplacement = 0xFFFD;
constexpr unsigned char kDelete = 0x7F;
constexpr unsigned char kFirstPrintable = 0x20;
constexpr std::string_view kEllipsis = "\u2026";

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The length in bytes of the well-formed UTF-8 sequence of a code point
// beyond ASCII at the start of `text`; 0 when it is not one (a stray
// continuation byte, an overlong form, a surrogate, beyond U+10FFFF, or cut
// short).
std::size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range of the second byte
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

void AppendHtmlText(std::string& out, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t length = Utf8SequenceLength(text.substr(i));
      if (length == 0) {
        AppendUtf8(out, kReplacement);
        ++i;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '\t':
      case '\n':
        out += static_cast<char>(c);
        break;
      default:
        if (c < kFirstPrintable) {
          AppendUtf8(out, kControlPictures + c);
        } else if (c == kDelete) {
          AppendUtf8(out, kDeletePicture);
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
}

std::string HtmlText(std::string_view text) {
  std::string out;
  AppendHtmlText(out, text);
  return out;
}

std::string ShortenedText(std::string_view text, std::size_t most) {
  // Every byte but a continuation byte begins a character.
  const auto begins = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
  std::size_t characters = 0;
  for (char c : text) characters += begins(c) ? 1U : 0U;
  if (characters <= most) return std::string(text);
  std::size_t kept = 0;  // characters before the ellipsis
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!begins(text[i])) continue;
    if (kept + 1 == most || most == 0) return std::string(text.substr(0, i)).append(kEllipsis);
    ++kept;
  }
  return std::string(text);
}

std::string MiddleShortenedText(std::string_view text, std::size_t most) {
  const auto begins = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
  std::vector<std::size_t> starts;  // the byte each character begins at
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (begins(text[i])) starts.push_back(i);
  }
  if (starts.size() <= most) return std::string(text);
  if (most == 0) return std::string(kEllipsis);
  const std::size_t kept = most - 1;  // characters either side of the ellipsis
  const std::size_t head = (kept + 1) / 2;
  const std::size_t tail = kept - head;
  std::string shortened(text.substr(0, starts[head]));
  shortened += kEllipsis;
  if (tail > 0) shortened += text.substr(starts[starts.size() - tail]);
  return shortened;
}
