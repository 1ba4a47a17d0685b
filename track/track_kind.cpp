/*
 * Matches a word exactly against a constant table of factories and calls the one found; a word
 * without an entry gets a plain Track, not null.
 */
#include "track/track_kind.h"

#include <array>

#include "track/catenary_track.h"

namespace {

template <typename Kind>
std::unique_ptr<Track> Make() {
  return std::make_unique<Kind>();
}

constexpr std::array<TrackKind, 1> kTrackKinds{{
    {"Catenary", Make<CatenaryTrack>},
}};

}  // namespace

std::span<const TrackKind> TrackKinds() { return kTrackKinds; }

std::unique_ptr<Track> MakeTrack(std::string_view word) {
  for (const TrackKind& kind : kTrackKinds) {
    if (kind.word == word) return kind.make();
  }
  return std::make_unique<Track>();
}
