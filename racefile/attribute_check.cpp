#include "racefile/attribute_check.h"

#include <algorithm>
#include <optional>

#include "base/nearest_name.h"
#include "base/text.h"
#include "racefile/attribute_lookup.h"

namespace {

// Longest part of a written text that a message quotes.
constexpr std::size_t kMostQuoted = 40;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

enum class Quote { kNone, kDouble, kSingle };

// One name="value" pair as its writer wrote it, whatever the lookup makes of
// it: indices are into the tag text.
struct WrittenPair {
  std::string_view name;
  std::size_t nameIndex = 0;
  bool blankBeforeEquals = false;
  Quote quote = Quote::kNone;
  // The first character of the value: after its quote, if it has one.
  std::size_t valueIndex = 0;
  std::string_view value;
  // The value's closing quote was found; its index.
  bool closed = false;
  std::size_t closeIndex = 0;
};

// Text between the pairs that is no pair at all: a name without "=", a
// stray quote.
struct StrayWord {
  std::string_view text;
  std::size_t index = 0;
  // It follows a pair's closing quote with no blank between: most likely
  // the rest of a value that was meant to hold a double quote. The pair's
  // index in WrittenTag::pairs.
  std::optional<std::size_t> gluedTo;
};

struct WrittenTag {
  std::size_t nameEnd = 0;  // the element name is text[0, nameEnd)
  std::vector<WrittenPair> pairs;
  std::vector<StrayWord> words;
};

std::size_t SkipBlanks(std::string_view text, std::size_t i) {
  while (i < text.size() && IsBlank(text[i])) ++i;
  return i;
}

// The end of a run of characters that are not blanks.
std::size_t WordEnd(std::string_view text, std::size_t i) {
  while (i < text.size() && !IsBlank(text[i])) ++i;
  return i;
}

// The quoted or unquoted value of `pair`, whose "=" stands before `i`;
// returns where reading goes on.
std::size_t ReadValue(std::string_view text, std::size_t i, WrittenPair& pair) {
  i = SkipBlanks(text, i);
  if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
    const char quote = text[i];
    pair.quote = quote == '"' ? Quote::kDouble : Quote::kSingle;
    pair.valueIndex = i + 1;
    const std::size_t close = text.find(quote, i + 1);
    pair.closed = close != std::string_view::npos;
    const std::size_t end = pair.closed ? close : text.size();
    pair.closeIndex = end;
    pair.value = text.substr(i + 1, end - i - 1);
    return pair.closed ? close + 1 : end;
  }
  pair.quote = Quote::kNone;
  pair.valueIndex = i;
  const std::size_t end = WordEnd(text, i);
  pair.value = text.substr(i, end - i);
  return end;
}

// The tag as its writer laid it out: the element name, then name="value"
// pairs spaced by blanks, and the " /" of a leaf at the end.
WrittenTag ReadWritten(std::string_view text) {
  WrittenTag tag;
  tag.nameEnd = std::min(text.find(' '), text.size());
  std::size_t i = tag.nameEnd;
  for (;;) {
    i = SkipBlanks(text, i);
    if (i >= text.size()) break;
    if (text[i] == '/' && SkipBlanks(text, i + 1) == text.size()) break;
    const std::size_t start = i;
    while (i < text.size() && !IsBlank(text[i]) && text[i] != '=' && text[i] != '"' &&
           text[i] != '\'') {
      ++i;
    }
    const std::string_view name = text.substr(start, i - start);
    const std::size_t equals = SkipBlanks(text, i);
    if (!name.empty() && equals < text.size() && text[equals] == '=') {
      WrittenPair pair;
      pair.name = name;
      pair.nameIndex = start;
      pair.blankBeforeEquals = equals > i;
      i = ReadValue(text, equals + 1, pair);
      tag.pairs.push_back(pair);
      continue;
    }
    // A name alone, or a stray "=" or quote: up to the next blank, and all
    // of what follows a value's closing quote directly.
    StrayWord word{{}, start, std::nullopt};
    if (!tag.pairs.empty() && tag.pairs.back().closed && tag.pairs.back().closeIndex + 1 == start) {
      word.gluedTo = tag.pairs.size() - 1;
      i = WordEnd(text, start);
    } else if (name.empty()) {
      i = WordEnd(text, start + 1);
    }
    word.text = text.substr(start, i - start);
    tag.words.push_back(word);
  }
  return tag;
}

