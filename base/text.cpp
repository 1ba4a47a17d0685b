#include "base/text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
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

// The printf path, for what the other paths do not take: negative widths or
// decimals (printf's own meaning), and numbers too long for the buffer.
void AppendFixedByPrintf(std::string& out, double value, int width, int decimals) {
  std::array<char, kNumberBuffer> buffer;
  int n = std::snprintf(buffer.data(), buffer.size(), "%*.*f", width, decimals, value);
  if (n < 0) return;
  std::size_t len =
      static_cast<std::size_t>(n) < buffer.size() ? static_cast<std::size_t>(n) : buffer.size() - 1;
  out.append(buffer.data(), len);
}

// The exact path for the values the scaled path does not take: huge ones,
// many decimals, infinities and NaN.
void AppendFixedByLibrary(std::string& out, double value, int width, int decimals) {
  std::array<char, kNumberBuffer> buffer;
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                          std::chars_format::fixed, decimals);
  if (error != std::errc()) {
    AppendFixedByPrintf(out, value, width, decimals);
    return;
  }
  AppendPadded(out, buffer.data(), static_cast<std::size_t>(end - buffer.data()), width);
}

// The scaled path: the value is m * 2^e exactly, and m * 10^decimals fits
// 128 bits, so the digits and their rounding come from integer arithmetic
// alone. It takes every finite value below 2^64 with up to 19 decimals
// (10^19 is the largest power of ten below 2^64), which is every number a
// report prints.
__extension__ using Wide = unsigned __int128;

constexpr int kMaxScaledDecimals = 19;
constexpr int kMantissaBits = 52;
constexpr int kExponentBias = 1075;  // of the mantissa read as a whole number
constexpr std::uint64_t kExponentMask = 0x7FF;
constexpr int kWordBits = 64;
constexpr int kWideBits = 128;
// Binary exponents of whole values that still fit 64 bits with a 53-bit
// mantissa.
constexpr int kMaxWholeShift = kWordBits - kMantissaBits - 1;

// Below 2^-11 the fraction part is the 53-bit mantissa, and fm * 10^19 <
// 2^117: from a shift of 118 on it is below half of the last digit, so the
// decimals round to 0.
constexpr int kNoRoundingShift = kWideBits - 10;

