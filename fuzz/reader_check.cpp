#include "fuzz/reader_check.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <vector>

#include "racefile/element_reader.h"

namespace {

// Elements with a closing tag are opened, the others read as leaves, as the
// loaders do; the empty name matches any tag text that begins with a blank.
constexpr std::string_view kElements[] = {"race", "track", "car", "body", "wheel", "geo", "report"};
constexpr std::string_view kLeaves[] = {"ramp",     "flat",     "shape", "axle",
                                        "cylinder", "friction", "probe", ""};
constexpr std::string_view kAttributes[] = {
    "step",       "track", "name",  "length", "height",  "drop",    "weight", "nose",
    "base",       "CMx",   "CMh",   "aero",   "contour", "cross",   "loc",    "friction",
    "separation", "side",  "kit",   "moment", "radius",  "bore",    "width",  "inner",
    "outer",      "tread", "title", "file",   "value",   "trigger", ""};

enum class Call { kOpen, kLeaf, kClose };

struct Search {
  Call call;
  std::string_view name;
};

// One search that found its tag, with what it returned.
struct Found {
  Search search;
  std::string text;  // the tag text; empty for a closing tag
};

std::vector<Search> AllSearches() {
  std::vector<Search> searches;
  for (std::string_view name : kElements) searches.push_back({Call::kOpen, name});
  for (std::string_view name : kLeaves) searches.push_back({Call::kLeaf, name});
  for (std::string_view name : kElements) searches.push_back({Call::kClose, name});
  for (std::string_view name : kLeaves) searches.push_back({Call::kClose, name});
  return searches;
}

// Runs one search; the tag text, "/" for a found closing tag, none when not found.
std::optional<std::string> Try(ElementReader& reader, const Search& s) {
  switch (s.call) {
    case Call::kOpen: {
      std::string text = reader.OpenElement(s.name);
      if (text.empty()) return std::nullopt;
      return text;
    }
    case Call::kLeaf: {
      std::string text = reader.OpenLeaf(s.name);
      if (text.empty()) return std::nullopt;
      return text;
    }
    case Call::kClose:
      if (!reader.CloseElement(s.name)) return std::nullopt;
      return std::string("/");
  }
  return std::nullopt;
}

std::string Describe(const Search& s) {
  const char* call = s.call == Call::kOpen   ? "OpenElement"
                     : s.call == Call::kLeaf ? "OpenLeaf"
                                             : "CloseElement";
  return std::string(call) + "(\"" + std::string(s.name) + "\")";
}

bool SamePosition(const ReadPosition& a, const ReadPosition& b) {
  return a.line == b.line && a.column == b.column && a.atEnd == b.atEnd && a.tagText == b.tagText;
}

// The open element stack that a found search must leave behind.
std::vector<std::string> StackAfter(std::vector<std::string> stack, const Search& s) {
  if (s.call == Call::kOpen) {
    stack.emplace_back(s.name);
  } else if (s.call == Call::kClose) {
    for (std::size_t i = stack.size(); i > 0; --i) {
      if (stack[i - 1] == s.name) {
        stack.resize(i - 1);
        break;
      }
    }
  }
  return stack;
}

// A mismatch stands at the "<" of a tag, or at the end of the input (where
// a "<" may be the last character, or be followed only by a backslash,
// which is dropped). The reader tells a tag's "<" by the
// token's text, so an escaped "\<" that forms a token by itself (right before
// a "<" or ">", or at the end) counts as one, and its position is that of
// its backslash.
std::string PositionFault(std::string_view input, const ReadPosition& p) {
  if (p.line < 1 || p.column < 1) return "a mismatch position counts from 0";
  if (p.tagText.size() > kMaxTagText) return "a mismatch keeps more than 255 tag characters";
  if (p.atEnd && !p.tagText.empty()) return "a mismatch at the end has a tag text";
  std::size_t lineStart = 0;
  for (std::size_t line = 1; line < p.line; ++line) {
    std::size_t feed = input.find('\n', lineStart);
    if (feed == std::string_view::npos) return "a mismatch line lies beyond the file";
    lineStart = feed + 1;
  }
  std::size_t offset = lineStart + p.column - 1;
  if (offset > input.size()) return "a mismatch column lies beyond the file";
  std::size_t lessSize = 0;  // the length of the "<" or "\<" at the offset
  if (input.substr(offset).starts_with('<')) lessSize = 1;
  if (input.substr(offset).starts_with("\\<")) lessSize = 2;
  bool atLess = lessSize > 0;
  if (p.atEnd) {
    std::string_view rest = atLess ? input.substr(offset + lessSize) : "?";
    if (offset != input.size() && rest != "" && rest != "\\")
      return "a mismatch at the end does not point at the end";
  } else if (!atLess) {
    return "a mismatch does not point at a \"<\"";
  }
  return {};
}

std::string AttributeFault(std::string_view tag) {
  std::string_view seen = tag.substr(0, kMaxTagText);
  for (std::string_view name : kAttributes) {
    std::string value = AttrValue(tag, name);
    if (value != AttrValue(seen, name)) return "AttrValue looks beyond 255 characters";
    if (!value.empty()) {
      if (value.find('"') != std::string::npos) return "an attribute value holds a double quote";
      std::size_t at = seen.find(name);
      if (at == std::string_view::npos || at + name.size() >= seen.size() ||
          seen[at + name.size()] != '=')
        return "an attribute without \"=\" after its first occurrence has a value";
      if (seen.find('"' + value + '"', at) == std::string_view::npos)
        return "an attribute value is not quoted text of the tag";
    }
    std::string str = StrAttr(tag, name, "?default");
    if (str != (value.empty() ? std::string("?default") : value))
      return "StrAttr differs from AttrValue";
    constexpr double kDefault = -7.25;
    double real = RealAttr(tag, name, kDefault);
    double expected = value.empty() ? kDefault : ParseReal(value).value_or(kDefault);
    if (!(real == expected) || std::signbit(real) != std::signbit(expected))
      return "RealAttr differs from ParseReal of the value";
    std::string fault = ParseRealFault(value);
    if (!fault.empty()) return fault;
  }
  return {};
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The race file's number syntax, written out on its own: the value that
// `text` must read as, or none.
std::optional<double> ReferenceReal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) ++digits;
  bool point = i < text.size() && text[i] == '.';
  if (point) {
    for (++i; i < text.size() && IsDigit(text[i]); ++i) ++digits;
  }
  if (digits == 0 && !point) return std::nullopt;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t first = i;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
    }
    if (first == i) return std::nullopt;
    while (first + 1 < i && text[first] == '0') ++first;  // leading zeros
    if (i - first > 2 || std::atoi(std::string(text.substr(first, i - first)).c_str()) > 63)
      return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  if (digits == 0) return 0.0;
  double value = std::strtod(std::string(text.substr(start)).c_str(), nullptr);
  if (std::isinf(value)) return std::nullopt;  // too large for a Real
  return value == 0 ? 0.0 : value;
}

