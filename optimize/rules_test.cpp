/*
 * Tests how club limits are read from text and how a car is measured against them. The reading
 * tests take the variant that ReadRules returns and check either its limits or the exact text of
 * its error. The measuring tests fill in a Rules by hand, load a car through the fixtures and look
 * at the margins by index, so they fix the order of the margins as well as their wording and
 * excess.
 */
#include "optimize/rules.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <variant>

#include "tests/support/fixtures.h"

namespace {

// Reads rules from memory under a fixed file name, the one each expected message below begins
// with.
std::variant<Rules, RulesError> Read(const std::string& text) {
  std::istringstream in(text);
  return ReadRules(in, "club.xml");
}

TEST(RulesTest, ExampleFileSetsTheCommonLimits) {
  // The path is relative to the working directory, so the test has to run in a folder that lies
  // beside the rules folder.
  std::ifstream in("../rules/example_rules.xml");
  ASSERT_TRUE(in) << "the example rules file";
  const auto read = ReadRules(in, "example_rules.xml");
  // The streamed message is evaluated only when the assertion fails, so std::get never asks a good
  // result for its error, which would throw.
  ASSERT_TRUE(std::holds_alternative<Rules>(read)) << std::get<RulesError>(read).message;
  const Rules& rules = std::get<Rules>(read);
  EXPECT_EQ(rules.weightMostOz, 5);
  EXPECT_EQ(rules.lengthMostIn, 7);
  EXPECT_EQ(rules.widthMostIn, 2.75);
  EXPECT_EQ(rules.wheelbaseMostIn, 4.75);
  // An optional converts to true even when it holds 0, so this checks that the limit is absent,
  // not that it is zero.
  EXPECT_FALSE(rules.wheelbaseLeastIn);
  EXPECT_FALSE(rules.heightMostIn);
  EXPECT_FALSE(rules.raisedWheelBanned);
  EXPECT_TRUE(rules.liftOffBanned);
}

TEST(RulesTest, BadFilesSayWhereAndWhy) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Columns count from 1: the first weight tag is 19 characters long and a space follows, so its
  // repeat is reported at 1:21. A file without a rule has no tag to point at, and its message
  // gives no place.
  const Case cases[] = {
      {"<weight most=\"5\" />\n<wieght most=\"5\" />",
       "club.xml:2:1: unknown rule \"wieght\"; did you mean \"weight\"?"},
      {"<weight most=\"five\" />", "club.xml:1:1: most=\"five\" is not a number of at least 0"},
      {"<weight most=\"-1\" />", "club.xml:1:1: most=\"-1\" is not a number of at least 0"},
      {"<weight />",
       "club.xml:1:1: the rule \"weight\" gives no limit: least=\"...\" or most=\"...\""},
      {"<weight most=\"5\" /> <weight most=\"4\" />",
       "club.xml:1:21: the rule \"weight\" is set twice"},
      {"<wheelbase least=\"5\" most=\"4.75\" />",
       "club.xml:1:1: no car keeps the rule \"wheelbase\": least 5 is above most 4.75"},
      {"<front-share least=\"1.5\" />",
       "club.xml:1:1: no car keeps the rule \"front-share\": its least 1.5 is above the whole "
       "weight, 1"},
      {"<weight least=\"3\" />", "club.xml:1:1: the rule \"weight\" takes most=\"...\" only"},
      {"<!-- nothing -->", "club.xml: sets no rule"},
      {"<lift-off allowed=\"never\" />",
       "club.xml:1:1: the rule \"lift-off\" takes allowed=\"yes\" or allowed=\"no\""},
      {"<raised-wheel />",
       "club.xml:1:1: the rule \"raised-wheel\" takes allowed=\"yes\" or allowed=\"no\""},
      {"<raised-wheel allowed=\"no\" /><raised-wheel allowed=\"yes\" />",
       "club.xml:1:30: the rule \"raised-wheel\" is set twice"},
  };
  for (const Case& c : cases) {
    const auto read = Read(c.text);
    ASSERT_TRUE(std::holds_alternative<RulesError>(read)) << c.text;
    EXPECT_EQ(std::get<RulesError>(read).message, c.message) << c.text;
  }
}

TEST(RulesTest, MarginsMeasureTheCarAgainstEachLimit) {
  // The default car: 5 oz, wheelbase 3.8 in, the centre of mass 1.5 in ahead
  // of the rear axle.
  const auto car = fixtures::LoadedCar(fixtures::kDefaultCar);
  Rules rules;
  rules.weightMostOz = 4;
  rules.wheelbaseLeastIn = 4;
  rules.frontShareLeast = 0.5;
  // Three limits are set, so three margins come back. By hand: 5 - 4 = 1 oz over, 4 - 3.8 = 0.2 in
  // short, and 0.5 - 1.5 / 3.8, about 0.105, too little on the front.
  const std::vector<RuleMargin> margins = RuleMargins(rules, *car);
  ASSERT_EQ(margins.size(), 3u);
  EXPECT_EQ(margins[0].rule, "weight at most 4 oz");
  EXPECT_DOUBLE_EQ(margins[0].excess, 1);
  EXPECT_EQ(margins[1].rule, "wheelbase at least 4 in");
  EXPECT_NEAR(margins[1].excess, 0.2, 1e-12);
  EXPECT_EQ(margins[2].rule, "front share at least 0.5");
  EXPECT_NEAR(margins[2].excess, 0.5 - 1.5 / 3.8, 1e-12);
}

TEST(RulesTest, ARaisedWheelAndLiftOffAreYesOrNo) {
  const auto read = Read("<raised-wheel allowed=\"no\" /><lift-off allowed=\"yes\" />");
  ASSERT_TRUE(std::holds_alternative<Rules>(read)) << std::get<RulesError>(read).message;
  const Rules& rules = std::get<Rules>(read);
  EXPECT_TRUE(rules.raisedWheelBanned);
  EXPECT_FALSE(rules.liftOffBanned);

  struct Case {
    const char* car;
    bool raised;
  };
  const Case cases[] = {
      {fixtures::kDefaultCar, false},
      {"<car><wheel kit=\"AWANA\" loc=\"Front\" side=\"Right\"></wheel>"
       "<wheel kit=\"AWANA\" loc=\"Rear\"></wheel></car>",
       true},
  };
  Rules banned;
  banned.raisedWheelBanned = true;
  banned.liftOffBanned = true;
  for (const Case& c : cases) {
    const auto car = fixtures::LoadedCar(c.car);
    // Without a run the rule against lift-off cannot be measured.
    const std::vector<RuleMargin> unraced = RuleMargins(banned, *car);
    ASSERT_EQ(unraced.size(), 1u) << c.car;
    EXPECT_EQ(unraced[0].rule, "no raised wheel");
    // Only the sign is compared, since a yes or no rule is broken by any excess above 0.
    EXPECT_EQ(unraced[0].excess > 0, c.raised) << c.car;
    // A run whose lighter axle pulled with 0.2 oz breaks it.
    const std::vector<RuleMargin> raced = RuleMargins(banned, *car, -0.2);
    // The size is asserted before margin 1 is read, as indexing past the end of a vector is
    // undefined.
    ASSERT_EQ(raced.size(), 2u) << c.car;
    EXPECT_EQ(raced[1].rule, "no lift-off");
    EXPECT_DOUBLE_EQ(raced[1].excess, 0.2) << c.car;
  }
}

}  // namespace
