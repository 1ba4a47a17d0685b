#ifndef RACE_LANE_LANE_RUN_H_
#define RACE_LANE_LANE_RUN_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "base/limits.h"
#include "car/car.h"
#include "track/track.h"
#include "track/track_math.h"

class ElementReader;

// A point of a car's path down its lane.
struct TrajectoryPoint {
  double cmHeight = 0;      // in, absolute height of the CM
  double cmX = 0;           // in, CM horizontal displacement since the start
  double cmDistance = 0;    // in, CM path length since the start
  double inclination = 0;   // rad, the car's attitude as a track slope
  double frontContact = 0;  // track position of the front wheel's contact
  double rearContact = 0;   // track position of the rear wheel's contact
};

// What the trace found of the angles at a transition point and the run
// needs again: the slopes under the two wheel contacts, on which the axles
// press, and the tangent of the car's attitude plus its tilt, by which its
// load is shared between them.
struct TracedAngles {
  SlopeSinCos frontSlope;
  SlopeSinCos rearSlope;
  double loadTangent = 0;
};

// Most trajectory samples one lane may need; a finer step fails the trace.
inline constexpr std::size_t kMaxTrajectoryPoints = kMaxLaneSamples;
// Samples a path takes beyond one for each step of the track: its first
// point, the part steps at the foot of the ramp and at the finish, and the
// finish itself.
inline constexpr double kPathEndSamples = 3;

// The most samples a lane's path takes at `step` on a track of
// `trackLength`, whatever the car: its front wheel runs the track's length,
// from where the nose starts to where it finishes. The race's limit, checked
// before it runs, and the trace count alike by it, so that no race within
// the limit fails for too many samples.
double PathSamples(double trackLength, double step);
// Most rounds the rear-contact iteration of one transition point may take;
// a point that has not settled by then fails the trace.
inline constexpr int kMaxRearContactRounds = 100;

// Why the last Trace failed.
enum class TraceError {
  kNone,           // traced
  kNotPlaced,      // SetOnTrack has not succeeded
  kTooManyPoints,  // the step would need more than kMaxTrajectoryPoints samples
  kOffTrack,       // a point beyond the end of the track was needed
  kNotSettled,     // the rear contact did not settle within its rounds
  kBadGeometry,    // the car's path came out negative or not finite
};

// One car on one lane: the car, its start geometry and its traced path.
// Stored points: 0 the end of the straight ramp run, 1..N the transition,
// N + 1 the finish. Sample indices number the whole path: 0..rampSamples on
// the ramp, then the transition points, then firstFlatSample..lastSample on
// the flat.
class LaneRun {
 public:
  // `step`: in of CM travel between trajectory samples; SetStep changes it.
  explicit LaneRun(const Track* track, double step = 0);

  // Reads the next "car" element into a new car; false (and no car) when the
  // next element is not a car.
  bool LoadCar(ElementReader& reader);
  // Puts a car made elsewhere (a variant of a study) on the lane.
  void SetCar(std::unique_ptr<Car> car);
  // False, with nothing changed, when `step` equals the current step;
  // otherwise takes it and invalidates the trace.
  bool SetStep(double step);
  // Stands the car with its nose on the start line; false when there is no
  // car, the step is not positive, the car cannot physically race or the
  // track has no start point.
  bool SetOnTrack();
  // Traces the path; false when not placed, or the path cannot be traced
  // within the bounds (too many points, off the track, no settling).
  bool Trace();
  // Forgets the traced path (the lane is no longer traced); the car stays.
  void ReleasePath();
  // About how many points a trace of the lane's car stores (the transition
  // and its ends), before it is traced: what the path holds while the lane
  // runs, which the run's memory is planned by. 0 without a car or a
  // positive step.
  std::size_t ExpectedStoredPoints() const;
  // The bytes that a stored point takes in the path.
  static constexpr std::size_t kBytesPerStoredPoint =
      sizeof(TrajectoryPoint) + sizeof(TracedAngles);
  // The reason of the last failed Trace; kNone after a successful one.
  TraceError LastTraceError() const { return traceError_; }

  // The trajectory sample i; none when not traced or i > lastSample.
  std::optional<TrajectoryPoint> PointAt(std::size_t i) const;
  // The car's place when its centre of mass has travelled `d` (in) along its
  // path: exact on the straight ramp, between two traced points on the
  // transition and on to the first flat sample, and further on the flat the
  // height of the flat with the horizontal position of the flat's sample at
  // d; none when not traced or beyond the finish sample.
  std::optional<TrajectoryPoint> PointAtCmDistance(double d) const;
  // CM path distance (in) when the front contact is at track position `pos`
  // (in): 0 before the start, the finish distance beyond the finish, and 0
  // for an untraced lane or a NaN position.
  double CmDistanceAtFront(double pos) const;
  // Trunc(d / step), the sample index at CM distance d (in): 0 for negative
  // or NaN distances, at most kMaxTrajectoryPoints (beyond any finish).
  std::size_t SampleIndex(double d) const;
  // True when the straight ramp meets the flat at a corner (a track without
  // a curved transition).
  bool HasCorner() const { return track_ != nullptr && !track_->Transition(); }
  // N, the number of traced transition points.
  std::size_t TransitionPoints() const { return transitionPoints_; }
  // Stored point i, 0 to N + 1 (REQUIRES: traced, i <= N + 1).
  const TrajectoryPoint& StoredPoint(std::size_t i) const { return points_[i]; }
  // The angles at transition point i, 1 to N (REQUIRES: traced, 1 <= i <= N).
  const TracedAngles& StoredAngles(std::size_t i) const { return angles_[i - 1]; }

