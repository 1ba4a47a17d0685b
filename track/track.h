#ifndef RACE_TRACK_TRACK_H_
#define RACE_TRACK_TRACK_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "racefile/file_warning.h"
#include "track/track_math.h"

class ElementReader;
class MessageLog;

// A point of the track surface.
struct TrackPoint {
  double height = 0;  // inches above the flat
  double x = 0;       // inches from the start line, horizontally
  double slope = 0;   // radians, negative where the track falls
};

// A copy of the ramp's dimensions.
struct RampRecord {
  double rampHeight = 0;  // in
  double rampLength = 0;  // in, along the surface
  double drop = 0;        // in, height where the straight ramp ends
  double rampAngle = 0;   // rad, negative for a falling ramp
};

// Where a transition's curve is the one a chain hanging from its ends takes:
// the chain's height above the curve's directrix at the curve's start and
// end (in). The chain pulls there with its load per length times that
// height.
struct HangingChain {
  double startHeight = 0;
  double endHeight = 0;
};

// The curved piece between a track's straight ramp and its flat, as each
// kind of track describes its own: the runs and the writers read this and
// need not know the kind.
struct TrackTransition {
  std::string_view curve;             // what the curve is, in a word: "catenary"
  double length = 0;                  // in, along it from the foot of the straight ramp to the flat
  double across = 0;                  // in, its horizontal extent
  double tightestRadius = 0;          // in, the least radius of curvature along it
  std::optional<HangingChain> chain;  // none for a curve that no chain hangs in
};

// The numbers a "track" element and its "ramp" and "flat" give, as read.
struct TrackDimensions {
  double length = 0;      // in, along the surface, start to finish
  double rampHeight = 0;  // in, the start line above the flat
  double rampLength = 0;  // in, along the straight ramp's surface
  double drop = 0;        // in, height where the straight ramp ends
  double flatLength = 0;  // in
};

class Track;

// The surface under a car's front contact at one step of its trace.
struct SteppedContact {
  double position = 0;  // track position of the contact
  TrackPoint point;
  SlopeSinCos slope;   // of point.slope
  double cosBend = 1;  // cos of point.slope less the slope one step before
};

// A car's path is traced with its front contact stepping from the foot of
// the straight ramp over the transition, one step at a time: the surface it
// meets there is the same for every car traced with that step, so the track
// finds it once, before the lanes are traced, and they only read it.
class FrontContactSteps {
 public:
  // No steps: fits no trace.
  FrontContactSteps() = default;
  // The contacts of a trace with `step` on the prepared `track`, which has a
  // transition; none for a step that is not positive and finite, or a track
  // too short to take half a step past the foot.
  FrontContactSteps(const Track& track, double step);

  // True when a trace whose front contact starts at track position `foot`,
  // on a slope `startSlope` (the start line's) and moves by `step` meets
  // these contacts.
  bool Fit(double foot, double startSlope, double step) const;
  // The contact i steps past the foot, from 1; none beyond the transition.
  const SteppedContact* At(std::size_t i) const;
  // The track slope half a step past the foot, where a trace looks for a
  // sharp bend.
  double SlopePastFoot() const { return slopePastFoot_; }

 private:
  bool filled_ = false;
  double foot_ = 0;
  double startSlope_ = 0;
  double step_ = 0;
  double slopePastFoot_ = 0;
  std::vector<SteppedContact> contacts_;  // contacts_[i - 1] is step i
};

// The side profile of the race track: a straight ramp from the start line
// down to the floor, then a level flat to the end. Every user asks it through
// these operations, so that each kind of track (see track_kind.h) answers in
// its own way. Calling order: Load, Prepare, and only after a true Prepare
// the geometry operations.
class Track {
 public:
  Track() = default;
  virtual ~Track() = default;

