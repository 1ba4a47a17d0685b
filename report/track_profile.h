#ifndef RACE_REPORT_TRACK_PROFILE_H_
#define RACE_REPORT_TRACK_PROFILE_H_

#include <string>

#include "track/track.h"

// The plot never has more rows than this, so a very high ramp still prints a
// plot of bounded size: samples above the top row are left blank.
inline constexpr int kMaxPlotRows = 80;

// Appends the track profile section of the race report: the track's name and
// length, the ramp table, the character plot of the heights every 6 inches
// with its scale lines, and for a track with a transition what the track
// says of it: its curve, length, base, tightest radius as its index and,
// for a curve that a chain hangs in, the chain's tension. The track must be
// prepared.
void AppendTrackProfile(std::string& out, const Track& track);

#endif  // RACE_REPORT_TRACK_PROFILE_H_
