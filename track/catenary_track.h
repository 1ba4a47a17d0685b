#ifndef RACE_TRACK_CATENARY_TRACK_H_
#define RACE_TRACK_CATENARY_TRACK_H_

#include "track/track.h"

// A track whose straight ramp runs into the flat through a catenary: the
// curve starts at the foot of the straight ramp, at height drop, with the
// ramp's slope and ends tangent to the flat. Here rampLength is the straight
// ramp alone and drop the height where it ends; Load is the track's own.
class CatenaryTrack : public Track {
 public:
  CatenaryTrack();

  // Fits the transition to the ramp and shortens the flat by it; false (with
  // a message in `log` and nothing changed) for a ramp without an angle, a
  // ramp that does not fall, a drop of zero or less, a track length of zero
  // or less, or a ramp too nearly level for the curve to be computed.
  bool Prepare(MessageLog& log) override;
  // As for Track, with the curved transition between ramp and flat.
  std::optional<TrackPoint> PointAtDistance(double s) const override;
  std::optional<TrackPoint> PointAtX(double x) const override;

  double CatLength() const { return catLength_; }
  double CatIndex() const { return catIndex_; }
  double CatBase() const { return catBase_; }

 private:
  double catLength_ = 0;  // in, arc length of the transition
  double catIndex_ = 0;   // in, the catenary parameter a
  double catBase_ = 0;    // in, horizontal extent of the transition
};

#endif  // RACE_TRACK_CATENARY_TRACK_H_