std::string Quoted(std::string_view text) { return QuotedForMessage(text); }

std::string KeywordList(const AttributeRule& rule) { return WordList(rule.keywords, "or"); }

// " (did you mean Rectangle?)" for a word near one of the attribute's
// keywords; empty for none.
std::string KeywordSuggestion(const AttributeRule& rule, std::string_view word) {
  const std::optional<std::string_view> near = NearestName(word, rule.keywords);
  return near ? " (did you mean " + std::string(*near) + "?)" : std::string();
}

bool IsKeyword(const AttributeRule& rule, std::string_view word) {
  return std::find(rule.keywords.begin(), rule.keywords.end(), word) != rule.keywords.end();
}

// Why a text is not a number, for the mistakes that are easy to make: a
// comma for the point, a unit after the number, a blank after it, an
// exponent beyond the file's range. Empty when there is nothing to say.
std::string NumberHint(const AttributeRule& rule, std::string_view value) {
  std::string comma(value);
  std::replace(comma.begin(), comma.end(), ',', '.');
  if (comma != value && ParseReal(comma)) return " (the decimal point is \".\")";
  const std::size_t lastDigit = value.find_last_of("0123456789.");
  if (lastDigit != std::string_view::npos && lastDigit + 1 < value.size()) {
    const std::string_view number = value.substr(0, lastDigit + 1);
    const std::string_view rest = value.substr(lastDigit + 1);
    const bool blanksOnly = rest.find_first_not_of(' ') == std::string_view::npos;
    if (ParseReal(number)) {
      if (blanksOnly) return " (no blank may follow the number)";
      if (rule.unit.empty()) return " (write the number alone)";
      return " (write the number alone; it is in " + std::string(rule.unit) + ")";
    }
  }
  const std::size_t exponent = value.find_first_of("eE");
  if (exponent != std::string_view::npos && ParseReal(value.substr(0, exponent)) &&
      value.find_first_of("0123456789", exponent) != std::string_view::npos) {
    return " (the exponent may go from -63 to 63, and the number must fit)";
  }
  return "";
}

// What the lookup makes of `value`, the text it reads for an attribute
// written otherwise than name="value".
std::string ReadClause(const AttributeRule& rule, std::string_view value) {
  if (value.empty()) return DefaultClause(rule);
  const std::string read = Quoted(value) + " is read";
  switch (rule.kind) {
    case AttributeKind::kNumber:
      if (!ParseReal(value)) return read + ", which is not a number, so " + DefaultClause(rule);
      break;
    case AttributeKind::kKeyword:
      if (!IsKeyword(rule, value))
        return read + ", which is not a keyword, so " + std::string(rule.otherWord);
      break;
    case AttributeKind::kText:
      break;
  }
  return read + " as its value";
}

// Checks one tag; the warnings gather in `out`.
class TagChecker {
 public:
  TagChecker(const ElementRule& rule, std::string_view text, bool goesOn)
      : rule_(rule),
        window_(text.substr(0, kMaxTagText)),
        goesOn_(goesOn),
        written_(ReadWritten(text)) {}

  std::vector<TagWarning> Run() {
    for (const AttributeRule* attribute : rule_.attributes) CheckAttribute(*attribute);
    CheckUnknown();
    if (goesOn_) {
      Warn(kMaxTagText, "the tag goes on past " + IntToStr(kMaxExaminedTagText) +
                            " characters, and only its first " + IntToStr(kMaxTagText) +
                            " are read; the rest is ignored");
    }
    return std::move(out_);
  }

 private:
  static std::string IntToStr(std::size_t n) { return ::IntToStr(static_cast<long long>(n)); }

  void Warn(std::size_t index, std::string message) { out_.push_back({index, std::move(message)}); }

  const AttributeRule* Known(std::string_view name) const {
    for (const AttributeRule* attribute : rule_.attributes) {
      if (attribute->name == name) return attribute;
    }
    return nullptr;
  }

  const WrittenPair* FirstPair(std::string_view name) const {
    for (const WrittenPair& pair : written_.pairs) {
      if (pair.name == name) return &pair;
    }
    return nullptr;
  }

