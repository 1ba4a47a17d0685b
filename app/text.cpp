/*
 * Formats numbers and pads text for output, either appending to the caller's string or returning a
 * new one. Widths are minimums: shorter text is filled with blanks on the left, and longer text is
 * not cut to fit.
 */
#include "app/text.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace {

// Large enough for any double in %f form with the decimals this program uses.
constexpr std::size_t kNumberBuffer = 400;

}  // namespace

void AppendFixed(std::string& out, double value, int width, int decimals) {
  std::array<char, kNumberBuffer> buffer;
  int n = std::snprintf(buffer.data(), buffer.size(), "%*.*f", width, decimals, value);
  if (n < 0) return;
  // snprintf returns the length it wanted, not what it wrote. A width of 500 returns 500, but only
  // 399 characters fit before the terminator.
  std::size_t len = static_cast<std::size_t>(n) < buffer.size() ? static_cast<std::size_t>(n)
                                                                 : buffer.size() - 1;
  out.append(buffer.data(), len);
}

std::string FixedStr(double value, int width, int decimals) {
  std::string out;
  AppendFixed(out, value, width, decimals);
  return out;
}

std::string RealToStr(double value) {
  if (value == 0.0) value = 0.0;  // -0 prints like 0
  std::array<char, 64> buffer;
  // The blank in the format stands where a minus would, so 4.9 and -4.9 come out equally long.
  int n = std::snprintf(buffer.data(), buffer.size(), "% .10E", value);
  return std::string(buffer.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::string IntToStr(long long value) {
  std::string out;
  AppendInt(out, value, 0);
  return out;
}

void AppendInt(std::string& out, long long value, int width) {
  std::array<char, 32> buffer;
  int n = std::snprintf(buffer.data(), buffer.size(), "%*lld", width, value);
  if (n > 0) out.append(buffer.data(), static_cast<std::size_t>(n));
}

void AppendRightAligned(std::string& out, std::string_view text, std::size_t width) {
  // Without the test, the unsigned subtraction would wrap for longer text.
  if (text.size() < width) out.append(width - text.size(), ' ');
  out.append(text);
}

std::string StringOfChar(char c, int n) {
  return n > 0 ? std::string(static_cast<std::size_t>(n), c) : std::string();
}
