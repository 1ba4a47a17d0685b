#ifndef RACE_TRACK_TRACK_H_
#define RACE_TRACK_TRACK_H_

#include <optional>
#include <ostream>
#include <string>

class ElementReader;

// A point of the track surface.
struct TrackPoint {
  double height = 0;  // inches above the flat
  double x = 0;       // inches from the start line, horizontally
  double slope = 0;   // radians, negative where the track falls
};

struct RampRecord {
  double rampHeight = 0;  // in
  double rampLength = 0;  // in, along the surface
  double drop = 0;        // in, height where the straight ramp ends
  double rampAngle = 0;   // rad, negative for a falling ramp
};

// The side profile of the race track: a straight ramp from the start line
// down to the floor, then a level flat to the end. Every user asks it through
// these virtual operations, so a CatenaryTrack answers in its own way.
class Track {
 public:
  Track() = default;
  virtual ~Track() = default;

  // Reads a "track" element with its "ramp" and "flat" children; true when
  // its closing tag was found.
  bool Load(ElementReader& reader);
  // Derives the geometry; false (with a message in the log) for a track
  // that cannot be raced on.
  virtual bool Prepare();
  // The surface at distance s along it from the start line; none beyond the
  // end. Negative s extends the ramp line behind the start.
  virtual std::optional<TrackPoint> PointAtDistance(double s) const;
  // The surface at horizontal distance x from the start line; none beyond
  // the end.
  virtual std::optional<TrackPoint> PointAtX(double x) const;
  // The profile section of the race report, with its character plot.
  virtual void PrintProfile(std::ostream& out) const;

  double TrackLength() const { return length_; }
  RampRecord GetRampRecord() const { return {rampHeight_, rampLength_, drop_, rampAngle_}; }
  double FlatLength() const { return flatLength_; }
  const std::string& Name() const { return name_; }

 protected:
  std::string name_;
  double length_ = 0;      // in, along the surface, start line to end
  double rampHeight_ = 0;  // in
  double rampLength_ = 0;  // in
  double drop_ = 0;        // in
  double rampAngle_ = 0;   // rad
  double flatLength_ = 0;  // in
};

#endif  // RACE_TRACK_TRACK_H_
