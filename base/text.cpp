#include "base/text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace {

// Large enough for any double in %f form with the decimals this program uses.
constexpr std::size_t kNumberBuffer = 400;

// Appends `text` right-aligned in `width` characters.
void AppendPadded(std::string& out, const char* text, std::size_t length, int width) {
  if (width > 0 && length < static_cast<std::size_t>(width)) {
    out.append(static_cast<std::size_t>(width) - length, ' ');
  }
  out.append(text, length);
}

// The printf path, for what the fast path does not take: negative widths or
// decimals (printf's own meaning), and numbers too long for the buffer.
void AppendFixedByPrintf(std::string& out, double value, int width, int decimals) {
  std::array<char, kNumberBuffer> buffer;
  int n = std::snprintf(buffer.data(), buffer.size(), "%*.*f", width, decimals, value);
  if (n < 0) return;
  std::size_t len =
      static_cast<std::size_t>(n) < buffer.size() ? static_cast<std::size_t>(n) : buffer.size() - 1;
  out.append(buffer.data(), len);
}

}  // namespace

void AppendFixed(std::string& out, double value, int width, int decimals) {
  // A report prints tens of numbers per record: the digits are made on the
  // stack, with the exact rounding of printf, and appended without any
  // allocation once `out` has room.
  if (width < 0 || decimals < 0) {
    AppendFixedByPrintf(out, value, width, decimals);
    return;
  }
  std::array<char, kNumberBuffer> buffer;
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                          std::chars_format::fixed, decimals);
  if (error != std::errc()) {
    AppendFixedByPrintf(out, value, width, decimals);
    return;
  }
  AppendPadded(out, buffer.data(), static_cast<std::size_t>(end - buffer.data()), width);
}

std::string FixedStr(double value, int width, int decimals) {
  std::string out;
  AppendFixed(out, value, width, decimals);
  return out;
}

std::string RealToStr(double value) {
  if (value == 0.0) value = 0.0;  // -0 prints like 0
  std::array<char, 64> buffer;
  int n = std::snprintf(buffer.data(), buffer.size(), "% .10E", value);
  return std::string(buffer.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::string IntToStr(long long value) {
  std::string out;
  AppendInt(out, value, 0);
  return out;
}

void AppendInt(std::string& out, long long value, int width) {
  if (width < 0) {
    // printf's left-aligned field; no printer asks for it.
    std::array<char, 32> buffer;
    int n = std::snprintf(buffer.data(), buffer.size(), "%*lld", width, value);
    if (n > 0) out.append(buffer.data(), static_cast<std::size_t>(n));
    return;
  }
  std::array<char, 32> buffer;  // any long long with its sign
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  if (error != std::errc()) return;
  AppendPadded(out, buffer.data(), static_cast<std::size_t>(end - buffer.data()), width);
}

void AppendRightAligned(std::string& out, std::string_view text, std::size_t width) {
  if (text.size() < width) out.append(width - text.size(), ' ');
  out.append(text);
}

std::string ShortestStr(double value) {
  std::array<char, 64> buffer;
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  if (error != std::errc()) return {};
  return std::string(buffer.data(), end);
}

std::string ReadableStr(double value) {
  // Plain decimals read best while they are short: from a millionth up to
  // what a whole number of fifteen digits holds.
  constexpr double kSmallest = 1e-6;
  constexpr double kLargest = 1e15;
  const double size = std::fabs(value);
  if (value != 0 && !(size >= kSmallest && size < kLargest)) return ShortestStr(value);
  std::array<char, 64> buffer;
  const auto [end, error] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  if (error != std::errc()) return ShortestStr(value);
  return std::string(buffer.data(), end);
}

std::string RoundedStr(double value) { return FixedStr(value, 0, 0); }

namespace {

// The length of the UTF-8 sequence that begins `text`, or 0 when it does
// not begin with one that prints (an overlong form, a surrogate, a C1
// control character or a broken sequence).
std::size_t PrintableSequence(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (byte(i) & 0x3Fu);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  const bool c1Control = code >= 0x80 && code <= 0x9F;
  if (overlong || surrogate || c1Control || code > 0x10FFFF) return 0;
  return length;
}

void AppendEscape(std::string& out, unsigned char c) {
  constexpr std::string_view kHex = "0123456789abcdef";
  switch (c) {
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    default:
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
  }
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto c = static_cast<unsigned char>(text.front());
    std::size_t taken = 1;
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else if (c >= 0x80 && (taken = PrintableSequence(text)) > 0) {
      out.append(text.substr(0, taken));
    } else {
      taken = 1;
      AppendEscape(out, c);
    }
    text.remove_prefix(taken);
  }
  return out;
}

std::string StringOfChar(char c, int n) {
  return n > 0 ? std::string(static_cast<std::size_t>(n), c) : std::string();
}

std::string WordList(std::span<const std::string_view> items, std::string_view last) {
  std::string list;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0 && i + 1 == items.size()) {
      list.append(" ").append(last).append(" ");
    } else if (i > 0) {
      list += ", ";
    }
    list += items[i];
  }
  return list;
}