  // What holds the character at `index`: 'the value of "name"', ...
  std::string WhatHolds(std::size_t index) const {
    if (index < written_.nameEnd) return "the element name";
    for (const WrittenPair& pair : written_.pairs) {
      if (index >= pair.nameIndex && index < pair.nameIndex + pair.name.size()) {
        return "the attribute name " + Quoted(pair.name);
      }
      if (index >= pair.valueIndex && index < pair.valueIndex + pair.value.size()) {
        return "the value of " + Quoted(pair.name);
      }
    }
    for (const StrayWord& word : written_.words) {
      if (index >= word.index && index < word.index + word.text.size()) return Quoted(word.text);
    }
    return "the tag";
  }

  // The messages are made only for the warnings given: most tags of a race
  // file give none.
  void CheckAttribute(const AttributeRule& rule) {
    const std::size_t at = window_.find(rule.name);
    const WrittenPair* pair = FirstPair(rule.name);
    if (at == std::string_view::npos) {
      if (pair != nullptr) {
        Warn(pair->nameIndex, Quoted(rule.name) + " stands past the tag's " +
                                  IntToStr(kMaxTagText) + "th character, where reading stops; " +
                                  DefaultClause(rule));
      }
      return;
    }
    const std::string read = AttrValue(window_, rule.name);
    if (pair != nullptr && pair->nameIndex == at) {
      CheckPair(rule, *pair, read);
      CheckRepeated(rule, *pair);
    } else if (pair != nullptr) {
      const std::string name = Quoted(rule.name);
      Warn(pair->nameIndex, name + " is hidden by the " + name + " inside " + WhatHolds(at) + "; " +
                                ReadClause(rule, read));
    } else if (!read.empty()) {
      Warn(at, "the " + Quoted(rule.name) + " inside " + WhatHolds(at) +
                   " is read as the attribute; " + ReadClause(rule, read));
    } else {
      for (const StrayWord& word : written_.words) {
        if (word.index == at && word.text == rule.name) {
          Warn(at,
               Quoted(rule.name) + " is not followed by \"=\" and a value; " + DefaultClause(rule));
        }
      }
    }
  }

  // The lookup reads this pair's name; `read` is the value it reads.
  void CheckPair(const AttributeRule& rule, const WrittenPair& pair, const std::string& read) {
    if (pair.blankBeforeEquals || pair.quote != Quote::kDouble || pair.closeIndex >= kMaxTagText ||
        !pair.closed) {
      CheckMiswritten(rule, pair, read);
      return;
    }
    CheckValue(rule, pair);
  }

  // The pair is not written name="value" within the part of the tag that
  // is read.
  void CheckMiswritten(const AttributeRule& rule, const WrittenPair& pair,
                       const std::string& read) {
    const std::string name = Quoted(rule.name);
    const std::string value = name + " value";
    if (pair.blankBeforeEquals) {
      Warn(pair.nameIndex,
           "no blank may stand between " + name + " and its \"=\"; " + DefaultClause(rule));
      return;
    }
    const std::size_t quoteIndex = pair.valueIndex > 0 ? pair.valueIndex - 1 : 0;
    if (pair.quote == Quote::kSingle) {
      Warn(quoteIndex, value + " '" + Printable(Cut(pair.value)) +
                           "' is in single quotes, which are not read as quotes; " +
                           ReadClause(rule, read));
      return;
    }
    if (pair.quote == Quote::kNone) {
      Warn(pair.valueIndex, value + " " + Printable(Cut(pair.value)) +
                                " is not in double quotes; " + ReadClause(rule, read));
      return;
    }
    if (pair.closeIndex >= kMaxTagText) {
      const std::string why = pair.closed || goesOn_
                                  ? " runs past the tag's " + IntToStr(kMaxTagText) +
                                        "th character, where reading stops; "
                                  : " has no closing double quote; ";
      Warn(quoteIndex, value + why + ReadClause(rule, read));
      return;
    }
    Warn(quoteIndex, value + " has no closing double quote; " + ReadClause(rule, read));
  }

