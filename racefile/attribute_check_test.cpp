/*
 * Checks the tag warnings against the grammar's own rule tables, so a new element, attribute or
 * keyword is covered without a new test. One test builds correct tags from the rules and expects
 * silence. The next damages one name or keyword at a time and expects a single warning with the
 * right suggestion. The last uses handwritten tags where the lookup reads something other than the
 * writer meant, and compares index and full sentence.
 */
#include "racefile/attribute_check.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "racefile/element_reader.h"

namespace {

// The text of an opening tag of `rule`'s element with every attribute
// written name="value", each value one the attribute takes.
std::string TagWithEveryAttribute(const ElementRule& rule) {
  std::string tag(rule.name);
  for (const AttributeRule* a : rule.attributes) {
    // For a keyword attribute the rule's default text serves as the value, so that default must
    // itself be among the keywords.
    std::string value(a->kind == AttributeKind::kNumber ? "1" : a->text);
    if (a->kind == AttributeKind::kText) value = "Some Name";
    tag.append(" ").append(a->name).append("=\"").append(value).append("\"");
  }
  return tag + (rule.leaf ? " /" : "");
}

TEST(CheckTag, EveryAttributeOfTheTableIsKnownAndEveryKeywordTaken) {
  for (const ElementRule& rule : AllRules()) {
    SCOPED_TRACE(rule.name);
    // Silence here also shows that no attribute name first turns up inside the element name or an
    // earlier attribute, since the lookup takes the first occurrence and the later pair would be
    // reported as hidden.
    EXPECT_TRUE(CheckTag(rule, TagWithEveryAttribute(rule), false).empty());
    for (const AttributeRule* a : rule.attributes) {
      for (const std::string_view word : a->keywords) {
        const std::string tag =
            std::string(rule.name) + " " + std::string(a->name) + "=\"" + std::string(word) + "\"";
        EXPECT_TRUE(CheckTag(rule, tag, false).empty()) << tag;
      }
    }
  }
}

// The word with its first two letters swapped, as a quick hand types it.
std::string Swapped(std::string_view word) {
  // The word needs at least two letters and the first two must differ, or it comes back unchanged
  // and no warning follows: "length" becomes "elngth".
  std::string swapped(word);
  std::swap(swapped[0], swapped[1]);
  return swapped;
}

// Every misspelt attribute and keyword of the grammar names the one meant,
// and what stands for a misspelt attribute.
TEST(CheckTag, AMisspeltAttributeOrKeywordNamesTheOneMeant) {
  for (const ElementRule& rule : AllRules()) {
    for (const AttributeRule* a : rule.attributes) {
      SCOPED_TRACE(std::string(rule.name) + " " + std::string(a->name));
      const std::string tag = std::string(rule.name) + " " + Swapped(a->name) + "=\"1\"";
      const std::vector<TagWarning> warnings = CheckTag(rule, tag, false);
      // Stops the test here on a wrong count, because the next check reads the first element.
      ASSERT_EQ(warnings.size(), 1u);
      // The "without" part appears only because the tag lacks the attribute that was meant.
      EXPECT_NE(warnings[0].message.find("(did you mean \"" + std::string(a->name) +
                                         "\"?); it is ignored, and without \"" +
                                         std::string(a->name) + "\" " + DefaultClause(*a)),
                std::string::npos)
          << warnings[0].message;
      for (const std::string_view word : a->keywords) {
        const std::string value =
            std::string(rule.name) + " " + std::string(a->name) + "=\"" + Swapped(word) + "\"";
        const std::vector<TagWarning> wrong = CheckTag(rule, value, false);
        ASSERT_EQ(wrong.size(), 1u) << value;
        EXPECT_NE(wrong[0].message.find("(did you mean " + std::string(word) + "?)"),
                  std::string::npos)
            << wrong[0].message;
      }
    }
  }
}

// Each case may warn of more (an unknown attribute beside a hidden one);
// the warning at `index` is the one it is about.
TEST(CheckTag, TheWarningsOfTheLookupsCorners) {
  const ElementRule& track = RuleOf(Element::kTrack);
  const ElementRule& race = RuleOf(Element::kRace);
  struct Case {
    const char* what;
    const ElementRule& rule;
    std::string tag;
    std::size_t index;  // of the warning
    std::string message;
  };
  // In the first case the search finds "length" at 8, inside "mylength", and reads "3"; the
  // warning sits at 19, where the real pair starts. In the second the name is found at 14, so the
  // next quotes are the one closing the first value, at 22, and the one opening the next, at 26,
  // which leaves " z=" between them.
  const Case cases[] = {
      {"a name hidden inside another attribute's name", track,
       "track mylength=\"3\" length=\"400\"", 19,
       "\"length\" is hidden by the \"length\" inside the attribute name \"mylength\"; \"3\" is "
       "read as its value"},
      {"a name read from inside a value", track, "track name=\"x length=y\" z=\"5\"", 14,
       "the \"length\" inside the value of \"name\" is read as the attribute; \" z=\" is read, "
       "which is not a number, so the default 360 is used"},
      {"a blank after the number", race, "race step=\"2 \"", 11,
       "\"step\" value \"2 \" is not a number (no blank may follow the number); the default 1 "
       "is used"},
      {"an exponent beyond the file's range", race, "race step=\"1e99\"", 11,
       "\"step\" value \"1e99\" is not a number (the exponent may go from -63 to 63, and the "
       "number must fit); the default 1 is used"},
      {"a name without a value", race, "race step", 5,
       "\"step\" is not followed by \"=\" and a value; the default 1 is used"},
      {"a value without its closing quote", track, "track name=\"Club", 11,
       "\"name\" value has no closing double quote; the default \"Grand Prix Race Track\" is used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> at;
    for (const TagWarning& w : CheckTag(c.rule, c.tag, false)) {
      if (w.index == c.index) at.push_back(w.message);
    }
    // Comparing whole lists makes a missing warning fail, and also a second one at the same index.
    EXPECT_EQ(at, std::vector<std::string>{c.message});
  }
}

}  // namespace
