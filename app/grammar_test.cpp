// The grammar table against the loaders and the diagnosis: every child the
// table lists loads where the table puts it, and anything else there fails
// with the table's own list of what may stand there.

#include "racefile/grammar.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/load_diagnosis.h"
#include "app/race.h"
#include "racefile/element_reader.h"

namespace {

// The elements from the root down to `name`, by the table's children.
std::vector<std::string> PathTo(const std::string& name) {
  std::map<std::string, std::string> parent;
  std::vector<std::string> queue{"race"};
  for (std::size_t i = 0; i < queue.size(); ++i) {
    for (std::string_view child : FindRule(queue[i])->children) {
      if (parent.emplace(std::string(child), queue[i]).second) queue.emplace_back(child);
    }
  }
  std::vector<std::string> path{name};
  while (path.back() != "race") path.push_back(parent.at(path.back()));
  return {path.rbegin(), path.rend()};
}

std::string Element(const std::string& name, const std::string& content = "") {
  if (FindRule(name)->leaf) return "<" + name + " />";
  return "<" + name + ">" + content + "</" + name + ">";
}

// A race file with `inner` inside the element `name`, every element around
// it as short as it can be.
std::string RaceWith(const std::string& name, const std::string& inner) {
  std::vector<std::string> path = PathTo(name);
  std::string text = inner;
  for (auto it = path.rbegin(); it != path.rend(); ++it) text = Element(*it, text);
  return text;
}

struct Outcome {
  bool loaded = false;
  std::string diagnosis;
};

Outcome Load(const std::string& text) {
  Race race;
  std::istringstream in(text);
  ElementReader reader(in);
  Outcome o;
  o.loaded = race.Load(reader);
  if (!o.loaded) o.diagnosis = DescribeLoadFailure(reader, "test.xml");
  return o;
}

// 'a "x", "y" or "z" element', as the diagnosis lists the children.
std::string ListOf(const ElementRule& rule) {
  std::string list = "a ";
  for (std::size_t i = 0; i < rule.children.size(); ++i) {
    if (i > 0) list += i + 1 < rule.children.size() ? ", " : " or ";
    list += '"';
    list += rule.children[i];
    list += '"';
  }
  return list + " element";
}

TEST(Grammar, EveryListedChildLoadsInsideItsParent) {
  int pairs = 0;
  for (const ElementRule& rule : AllRules()) {
    for (std::string_view child : rule.children) {
      const std::string text = RaceWith(std::string(rule.name), Element(std::string(child)));
      EXPECT_TRUE(Load(text).loaded) << text;
      ++pairs;
    }
  }
  EXPECT_GT(pairs, 0);
}

TEST(Grammar, AnUnlistedChildFailsWithTheTablesList) {
  for (const ElementRule& rule : AllRules()) {
    if (rule.leaf) continue;
    const std::string name(rule.name);
    const std::string text = RaceWith(name, "<driver />");
    const Outcome o = Load(text);
    ASSERT_FALSE(o.loaded) << text;
    EXPECT_NE(o.diagnosis.find("in the \"" + name + "\" element, a \"driver\" tag stands where " +
                               ListOf(rule) + " or the closing \"" + name + "\" tag may stand."),
              std::string::npos)
        << o.diagnosis;
  }
}

TEST(Grammar, LeavesHaveNoClosingTagAndOthersNeedOne) {
  for (const ElementRule& rule : AllRules()) {
    if (rule.name == "race") continue;
    const std::string name(rule.name);
    const std::vector<std::string> path = PathTo(name);
    const std::string parent = path[path.size() - 2];
    // A leaf written with a closing tag, another element left without one.
    const std::string wrong = rule.leaf ? "<" + name + "></" + name + ">" : "<" + name + ">";
    EXPECT_FALSE(Load(RaceWith(parent, wrong)).loaded) << name;
  }
}

TEST(Grammar, EveryAttributeHasADefaultOfItsKind) {
  for (const ElementRule& rule : AllRules()) {
    for (const AttributeRule* a : rule.attributes) {
      SCOPED_TRACE(std::string(rule.name) + " " + std::string(a->name));
      EXPECT_FALSE(a->meaning.empty());
      if (a->kind == AttributeKind::kKeyword) {
        EXPECT_FALSE(a->keywords.empty());
        bool listed = false;
        for (std::string_view k : a->keywords) listed = listed || k == a->text;
        EXPECT_TRUE(listed) << "the default is one of the keywords";
      }
    }
  }
}

TEST(LoadDiagnosis, TextBeyondWhatTheReaderHoldsIsNamedForWhatItIs) {
  // The reader's limit made small, with texts made to pass it.
  constexpr std::size_t kLimit = 4096;
  const std::string longer(kLimit + 100, 'A');
  const std::string within(kLimit - 200, 'A');
  const std::string track = "<track><ramp /></track>";
  struct Case {
    const char* what;
    std::string text;
    const char* diagnosis;  // empty: the race loads
  };
  const Case cases[] = {
      {"a tag longer than the limit",
       "<race>\n  <track name=\"" + longer + "\"><ramp /></track></race>",
       "race: test.xml:2:3: error: this tag does not end within 4096 characters of the last one"},
      {"a car's tag", "<race>" + track + "<car name=\"" + longer + "\"></car></race>",
       "race: test.xml:1:30: error: this tag does not end within 4096 characters"},
      {"a leaf's tag", "<race><track><ramp height=\"" + longer + "\" /></track></race>",
       "race: test.xml:1:14: error: this tag does not end within 4096 characters"},
      {"text outside the tags", "<race>" + longer + track + "</race>",
       "race: test.xml:1:4103: error: more than 4096 characters stand here without a tag"},
      {"a long tag within the limit",
       "<race><track name=\"" + within + "\"><ramp /></track></race>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Race race;
    std::istringstream in(c.text);
    ElementReader reader(in);
    reader.SetHeldLimit(kLimit);
    const bool loaded = race.Load(reader);
    EXPECT_EQ(loaded, *c.diagnosis == '\0');
    if (loaded) continue;
    const std::string diagnosis = DescribeLoadFailure(reader, "test.xml");
    EXPECT_EQ(diagnosis.rfind(c.diagnosis, 0), 0u) << diagnosis;
  }
}

}  // namespace
