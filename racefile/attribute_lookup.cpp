#include "racefile/attribute_lookup.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number as the race file writes it, checked for its form but not yet
// converted.
struct WrittenNumber {
  bool negative = false;
  std::string_view written;     // digits with an optional point, and the exponent
  bool anyDigit = false;        // the mantissa has a digit ("." alone has none)
  bool nonzeroInteger = false;  // a digit other than 0 before the point
};

std::size_t SkipDigits(std::string_view text, std::size_t i) {
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i;
}

// Digits with an optional point, either part may be missing; none when
// there is neither a digit nor a point.
std::optional<std::size_t> ScanMantissa(std::string_view text, std::size_t i, WrittenNumber& n) {
  const std::size_t start = i;
  i = SkipDigits(text, i);
  n.anyDigit = i > start;
  n.nonzeroInteger = text.substr(start, i - start).find_first_not_of('0') != std::string_view::npos;
  bool point = false;
  if (i < text.size() && text[i] == '.') {
    point = true;
    const std::size_t fraction = i + 1;
    i = SkipDigits(text, fraction);
    n.anyDigit = n.anyDigit || i > fraction;
  }
  if (!n.anyDigit && !point) return std::nullopt;
  return i;
}

// "E" or "e", an optional sign and at least one digit; none when the
// exponent is cut short or beyond kMaxNumberExponent.
std::optional<std::size_t> ScanExponent(std::string_view text, std::size_t i) {
  if (i >= text.size() || (text[i] != 'E' && text[i] != 'e')) return i;
  ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i == text.size()) return std::nullopt;
  int exponent = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    // Held at a bound beyond the limit, so that no digit string overflows.
    exponent = std::min(exponent * 10 + (text[i] - '0'), kMaxNumberExponent + 1);
  }
  if (exponent > kMaxNumberExponent) return std::nullopt;
  return i;
}

// Leading blanks, a sign, the mantissa, the exponent and nothing after.
std::optional<WrittenNumber> ScanNumber(std::string_view text) {
  WrittenNumber n;
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return std::nullopt;
  if (text[i] == '+' || text[i] == '-') {
    n.negative = text[i] == '-';
    ++i;
  }
  const std::optional<std::size_t> afterMantissa = ScanMantissa(text, i, n);
  if (!afterMantissa) return std::nullopt;
  const std::optional<std::size_t> end = ScanExponent(text, *afterMantissa);
  if (!end || *end != text.size()) return std::nullopt;
  n.written = text.substr(i);
  return n;
}

// The value of a checked number; none when it is too large for a double.
std::optional<double> ConvertNumber(const WrittenNumber& n) {
  // A point without digits ("." or "-.") reads as zero.
  if (!n.anyDigit) return 0.0;
  // The written form without its sign is one that the conversion reads
  // whole, the exponent's sign and leading zeros included.
  double value = 0;
  const char* const end = n.written.data() + n.written.size();
  const auto [stop, error] = std::from_chars(n.written.data(), end, value);
  if (stop != end) return std::nullopt;
  if (error == std::errc::result_out_of_range) {
    // With the exponent within 63, a value of one or more can only be too
    // large and a value below one only too small; too small reads as zero.
    if (n.nonzeroInteger) return std::nullopt;
    value = 0;
  } else if (error != std::errc()) {
    return std::nullopt;
  }
  // The file's numbers have no negative zero: "-0" reads as 0.
  if (value == 0) return 0.0;
  return n.negative ? -value : value;
}

}  // namespace

std::string AttrValue(std::string_view attrs, std::string_view name) {
  attrs = attrs.substr(0, kMaxTagText);
  const std::size_t at = attrs.find(name);
  if (at == std::string_view::npos) return {};
  const std::size_t after = at + name.size();
  if (after >= attrs.size() || attrs[after] != '=') return {};
  const std::size_t open = attrs.find('"', at);
  if (open == std::string_view::npos) return {};
  const std::size_t close = attrs.find('"', open + 1);
  if (close == std::string_view::npos) return {};
  return std::string(attrs.substr(open + 1, close - open - 1));
}

std::string StrAttr(std::string_view attrs, std::string_view name, std::string_view def) {
  std::string value = AttrValue(attrs, name);
  if (value.empty()) return std::string(def);
  return value;
}

double RealAttr(std::string_view attrs, std::string_view name, double def) {
  const std::string value = AttrValue(attrs, name);
  if (value.empty()) return def;
  return ParseReal(value).value_or(def);
}

std::string StrAttr(std::string_view attrs, const AttributeRule& rule) {
  return StrAttr(attrs, rule.name, rule.text);
}

double RealAttr(std::string_view attrs, const AttributeRule& rule) {
  return RealAttr(attrs, rule.name, rule.number);
}

double RealAttr(std::string_view attrs, const AttributeRule& rule, double def) {
  return RealAttr(attrs, rule.name, def);
}

std::optional<double> ParseReal(std::string_view text) {
  const std::optional<WrittenNumber> number = ScanNumber(text);
  if (!number) return std::nullopt;
  return ConvertNumber(*number);
}
