#include "base/nearest_name.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return Lower(x) == Lower(y); });
}

}  // namespace

std::size_t EditDistance(std::string_view a, std::string_view b) {
  // The optimal string alignment distance, row by row: row[j] is the cost
  // of a's first i characters against b's first j.
  const std::size_t columns = b.size() + 1;
  std::vector<std::size_t> twoBack(columns), back(columns), row(columns);
  for (std::size_t j = 0; j < columns; ++j) back[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (std::size_t j = 1; j < columns; ++j) {
      const char x = Lower(a[i - 1]);
      const char y = Lower(b[j - 1]);
      row[j] = std::min({back[j] + 1, row[j - 1] + 1, back[j - 1] + (x == y ? 0 : 1)});
      if (i > 1 && j > 1 && x == Lower(b[j - 2]) && Lower(a[i - 2]) == y) {
        row[j] = std::min(row[j], twoBack[j - 2] + 1);
      }
    }
    std::swap(twoBack, back);
    std::swap(back, row);
  }
  return back[b.size()];
}

std::optional<std::string_view> NearestName(std::string_view word,
                                            std::span<const std::string_view> names) {
  // Ranked in halves of an edit: a name that differs only in case is half
  // an edit away, and any other a half more than its edits.
  std::optional<std::string_view> nearest;
  std::size_t nearestHalves = 2 * kMostSuggestionEdits + 2;
  for (const std::string_view name : names) {
    if (name == word) return std::nullopt;
    const std::size_t edits = EditDistance(word, name);
    if (edits > kMostSuggestionEdits || 2 * edits >= name.size()) continue;
    const std::size_t halves = 2 * edits + (EqualIgnoringCase(word, name) ? 1 : 2);
    if (halves < nearestHalves) {
      nearest = name;
      nearestHalves = halves;
    }
  }
  return nearest;
}