  // Reads a "track" element with its "ramp" and "flat" children, in any order
  // and number (each later one overwrites the earlier values); true when its
  // closing tag was found. A ramp whose angle cannot be computed (zero or
  // negative length, or a height difference reaching the length) is stored
  // with angle 0 and marked, so that Prepare refuses it.
  bool Load(ElementReader& reader);
  // Takes `dimensions` as though a "track" element named `name` with one
  // "ramp" and one "flat" had given them: Prepare is still to come.
  void SetLoaded(std::string name, const TrackDimensions& dimensions);
  TrackDimensions LoadedDimensions() const;
  // Derives the geometry; false (with a message in `log` and nothing
  // changed) for a track that cannot be raced on: a ramp without an angle, a
  // ramp that does not fall, a track length of zero or less, or a geometry
  // that does not come out as finite numbers. The straight ramp is extended
  // down to the floor and the flat fills the rest of the track length.
  virtual bool Prepare(MessageLog& log);
  // The surface at distance s (in) along it from the start line; none beyond
  // the end. Negative s extends the ramp line behind the start. The foot of
  // the ramp belongs to the ramp.
  virtual std::optional<TrackPoint> PointAtDistance(double s) const;
  // The surface at horizontal distance x (in) from the start line; none
  // beyond the end. The foot of the ramp belongs to the ramp.
  virtual std::optional<TrackPoint> PointAtX(double x) const;
  // The transition between ramp and flat; none where the ramp meets the
  // flat at a corner. A kind of track with a transition has one from the
  // start, with the figures of its last true Prepare.
  const std::optional<TrackTransition>& Transition() const { return transition_; }
  // Finds the surface under every front contact of a trace with `step`
  // (FrontContactSteps); a track without a transition keeps none. Call
  // after a true Prepare and before any lane is traced: lanes read the
  // contacts, several at once, and nothing changes them while lanes run.
  void PrepareFrontContacts(double step);
  const FrontContactSteps& FrontContacts() const { return frontContacts_; }

  double TrackLength() const { return length_; }
  RampRecord GetRampRecord() const { return {rampHeight_, rampLength_, drop_, rampAngle_}; }
  // Of the ramp angle, as the prepared track takes it.
  const SlopeSinCos& RampSinCos() const { return rampSinCos_; }
  // tan(-rampAngle / 2): where the ramp meets the flat at a corner, a wheel
  // touching both touches them this many radii from the corner.
  double CornerHalfTangent() const { return cornerHalfTangent_; }
  // The ramp and the flat's length as the "track" element gave them, before
  // Prepare derived the geometry from them.
  RampRecord LoadedRamp() const { return loadedRamp_; }
  double LoadedFlatLength() const { return loadedFlatLength_; }
  double FlatLength() const { return flatLength_; }
  // Empty when no "track" element has been read.
  const std::string& Name() const { return name_; }
  // Where the first "track" element's tag stands; none when the race file
  // has no "track" element, and the track then has neither length nor ramp.
  const std::optional<FilePlace>& ElementPlace() const { return elementPlace_; }
  // False while no "ramp" element has been read: the ramp is then 0 in high
  // and long, whatever a "ramp" element's defaults are.
  bool HasRampElement() const { return hasRampElement_; }

 protected:
  // The checks that every kind of track makes before deriving its geometry:
  // an angle that could be computed, a falling ramp, a positive track length.
  // Logs the first failure and returns false.
  bool CheckRampAndLength(MessageLog& log) const;
  // The ramp as a "ramp" element gives it, with its angle where it has one.
  void SetRamp(double height, double length, double drop);
  // The last step of a true Prepare: the ramp angle's trigonometry (`ramp`
  // its sine and cosine), taken once for all later use, and no front
  // contacts of an earlier geometry.
  void KeepRampTrigonometry(const SlopeSinCos& ramp);

  std::string name_;
  double length_ = 0;      // in, along the surface, start line to end
  double rampHeight_ = 0;  // in, the start line above the flat
  double rampLength_ = 0;  // in, along the straight ramp's surface
  double drop_ = 0;        // in, height where the straight ramp ends
  double rampAngle_ = 0;   // rad, negative for a falling ramp
  double flatLength_ = 0;  // in
  // Of rampAngle_, taken by Prepare for every point asked for later.
  SlopeSinCos rampSinCos_;
  double cornerHalfTangent_ = 0;
  RampRecord loadedRamp_;
  double loadedFlatLength_ = 0;
  // False after a "ramp" element whose angle could not be computed.
  bool rampAngleDefined_ = true;
  // Set by a kind of track with a transition, when it is made and by its
  // Prepare.
  std::optional<TrackTransition> transition_;
  FrontContactSteps frontContacts_;
  std::optional<FilePlace> elementPlace_;
  bool hasRampElement_ = false;
};

#endif  // RACE_TRACK_TRACK_H_
