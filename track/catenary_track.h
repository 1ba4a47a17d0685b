#ifndef RACE_TRACK_CATENARY_TRACK_H_
#define RACE_TRACK_CATENARY_TRACK_H_

#include "track/track.h"

// A track whose straight ramp runs into the flat through a catenary: the
// curve starts at the foot of the straight ramp with the ramp's slope and
// ends tangent to the flat.
class CatenaryTrack : public Track {
 public:
  bool Prepare() override;
  std::optional<TrackPoint> PointAtDistance(double s) const override;
  std::optional<TrackPoint> PointAtX(double x) const override;
  void PrintProfile(std::ostream& out) const override;

  double CatLength() const { return catLength_; }
  double CatIndex() const { return catIndex_; }
  double CatBase() const { return catBase_; }

 private:
  double catLength_ = 0;  // in, arc length of the transition
  double catIndex_ = 0;   // in, the catenary parameter a
  double catBase_ = 0;    // in, horizontal extent of the transition
};

#endif  // RACE_TRACK_CATENARY_TRACK_H_