// The pieces of `input` between the characters of `cuts`.
std::vector<std::string_view> Split(std::string_view input, std::string_view cuts) {
  std::vector<std::string_view> pieces;
  std::size_t begin = 0;
  for (std::size_t i = 0; i <= input.size(); ++i) {
    if (i == input.size() || cuts.find(input[i]) != std::string_view::npos) {
      pieces.push_back(input.substr(begin, i - begin));
      begin = i + 1;
    }
  }
  return pieces;
}

}  // namespace

std::string ParseRealFault(std::string_view text) {
  std::optional<double> got = ParseReal(text);
  std::optional<double> want = ReferenceReal(text);
  std::string quoted = "ParseReal(\"" + std::string(text.substr(0, 80)) + "\")";
  if (got.has_value() != want.has_value())
    return quoted + (got ? " reads a number that the syntax rejects" : " rejects a number");
  if (!got) return {};
  if (!std::isfinite(*got)) return quoted + " is not finite";
  if (*got == 0 && std::signbit(*got)) return quoted + " is a negative zero";
  // Below the normal range a rounding to zero is as good as the subnormal.
  bool subnormal = std::fabs(*want) < DBL_MIN;
  if (!(*got == *want || (subnormal && *got == 0)))
    return quoted + " is not the correctly rounded value";
  return {};
}

std::string ReaderFault(std::string_view raceFile) {
  // The input ends before the first character of code 26.
  const std::string_view input = raceFile.substr(0, raceFile.find('\x1a'));
  const std::vector<Search> searches = AllSearches();

  std::istringstream streamA{std::string(raceFile)};
  ElementReader reader(streamA);
  std::vector<Found> found;
  // Every found tag consumes at least its "<", so the walk ends.
  for (std::size_t step = 0; step <= input.size(); ++step) {
    const std::vector<std::string> before = reader.OpenElements();
    std::optional<ReadPosition> firstMismatch;
    std::optional<Found> hit;
    for (const Search& s : searches) {
      std::optional<std::string> text = Try(reader, s);
      if (text) {
        hit = Found{s, s.call == Call::kClose ? std::string() : *text};
        break;
      }
      if (reader.OpenElements() != before) return Describe(s) + " failed and changed the stack";
      const ReadPosition& p = reader.LastMismatch();
      if (!firstMismatch) {
        std::string fault = PositionFault(input, p);
        if (!fault.empty()) return Describe(s) + ": " + fault;
        firstMismatch = p;
      } else if (!SamePosition(*firstMismatch, p)) {
        return Describe(s) +
               " failed at another place than the search before it: "
               "a failed search moved the input";
      }
    }
    if (!hit) break;
    const Search& s = hit->search;
    if (s.call != Call::kClose) {
      const std::string& text = hit->text;
      if (text.size() > kMaxTagText) return Describe(s) + " returned more than 255 characters";
      if (!text.starts_with(s.name) || (text.size() != s.name.size() && text[s.name.size()] != ' '))
        return Describe(s) + " returned a tag of another name: " + text.substr(0, 80);
      std::string fault = AttributeFault(text);
      if (!fault.empty()) return fault;
    }
    if (reader.OpenElements() != StackAfter(before, s))
      return Describe(s) + " left the open element stack wrong";
    found.push_back(*std::move(hit));
    if (step == input.size()) return "the reader found more tags than the file has characters";
  }
  if (reader.ReadFailed()) return "reading an in-memory race file failed";

  // A reader that makes only the successful searches must find the same.
  std::istringstream streamB{std::string(raceFile)};
  ElementReader direct(streamB);
  for (const Found& f : found) {
    std::optional<std::string> text = Try(direct, f.search);
    if (!text || (f.search.call != Call::kClose && *text != f.text))
      return Describe(f.search) +
             " finds another tag without the failed searches before it: a failed search "
             "moved the input";
  }

  // The file's lines stand for tag texts of any length, and the pieces
  // between its quotes for attribute values.
  for (std::string_view line : Split(raceFile, "\n")) {
    std::string fault = AttributeFault(line);
    if (!fault.empty()) return fault;
  }
  for (std::string_view piece : Split(raceFile, "\n\"")) {
    std::string fault = ParseRealFault(piece);
    if (!fault.empty()) return fault;
  }
  return {};
}
