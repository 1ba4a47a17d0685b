#include "report/example_race.h"

#include <string_view>
#include <vector>

#include "base/text.h"
#include "racefile/attribute_check.h"
#include "racefile/grammar.h"

namespace {

// Blanks per level of nesting; the comments' lines are at most kWidth
// characters long, and their text stands under the text of "<!-- ".
constexpr int kIndent = 2;
constexpr std::size_t kWidth = 100;
constexpr int kCommentOpen = 5;

// A comment ends at the first ">", so "<", ">" and the backslash are
// written with a backslash before them.
std::string CommentText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '<' || c == '>' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// What the attribute takes and what it is without it: "A number (oz);
// default 5.", "One of Front, Rear or Both; default Both; any other word:
// the pair sits on both axles."
std::string Accepted(const AttributeRule& rule) {
  std::string text;
  switch (rule.kind) {
    case AttributeKind::kNumber:
      text = "A number";
      if (!rule.unit.empty()) text += " (" + std::string(rule.unit) + ")";
      break;
    case AttributeKind::kText:
      text = "Text";
      break;
    case AttributeKind::kKeyword:
      text = "One of " + WordList(rule.keywords, "or");
      break;
  }
  if (rule.whenAbsent.empty()) {
    text += "; default ";
    if (rule.kind == AttributeKind::kNumber) {
      text += ReadableStr(rule.number);
    } else if (rule.kind == AttributeKind::kText) {
      text.append("\"").append(rule.text).append("\"");
    } else {
      text += rule.text;
    }
  } else {
    text.append("; when not given, ").append(rule.whenAbsent);
  }
  if (rule.kind == AttributeKind::kKeyword)
    text += "; any other word: " + std::string(rule.otherWord);
  text += ".";
  if (rule.leftOutOfExample) text += " This example gives none.";
  return text;
}

std::string ExampleValue(const AttributeRule& rule) {
  if (!rule.example.empty()) return std::string(rule.example);
  if (rule.kind == AttributeKind::kNumber) return ShortestStr(rule.number);
  return std::string(rule.text);
}

// What the element holds, for its comment.
std::string Content(const ElementRule& rule) {
  if (rule.leaf) return " It has no closing tag.";
  if (rule.children.empty()) return "";
  if (!rule.singleChild.empty() && rule.children.size() == 1) {
    return " It holds at most one " + std::string(rule.singleChild) + " element.";
  }
  if (rule.children.size() == 1) {
    return " It holds any number of " + std::string(rule.children.front()) + " elements.";
  }
  return " It holds " + WordList(rule.children, "and") + " elements, in any order and number.";
}

// Appends `text` broken into lines of at most kWidth characters where it
// has blanks, the first line after `first`, the others after `next`.
void AppendWrapped(std::string& out, std::string_view text, const std::string& first,
                   const std::string& next) {
  std::string line = first;
  bool empty = true;
  while (!text.empty()) {
    const std::size_t blank = text.find(' ');
    const std::string_view word = text.substr(0, blank);
    text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    if (!empty && line.size() + 1 + word.size() > kWidth) {
      out += line + "\n";
      line = next;
      empty = true;
    }
    if (!empty) line += ' ';
    line += word;
    empty = false;
  }
  out += line;
}

void AppendElement(std::string& out, const ElementRule& rule, int depth) {
  const std::string indent = StringOfChar(' ', kIndent * depth);
  // Under the "<!-- ", and one step further for the attributes.
  const std::string under = indent + StringOfChar(' ', kCommentOpen);
  const std::string attributeStart = under + StringOfChar(' ', kIndent);
  const std::string attributeUnder = attributeStart + StringOfChar(' ', kIndent);
  // The element, then each attribute; the last ends the comment.
  std::vector<std::string> entries{std::string(rule.name) + ": " + CommentText(rule.meaning) + "." +
                                   Content(rule)};
  for (const AttributeRule* attribute : rule.attributes) {
    entries.push_back(std::string(attribute->name) + ": " + CommentText(attribute->meaning) + ". " +
                      CommentText(Accepted(*attribute)));
  }
  entries.back() += " -->";
  AppendWrapped(out, entries.front(), indent + "<!-- ", under);
  for (std::size_t i = 1; i < entries.size(); ++i) {
    out += '\n';
    AppendWrapped(out, entries[i], attributeStart, attributeUnder);
  }
  out += '\n';
  out += indent + "<" + std::string(rule.name);
  for (const AttributeRule* attribute : rule.attributes) {
    if (attribute->leftOutOfExample) continue;
    out.append(" ")
        .append(attribute->name)
        .append("=\"")
        .append(ExampleValue(*attribute))
        .append("\"");
  }
  if (rule.leaf) {
    out += " />\n";
    return;
  }
  out += ">\n";
  for (const std::string_view child : rule.children) {
    AppendElement(out, *FindRule(child), depth + 1);
  }
  out += indent + "</" + std::string(rule.name) + ">\n";
}

}  // namespace

std::string ExampleRace() {
  std::string out =
      "<!-- An example race: every element and attribute of the race file once, each with its\n"
      "     meaning, unit, default and accepted values. Attributes are written name=\"value\" in\n"
      "     any order; an attribute left out takes its default. Lengths are in inches (in),\n"
      "     weights and forces in ounces (oz), times in seconds (s). A backslash makes the\n"
      "     next character ordinary, so that \\> puts a \"\\>\" into a value or a comment.\n"
      "     race --check FILE says whether a race file reads as meant. -->\n";
  AppendElement(out, RuleOf(Element::kRace), 0);
  return out;
}
