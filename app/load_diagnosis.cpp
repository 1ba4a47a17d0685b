#include "app/load_diagnosis.h"

#include <array>
#include <string_view>

#include "app/text.h"
#include "spec/element_reader.h"

namespace {

// What may stand inside each element of a race file; the file itself
// holds only the "race" element.
struct ElementContent {
  std::string_view element;
  std::string_view children;  // the element names, as the message lists them
};

constexpr std::array<ElementContent, 8> kContents{{
    {"race", "a \"car\", \"track\" or \"report\" element"},
    {"car", "a \"body\", \"axle\" or \"wheel\" element"},
    {"body", "a \"shape\" element"},
    {"wheel", "a \"geo\" or \"friction\" element"},
    {"geo", "a \"cylinder\" element"},
    {"track", "a \"ramp\" or \"flat\" element"},
    {"report", "a \"probe\" element"},
    {"", "the \"race\" element"},
}};

constexpr std::array<std::string_view, 7> kLeaves{"ramp",     "flat",     "shape", "axle",
                                                  "cylinder", "friction", "probe"};

// Longest element name quoted in a message.
constexpr std::size_t kMaxQuotedName = 40;

std::string_view ChildrenOf(std::string_view element) {
  for (const ElementContent& c : kContents) {
    if (c.element == element) return c.children;
  }
  return "nothing";
}

// The tag's element name: its text up to the first blank.
std::string_view TagName(std::string_view tagText) {
  std::size_t blank = tagText.find(' ');
  return blank == std::string_view::npos ? tagText : tagText.substr(0, blank);
}

bool HasControlCharacter(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 32 || c == 127) return true;
  }
  return false;
}

// The name as the user can read it: control characters as escapes, cut short.
std::string Printable(std::string_view name) {
  std::string out;
  for (unsigned char c : name.substr(0, kMaxQuotedName)) {
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 32 || c == 127) {
      out += "\\x";
      out += "0123456789abcdef"[c >> 4];
      out += "0123456789abcdef"[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (name.size() > kMaxQuotedName) out += "...";
  return out;
}

bool IsLeaf(std::string_view name) {
  for (std::string_view leaf : kLeaves) {
    if (leaf == name) return true;
  }
  return false;
}

std::string WhatStoodThere(const ReadPosition& at) {
  if (at.atEnd) return "the end of the file comes";
  std::string_view name = TagName(at.tagText);
  bool closing = !name.empty() && name.front() == '/';
  if (closing) name.remove_prefix(1);
  bool vowel = !name.empty() && std::string_view("aeiouAEIOU").find(name.front()) != std::string_view::npos;
  std::string what = closing ? "a closing \"" : vowel ? "an \"" : "a \"";
  what += Printable(name);
  what += "\" tag stands";
  return what;
}

// A hint for the mistakes that are easy to make and hard to see.
std::string Hint(const ReadPosition& at) {
  if (at.atEnd) return "";
  std::string_view name = TagName(at.tagText);
  if (!name.empty() && name.front() == '/' && IsLeaf(name.substr(1))) {
    return " (\"" + std::string(name.substr(1)) + "\" has no closing tag)";
  }
  if (HasControlCharacter(name)) return " (only a blank may follow an element name)";
  if (name.rfind("?", 0) == 0 || name.rfind("!", 0) == 0) {
    return " (only comments may stand before the \"race\" element)";
  }
  return "";
}

}  // namespace

std::string DescribeLoadFailure(const ElementReader& reader, const std::string& fileName) {
  const ReadPosition& at = reader.LastMismatch();
  const std::vector<std::string>& open = reader.OpenElements();
  std::string element = open.empty() ? std::string() : open.back();
  std::string line = "race: ";
  line += fileName.empty() ? "the race file on standard input" : fileName;
  line += " did not load: line " + IntToStr(static_cast<long long>(at.line)) + ", column " +
          IntToStr(static_cast<long long>(at.column)) + ": ";
  if (!element.empty()) line += "in the \"" + element + "\" element, ";
  line += WhatStoodThere(at) + " where ";
  line += ChildrenOf(element);
  if (!element.empty()) line += " or the closing \"" + element + "\" tag";
  line += " may stand" + Hint(at) + ".";
  return line;
}
