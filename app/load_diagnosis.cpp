#include "app/load_diagnosis.h"

#include <optional>
#include <string_view>
#include <vector>

#include "base/nearest_name.h"
#include "base/text.h"
#include "racefile/element_reader.h"
#include "racefile/grammar.h"

namespace {

// Longest element name quoted in a message.
constexpr std::size_t kMaxQuotedName = 40;

// What may stand inside the element, as the message lists it: 'the "race"
// element' in the file itself, 'a "ramp" or "flat" element' in a track;
// empty when only the closing tag may stand there, because the one child
// that may stand there once has been read.
std::string ChildrenOf(std::string_view element, std::string_view lastOpened) {
  std::string list;
  const auto quoted = [&list](std::string_view name) {
    list += '"';
    list += name;
    list += '"';
  };
  if (element.empty()) {
    list = "the ";
    quoted(RuleOf(Element::kRace).name);
    return list + " element";
  }
  const ElementRule* rule = FindRule(element);
  if (rule == nullptr || rule->children.empty()) return "nothing";
  std::vector<std::string_view> children(rule->children.begin(), rule->children.end());
  if (!rule->singleChild.empty() && lastOpened == rule->singleChild) {
    std::erase(children, rule->singleChild);
    if (children.empty()) return "";
  }
  list = "a ";
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (i > 0) list += i + 1 == children.size() ? " or " : ", ";
    quoted(children[i]);
  }
  return list + " element";
}

// The tag's element name: its text up to the first blank.
std::string_view TagName(std::string_view tagText) {
  std::size_t blank = tagText.find(' ');
  return blank == std::string_view::npos ? tagText : tagText.substr(0, blank);
}

bool HasControlCharacter(std::string_view text) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 32 || c == 127) return true;
  }
  return false;
}

// The name as the user can read it: control characters as escapes, cut short.
std::string Quotable(std::string_view name) {
  std::string out = Printable(name.substr(0, kMaxQuotedName));
  if (name.size() > kMaxQuotedName) out += "...";
  return out;
}

bool IsLeaf(std::string_view name) {
  const ElementRule* rule = FindRule(name);
  return rule != nullptr && rule->leaf;
}

std::string WhatStoodThere(const ReadPosition& at) {
  if (at.atEnd) return "the end of the file comes";
  std::string_view name = TagName(at.tagText);
  bool closing = !name.empty() && name.front() == '/';
  if (closing) name.remove_prefix(1);
  bool vowel =
      !name.empty() && std::string_view("aeiouAEIOU").find(name.front()) != std::string_view::npos;
  std::string what = closing ? "a closing \"" : vowel ? "an \"" : "a \"";
  what += Quotable(name);
  what += "\" tag stands";
  return what;
}

// " (did you mean "wheel"?)" for a tag whose name is near one that may
// stand there: a child of the element, or the element's own closing tag;
// empty for none.
std::string Misspelt(std::string_view name, std::string_view element) {
  const bool closing = !name.empty() && name.front() == '/';
  std::vector<std::string_view> names;
  if (closing) {
    if (!element.empty()) names.push_back(element);
  } else if (element.empty()) {
    names.push_back(RuleOf(Element::kRace).name);
  } else if (const ElementRule* rule = FindRule(element)) {
    names.assign(rule->children.begin(), rule->children.end());
  }
  const std::optional<std::string_view> near = NearestName(closing ? name.substr(1) : name, names);
  if (!near) return "";
  if (closing) return " (did you mean the closing \"" + std::string(*near) + "\" tag?)";
  return " (did you mean \"" + std::string(*near) + "\"?)";
}

// A hint for the mistakes that are easy to make and hard to see.
std::string Hint(const ReadPosition& at, std::string_view element) {
  if (at.atEnd) return "";
  std::string_view name = TagName(at.tagText);
  if (const ElementRule* rule = FindRule(element);
      rule != nullptr && !rule->singleChild.empty() && name == rule->singleChild) {
    return " (a \"" + std::string(element) + "\" holds one \"" + std::string(name) + "\" at most)";
  }
  if (!name.empty() && name.front() == '/' && IsLeaf(name.substr(1))) {
    return " (\"" + std::string(name.substr(1)) + "\" has no closing tag)";
  }
  if (HasControlCharacter(name)) return " (only a blank may follow an element name)";
  if (name.rfind("?", 0) == 0 || name.rfind("!", 0) == 0) {
    return " (only comments may stand before the \"race\" element)";
  }
  return Misspelt(name, element);
}

}  // namespace

std::string DescribeLoadFailure(const ElementReader& reader, const std::string& fileName) {
  const ReadPosition& at = reader.LastMismatch();
  const std::vector<std::string>& open = reader.OpenElements();
  std::string element = open.empty() ? std::string() : open.back();
  std::string line = "race: ";
  line += fileName.empty() ? "(standard input)" : Printable(fileName);
  // Appended piece by piece: g++ 12 takes a text added before a temporary
  // for an overlapping copy and warns.
  line += ':';
  line += IntToStr(static_cast<long long>(at.line));
  line += ':';
  line += IntToStr(static_cast<long long>(at.column));
  line += ": error: ";
  const std::string held = IntToStr(static_cast<long long>(reader.HeldLimit()));
  if (at.overLimit) {
    line += "this tag does not end within ";
    line += held;
    line += " characters of the last one (the most the reader holds between two tags).";
    return line;
  }
  if (reader.HeldLimitReached()) {
    line += "more than ";
    line += held;
    line += " characters stand here without a tag (the most the reader holds between two tags).";
    return line;
  }
  if (!element.empty()) line += "in the \"" + element + "\" element, ";
  line += WhatStoodThere(at) + " where ";
  const std::string children = ChildrenOf(element, reader.LastOpened());
  line += children;
  if (!element.empty()) {
    line += (children.empty() ? "only the closing \"" : " or the closing \"") + element + "\" tag";
  }
  line += " may stand" + Hint(at, element) + ".";
  return line;
}
