#include "report/example_race.h"

#include <gtest/gtest.h>

#include <string>

#include "racefile/element_reader.h"
#include "racefile/grammar.h"

namespace {

// The text with every run of blanks and line breaks as one blank.
std::string OneLine(const std::string& text) {
  std::string line;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\n';
    if (blank && !line.empty() && line.back() == ' ') continue;
    line += blank ? ' ' : c;
  }
  return line;
}

// Every element of the table is in the example with every one of its
// attributes but those it leaves out on purpose, and its comment explains
// each attribute, so that a new one cannot be left out.
TEST(ExampleRace, HoldsEveryElementAndAttributeOfTheTable) {
  const std::string example = OneLine(ExampleRace());
  for (const ElementRule& rule : AllRules()) {
    SCOPED_TRACE(rule.name);
    const std::string opening = std::string("<").append(rule.name).append(" ");
    const std::size_t at = example.find(opening);
    ASSERT_NE(at, std::string::npos);
    const std::string text = example.substr(at + 1, example.find('>', at) - at - 1);
    for (const AttributeRule* a : rule.attributes) {
      EXPECT_EQ(AttrValue(text, a->name).empty(), a->leftOutOfExample) << a->name;
      EXPECT_NE(example.find(std::string(" ").append(a->name).append(": ").append(a->meaning)),
                std::string::npos)
          << a->name;
    }
  }
}

}  // namespace
