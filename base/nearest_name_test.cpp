#include "base/nearest_name.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string_view>

namespace {

TEST(EditDistance, CountsEachKindOfEditOnce) {
  struct Case {
    std::string_view a, b;
    std::size_t edits;
  };
  const Case cases[] = {
      {"weight", "weight", 0}, {"wieght", "weight", 1},  // two neighbours swapped
      {"weigt", "weight", 1},  {"weightt", "weight", 1}, {"waight", "weight", 1},
      {"cmx", "CMx", 0},  // letters in the other case are no edit
      {"Bear", "rear", 1},     {"", "loc", 3},           {"base", "nose", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EditDistance(c.a, c.b), c.edits) << c.a << " " << c.b;
    EXPECT_EQ(EditDistance(c.b, c.a), c.edits) << c.b << " " << c.a;
  }
}

TEST(NearestName, SuggestsOnlyANameWithinReach) {
  constexpr std::array<std::string_view, 6> kNames{"check", "csv",  "car",
                                                   "jobs",  "vary", "version"};
  constexpr std::array<std::string_view, 3> kSides{"Right", "Left", "Both"};
  constexpr std::array<std::string_view, 3> kKits{"AWANA", "BSA", "none"};
  struct Case {
    std::string_view word;
    std::span<const std::string_view> names;
    std::optional<std::string_view> nearest;
  };
  const Case cases[] = {
      {"cvs", kNames, "csv"},
      {"chek", kNames, "check"},
      {"verison", kNames, "version"},
      {"cat", kNames, "car"},
      {"csv", kNames, std::nullopt},  // a known name needs no suggestion
      {"xyz", kNames, std::nullopt},
      {"dog", kNames, std::nullopt},  // two edits are too many for a name of three
      {"odd.xml", kNames, std::nullopt},
      {"left", kSides, "Left"},
      {"LEFT", kSides, "Left"},
      {"Bith", kSides, "Both"},
      {"awana", kKits, "AWANA"},
      {"", kSides, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearestName(c.word, c.names), c.nearest) << c.word;
  }
}

TEST(NearestName, PrefersTheWrongCaseToAnotherLetter) {
  // "rear" is a case away from "Rear" and a letter away from "bear".
  constexpr std::array<std::string_view, 2> kNames{"bear", "Rear"};
  EXPECT_EQ(NearestName("rear", kNames), "Rear");
}

}  // namespace