  const Car* GetCar() const { return car_.get(); }
  const Track* GetTrack() const { return track_; }
  double Step() const { return step_; }
  bool Placed() const { return placed_; }
  bool Traced() const { return traced_; }
  std::size_t RampSamples() const { return rampSamples_; }
  std::size_t FirstFlatSample() const { return firstFlatSample_; }
  std::size_t LastSample() const { return lastSample_; }
  double RampRun() const { return rampRun_; }
  double StartCmHeight() const { return startCmHeight_; }
  double CmRise() const { return cmRise_; }

 private:
  // The three pieces of the path: the straight ramp run (stored point 0 and
  // the start of the transition), the transition points, and the flat with
  // the finish point.
  TraceError TraceRamp();
  TraceError TraceTransition();
  TraceError TraceFlat();
  // The transition of a ramp that meets the flat at a corner.
  TraceError TraceCorner();
  // About how many points the curved transition takes the car.
  std::size_t ExpectedTransitionPoints() const;
  // Room for n transition points, when that many may be traced.
  void ReserveTransitionPoints(std::size_t n);
  // How far before the corner a wheel of this radius (in) touches the ramp
  // when it touches the flat too, by the track's tangent of half the bend.
  double CornerReach(double radius) const;
  // Completes `point` with the car's attitude and its centre of mass from
  // the front and rear axle centres, and gives the tangent of the attitude
  // plus the tilt; false when they come out not finite.
  bool PlaceCentreOfMass(TrajectoryPoint& point, double fx, double fy, double cx, double cy,
                         double& loadTangent);
  enum class PointOutcome { kGoesOn, kLast, kFailed };
  // The trigonometry that a trace takes again only for a new angle: where a
  // wheel runs on a straight part of the track, every step meets the same
  // slope and the same bend.
  struct RepeatedAngles {
    SinCosCache front;  // the slope under the front contact
    SinCosCache bend;   // its change from the step before
    SinCosCache rear;   // the slope under the rear contact
  };
  // The front contact of stored point i at track position `position`: from
  // the track's steps when they fit this trace, otherwise asked for; none
  // beyond the end of the track.
  std::optional<SteppedContact> FrontContactAt(std::size_t i, double position,
                                               RepeatedAngles& angles) const;
  // Computes stored point i from point i - 1.
  PointOutcome TracePoint(std::size_t i, RepeatedAngles& angles);
  // A rear contact position with its axle centre.
  struct RearContact {
    double s = 0;  // track position
    double x = 0;  // axle centre, horizontal
    double y = 0;  // axle centre, height
    SlopeSinCos slope;
  };
  // The rear contact whose axle centre lies one wheelbase from the front
  // axle centre (fx, fy), iterated from track position `s`; none (and
  // traceError_ set) when it leaves the track or does not settle.
  std::optional<RearContact> SettleRearContact(double s, double fx, double fy, SinCosCache& slopes);
  // The slope under a contact at track position `position`; the flat's
  // beyond the end.
  SlopeSinCos SlopeUnder(double position, SinCosCache& slopes) const;
  // Undoes a partial trace and records why it failed.
  bool FailTrace(TraceError error);
  TrajectoryPoint SamplePoint(std::size_t i) const;
  std::size_t FirstPointAtFront(double pos) const;

  std::unique_ptr<Car> car_;
  std::vector<TrajectoryPoint> points_;
  // angles_[i - 1] for transition point i.
  std::vector<TracedAngles> angles_;
  const Track* track_;
  // The track's front contacts when they fit the trace under way.
  const FrontContactSteps* frontSteps_ = nullptr;
  double step_ = 0;           // in of CM travel between samples
  double rampRun_ = 0;        // in the CM travels down the straight ramp
  double startSlope_ = 0;     // rad, track slope at the start line
  double startCmHeight_ = 0;  // in, CM height with the car at the start
  bool placed_ = false;
  bool traced_ = false;
  TraceError traceError_ = TraceError::kNone;
  std::size_t rampSamples_ = 0;
  std::size_t firstFlatSample_ = 0;
  std::size_t lastSample_ = 0;
  double flatRun_ = 0;  // in of front-contact travel from the last transition point
  double cmRise_ = 0;   // in, CM above the rear contact line of a level car
  std::size_t transitionPoints_ = 0;
  double frontSlope_ = 0;  // rad, track slope under the last front contact
  double cmY_ = 0;         // in, absolute CM height at the last traced point
  double cmX_ = 0;         // in, absolute CM horizontal position there
  // What tracing works with: the car's and the track's numbers as SetOnTrack
  // found them, and the sines and cosines of the start's slope and of the
  // axle line's angle on a level floor. Held only while the lane is placed
  // and keeps its path, so that the lanes of a large race, once run, keep
  // none of it.
  struct TraceBasis {
    RampRecord ramp;
    BodyProfile body;
    WheelData frontWheel;
    WheelData rearWheel;
    SlopeSinCos start;  // of startSlope_
    SlopeSinCos tilt;   // of the axle line standing on a level floor
  };
  std::unique_ptr<TraceBasis> basis_;
};

#endif  // RACE_LANE_LANE_RUN_H_