  // A value written as it should be: is it one the attribute takes?
  void CheckValue(const AttributeRule& rule, const WrittenPair& pair) {
    const auto value = [&rule] { return Quoted(rule.name) + " value"; };
    if (pair.value.empty()) {
      Warn(pair.valueIndex, value() + " is empty; " + DefaultClause(rule));
      return;
    }
    switch (rule.kind) {
      case AttributeKind::kNumber:
        if (!ParseReal(pair.value)) {
          Warn(pair.valueIndex, value() + " " + Quoted(pair.value) + " is not a number" +
                                    NumberHint(rule, pair.value) + "; " + DefaultClause(rule));
        }
        break;
      case AttributeKind::kKeyword:
        if (!IsKeyword(rule, pair.value)) {
          Warn(pair.valueIndex, value() + " " + Quoted(pair.value) + " is not one of " +
                                    KeywordList(rule) + KeywordSuggestion(rule, pair.value) + "; " +
                                    std::string(rule.otherWord));
        }
        break;
      case AttributeKind::kText:
        break;
    }
  }

  void CheckRepeated(const AttributeRule& rule, const WrittenPair& first) {
    for (const WrittenPair& pair : written_.pairs) {
      if (&pair == &first || pair.name != rule.name) continue;
      Warn(pair.nameIndex, Quoted(rule.name) +
                               " is given again; only the first one is read, so this one is "
                               "ignored");
    }
  }

  // The element's attributes, as a message about an unknown one lists them.
  std::string KnownAttributes() const {
    std::vector<std::string_view> names;
    for (const AttributeRule* attribute : rule_.attributes) names.push_back(attribute->name);
    return " (its attributes are " + WordList(names, "and") + ")";
  }

  // The attribute an unknown name most likely misspells; none when no
  // attribute of the element is near it.
  const AttributeRule* Misspelt(std::string_view name) const {
    std::vector<std::string_view> names;
    for (const AttributeRule* attribute : rule_.attributes) names.push_back(attribute->name);
    const std::optional<std::string_view> near = NearestName(name, names);
    return near ? Known(*near) : nullptr;
  }

  // An unknown name is ignored; when it misspells an attribute the tag does
  // not give, that one is absent, and the message says what stands for it.
  std::string UnknownMessage(std::string_view name) const {
    const std::string unknown = Quoted(rule_.name) + " has no attribute " + Quoted(name);
    const AttributeRule* meant = Misspelt(name);
    if (meant == nullptr) return unknown + KnownAttributes() + "; it is ignored";
    const std::string suggestion = unknown + " (did you mean " + Quoted(meant->name) + "?)";
    if (FirstPair(meant->name) != nullptr) return suggestion + "; it is ignored";
    return suggestion + "; it is ignored, and without " + Quoted(meant->name) + " " +
           DefaultClause(*meant);
  }

  void CheckUnknown() {
    for (const WrittenPair& pair : written_.pairs) {
      if (Known(pair.name) != nullptr) continue;
      Warn(pair.nameIndex, UnknownMessage(pair.name));
    }
    for (const StrayWord& word : written_.words) {
      if (word.gluedTo) {
        const WrittenPair& pair = written_.pairs[*word.gluedTo];
        Warn(word.index, Quoted(pair.name) + " value " + Quoted(pair.value) +
                             " ends at a double quote, and " + Quoted(word.text) +
                             " follows it; a value cannot hold a double quote, so that is "
                             "ignored");
        continue;
      }
      if (Known(word.text) != nullptr) continue;
      Warn(word.index, Quoted(word.text) + " is not written name=\"value\"; it is ignored");
    }
  }

  static std::string Cut(std::string_view text) {
    if (text.size() <= kMostQuoted) return std::string(text);
    return std::string(text.substr(0, kMostQuoted)) + "...";
  }

  const ElementRule& rule_;
  std::string_view window_;
  bool goesOn_;
  WrittenTag written_;
  std::vector<TagWarning> out_;
};

}  // namespace

std::string QuotedForMessage(std::string_view text) {
  std::string quoted(1, '"');
  quoted += Printable(text.substr(0, kMostQuoted));
  if (text.size() > kMostQuoted) quoted += "...";
  return quoted + "\"";
}

std::string DefaultClause(const AttributeRule& rule) {
  if (!rule.whenAbsent.empty()) return std::string(rule.whenAbsent);
  switch (rule.kind) {
    case AttributeKind::kNumber:
      return "the default " + ReadableStr(rule.number) + " is used";
    case AttributeKind::kText:
      return "the default " + QuotedForMessage(rule.text) + " is used";
    case AttributeKind::kKeyword:
      return "the default " + std::string(rule.text) + " is used";
  }
  return {};
}

std::vector<TagWarning> CheckTag(const ElementRule& rule, std::string_view text, bool goesOn) {
  return TagChecker(rule, text, goesOn).Run();
}
