#include "base/nearest_name.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

// Costs in halves of an edit.
constexpr std::size_t kEdit = 2;
constexpr std::size_t kCaseOnly = 1;

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// The optimal string alignment distance in halves of an edit, row by row:
// row[j] is the cost of a's first i characters against b's first j.
std::size_t HalfEdits(std::string_view a, std::string_view b) {
  const std::size_t columns = b.size() + 1;
  std::vector<std::size_t> twoBack(columns), back(columns), row(columns);
  for (std::size_t j = 0; j < columns; ++j) back[j] = j * kEdit;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = i * kEdit;
    for (std::size_t j = 1; j < columns; ++j) {
      const char x = a[i - 1];
      const char y = b[j - 1];
      const std::size_t change = x == y ? 0 : Lower(x) == Lower(y) ? kCaseOnly : kEdit;
      row[j] = std::min({back[j] + kEdit, row[j - 1] + kEdit, back[j - 1] + change});
      if (i > 1 && j > 1 && Lower(x) == Lower(b[j - 2]) && Lower(a[i - 2]) == Lower(y)) {
        row[j] = std::min(row[j], twoBack[j - 2] + kEdit);
      }
    }
    std::swap(twoBack, back);
    std::swap(back, row);
  }
  return back[b.size()];
}

}  // namespace

std::size_t EditDistance(std::string_view a, std::string_view b) {
  return (HalfEdits(a, b) + kEdit - 1) / kEdit;
}

std::optional<std::string_view> NearestName(std::string_view word,
                                            std::span<const std::string_view> names) {
  std::optional<std::string_view> nearest;
  std::size_t nearestHalves = kMostSuggestionEdits * kEdit + 1;
  for (const std::string_view name : names) {
    if (name == word) return std::nullopt;
    // Fewer edits than half the name's length: fewer halves than its length.
    const std::size_t halves = HalfEdits(word, name);
    if (halves < nearestHalves && halves < name.size()) {
      nearest = name;
      nearestHalves = halves;
    }
  }
  return nearest;
}
