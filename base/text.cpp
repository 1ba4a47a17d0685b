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

std::string StringOfChar(char c, int n) {
  return n > 0 ? std::string(static_cast<std::size_t>(n), c) : std::string();
}
