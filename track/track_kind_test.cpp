/*
 * Walks the kind table and holds each word against the grammar's keywords and MakeTrack, then
 * tries the grammar's default word and some near misses. Dynamic types are compared through
 * typeid, so a word that fell through to the plain Track shows up.
 */
#include "track/track_kind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <typeinfo>

#include "racefile/grammar.h"

namespace {

TEST(TrackKinds, EveryWordIsAKeywordOfTheRaceAndMakesItsOwnModel) {
  const auto& keywords = grammar::kRaceTrack.keywords;
  std::set<std::string_view> words;
  for (const TrackKind& kind : TrackKinds()) {
    EXPECT_NE(std::find(keywords.begin(), keywords.end(), kind.word), keywords.end())
        << kind.word << " would be warned about as not a keyword";
    // A repeated word makes insert report false. MakeTrack returns the first match, so the later
    // entry could not be reached by its word.
    EXPECT_TRUE(words.insert(kind.word).second) << kind.word << " names two kinds";
    const std::unique_ptr<Track> track = MakeTrack(kind.word);
    ASSERT_NE(track, nullptr);
    const Track& made = *track;
    EXPECT_NE(typeid(made), typeid(Track)) << kind.word << " makes a straight ramp";
  }
}

TEST(TrackKinds, TheDefaultWordMakesATrackWithATransitionAndOtherWordsAStraightRamp) {
  const std::unique_ptr<Track> chosen = MakeTrack(grammar::kRaceTrack.text);
  ASSERT_TRUE(chosen->Transition());
  EXPECT_EQ(chosen->Transition()->curve, "catenary");
  // Only the exact word chooses a kind.
  for (const char* word : {"catenary", "Catenary ", "Model", "Spline", ""}) {
    const std::unique_ptr<Track> track = MakeTrack(word);
    const Track& made = *track;
    EXPECT_EQ(typeid(made), typeid(Track)) << word;
    EXPECT_FALSE(track->Transition()) << word;
  }
}

}  // namespace