constexpr std::array<std::uint64_t, kMaxScaledDecimals + 1> kPowersOfTen = [] {
  std::array<std::uint64_t, kMaxScaledDecimals + 1> powers{};
  std::uint64_t power = 1;
  for (std::uint64_t& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();

// A magnitude rounded to `decimals` decimals: whole part and the decimals'
// digits as a number below 10^decimals.
struct ScaledValue {
  std::uint64_t whole = 0;
  std::uint64_t fraction = 0;
};

// The fraction part fm / 2^shift scaled by 10^decimals and rounded to the
// nearest, an exact tie to the even last digit (of the whole number when
// there are no decimals), as printf rounds. The bits shifted out stand for
// the rest: above, at or below one half of the last digit.
inline ScaledValue RoundFraction(std::uint64_t whole, std::uint64_t fm, int shift, int decimals) {
  const std::uint64_t scale = kPowersOfTen[static_cast<std::size_t>(decimals)];
  const Wide product = static_cast<Wide>(fm) * scale;
  // The parity that breaks a tie: of the last decimal, or of the whole part.
  const auto lastIsOdd = [&](std::uint64_t digits) {
    return ((decimals == 0 ? whole : digits) & 1) != 0;
  };
  std::uint64_t digits = 0;
  bool up = false;
  if (shift < kWordBits) {
    // The common case, every value from 2^-11 on: the rest is in the low word.
    digits = static_cast<std::uint64_t>(product >> shift);
    const std::uint64_t rest =
        static_cast<std::uint64_t>(product) & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    up = rest > half || (rest == half && lastIsOdd(digits));
  } else if (shift < kNoRoundingShift) {
    digits = static_cast<std::uint64_t>(product >> shift);
    const Wide rest = product & ((static_cast<Wide>(1) << shift) - 1);
    const Wide half = static_cast<Wide>(1) << (shift - 1);
    up = rest > half || (rest == half && lastIsOdd(digits));
  }
  if (up) ++digits;
  if (digits == scale) return {whole + 1, 0};
  return {whole, digits};
}

// The magnitude of `value` rounded to `decimals` decimals; none when the
// value is not finite or not below 2^64, or the decimals are too many.
std::optional<ScaledValue> Scaled(double value, int decimals) {
  if (decimals > kMaxScaledDecimals) return std::nullopt;
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto field = static_cast<int>((bits >> kMantissaBits) & kExponentMask);
  if (field == static_cast<int>(kExponentMask)) return std::nullopt;
  const std::uint64_t mantissaMask = (std::uint64_t{1} << kMantissaBits) - 1;
  std::uint64_t mantissa = bits & mantissaMask;
  // A subnormal has the smallest exponent and no hidden bit.
  int exponent = 1 - kExponentBias;
  if (field != 0) {
    mantissa |= std::uint64_t{1} << kMantissaBits;
    exponent = field - kExponentBias;
  }
  if (exponent >= 0) {
    if (exponent > kMaxWholeShift) return std::nullopt;
    return ScaledValue{mantissa << exponent, 0};
  }
  const int shift = -exponent;
  if (shift >= kWordBits) return RoundFraction(0, mantissa, shift, decimals);
  const std::uint64_t fractionMask = (std::uint64_t{1} << shift) - 1;
  return RoundFraction(mantissa >> shift, mantissa & fractionMask, shift, decimals);
}

constexpr std::string_view kDigitPairs =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes `count` digits of `n` (with leading zeros) ending before `end`, and
// returns where they begin. The decimals of a report's numbers are a few
// digits below 10^9: 32-bit arithmetic makes them at half the cost of 64.
template <typename Unsigned>
char* WriteDigits(char* end, Unsigned n, int count) {
  for (; count >= 2; count -= 2) {
    const std::size_t pair = static_cast<std::size_t>(n % 100) * 2;
    n /= 100;
    *--end = kDigitPairs[pair + 1];
    *--end = kDigitPairs[pair];
  }
  if (count == 1) *--end = static_cast<char>('0' + n % 10);
  return end;
}

// Writes the digits of `n`, as many as it has (one for 0), ending before
// `end`, and returns where they begin.
template <typename Unsigned>
char* WriteWhole(char* end, Unsigned n) {
  while (n >= 100) {
    const std::size_t pair = static_cast<std::size_t>(n % 100) * 2;
    n /= 100;
    *--end = kDigitPairs[pair + 1];
    *--end = kDigitPairs[pair];
  }
  if (n >= 10) {
    const std::size_t pair = static_cast<std::size_t>(n) * 2;
    *--end = kDigitPairs[pair + 1];
    *--end = kDigitPairs[pair];
  } else {
    *--end = static_cast<char>('0' + n);
  }
  return end;
}

// The largest count of decimals whose digits fit 32 bits.
constexpr int kMaxNarrowDecimals = 9;

}  // namespace

void AppendFixed(std::string& out, double value, int width, int decimals) {
  // A report prints tens of numbers per record: the digits are made on the
  // stack, with the exact rounding of printf, and appended without any
  // allocation once `out` has room.
  if (width < 0 || decimals < 0) {
    AppendFixedByPrintf(out, value, width, decimals);
    return;
  }
  const std::optional<ScaledValue> scaled = Scaled(value, decimals);
  if (!scaled) {
    AppendFixedByLibrary(out, value, width, decimals);
    return;
  }
  // The field is made whole on the stack, blanks first, and appended at
  // once: the blanks, the sign, up to 20 digits of the whole part, the point
  // and the decimals.
  constexpr std::size_t kFieldBuffer = 64;
  std::array<char, kFieldBuffer> buffer;
  buffer.fill(' ');
  char* const end = buffer.data() + buffer.size();
  char* begin = end;
  if (decimals > kMaxNarrowDecimals) {
    begin = WriteDigits(begin, scaled->fraction, decimals);
    *--begin = '.';
  } else if (decimals > 0) {
    begin = WriteDigits(begin, static_cast<std::uint32_t>(scaled->fraction), decimals);
    *--begin = '.';
  }
  begin = scaled->whole <= std::numeric_limits<std::uint32_t>::max()
              ? WriteWhole(begin, static_cast<std::uint32_t>(scaled->whole))
              : WriteWhole(begin, scaled->whole);
  // A negative value keeps its sign when it rounds to zero, and so does -0.
  if (std::signbit(value)) *--begin = '-';
  const auto length = static_cast<std::size_t>(end - begin);
  const auto field = static_cast<std::size_t>(width);
  if (field > kFieldBuffer) {
    AppendPadded(out, begin, length, width);
  } else {
    const std::size_t shown = std::max(field, length);
    out.append(end - shown, shown);
  }
}

std::string FixedStr(double value, int width, int decimals) {
  std::string out;
  AppendFixed(out, value, width, decimals);
  return out;
}

std::string Fixed(double value, int decimals) { return FixedStr(value, 0, decimals); }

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

void AppendShortest(std::string& out, double value) {
  std::array<char, 64> buffer;  // any double in its shortest form
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  if (error != std::errc()) return;
  out.append(buffer.data(), end);
}

std::string ShortestStr(double value) {
  std::string out;
  AppendShortest(out, value);
  return out;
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

// The length of the UTF-8 sequence that a byte leads, or 0 when it leads
// none (an ASCII byte, a continuation byte, or a lead byte no code point
// may have).
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The length of the UTF-8 sequence that begins `text`, or 0 when it does
// not begin with one that prints (an overlong form, a surrogate, a C1
// control character or a broken sequence).
std::size_t PrintableSequence(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  const std::size_t length = SequenceLength(lead);
  if (length == 0 || text.size() < length) return 0;
  // The lead byte's own bits of the code point.
  constexpr std::array<unsigned, 5> kLeadBits{0, 0, 0x1Fu, 0x0Fu, 0x07u};
  char32_t code = lead & kLeadBits[length];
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

void AppendPrintable(std::string& out, std::string_view text, LineEnds ends) {
  const bool keepEnds = ends == LineEnds::kKept;
  while (!text.empty()) {
    const auto c = static_cast<unsigned char>(text.front());
    std::size_t taken = 1;
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else if (keepEnds && c == '\n') {
      out += '\n';
    } else if (keepEnds && c == '\r' && text.size() > 1 && text[1] == '\n') {
      out += "\r\n";
      taken = 2;
    } else if (c >= 0x80 && (taken = PrintableSequence(text)) > 0) {
      out.append(text.substr(0, taken));
    } else {
      taken = 1;
      AppendEscape(out, c);
    }
    text.remove_prefix(taken);
  }
}

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendPrintable(out, text, LineEnds::kEscaped);
  return out;
}

std::size_t UnfinishedTail(std::string_view text) {
  if (text.empty()) return 0;
  if (text.back() == '\r') return 1;
  // The longest UTF-8 sequence is a lead byte and three continuation bytes.
  constexpr std::size_t kMostContinuations = 3;
  const auto isContinuation = [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
  };
  std::size_t continuations = 0;
  while (continuations < text.size() && continuations < kMostContinuations &&
         isContinuation(text[text.size() - 1 - continuations])) {
    ++continuations;
  }
  if (continuations == text.size()) return 0;
  const std::size_t length =
      SequenceLength(static_cast<unsigned char>(text[text.size() - 1 - continuations]));
  return continuations + 1 < length ? continuations + 1 : 0;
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
