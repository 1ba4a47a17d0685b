#ifndef RACE_TRACK_TRACK_KIND_H_
#define RACE_TRACK_TRACK_KIND_H_

#include <memory>
#include <span>
#include <string_view>

#include "track/track.h"

// The kinds of track a race may run on, each chosen by its word in the
// race's "track" attribute. A kind is one entry of the table in
// track_kind.cpp and a model of its own, a Track that answers the geometry
// and describes its transition; its word must be a keyword of the
// attribute's rule in the grammar.
struct TrackKind {
  std::string_view word;  // exactly as the race file writes it
  std::unique_ptr<Track> (*make)();
};

// Every kind with a model of its own.
std::span<const TrackKind> TrackKinds();

// A new, empty track of the kind whose word is exactly `word`; the straight
// ramp of Track for any other word.
std::unique_ptr<Track> MakeTrack(std::string_view word);

#endif  // RACE_TRACK_TRACK_KIND_H_
