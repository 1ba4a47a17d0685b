#ifndef RACE_BASE_NEAREST_NAME_H_
#define RACE_BASE_NEAREST_NAME_H_

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

// "Did you mean": the known name a misspelt word most likely stands for.

// Edits (a character added, dropped, changed, or two neighbours swapped)
// that a word may be away from a known name and still be taken for a
// misspelling of it. More would suggest names the writer never meant.
inline constexpr std::size_t kMostSuggestionEdits = 2;

// The edits between two words, their letters compared without case.
std::size_t EditDistance(std::string_view a, std::string_view b);

// The name of `names` nearest to `word`: at most kMostSuggestionEdits away,
// and fewer edits than half the name's length, so that a short name is not
// suggested for an unrelated short word. A name the word spells in another
// case comes before any other; then the fewest edits, the first in the
// list's order. None when no name is near, or when the word is one of them.
std::optional<std::string_view> NearestName(std::string_view word,
                                            std::span<const std::string_view> names);

#endif  // RACE_BASE_NEAREST_NAME_H_
