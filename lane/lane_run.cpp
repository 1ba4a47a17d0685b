#include "lane/lane_run.h"

#include <algorithm>
#include <cmath>

#include "track/track_math.h"

namespace {

// A bend at the foot of the ramp sharper than this is a corner: the car's
// CM leaves the straight ramp run a little early.
constexpr double kCornerBend = 0.04;  // rad

bool AllFinite(const TrajectoryPoint& p) {
  return std::isfinite(p.cmHeight) && std::isfinite(p.cmX) && std::isfinite(p.cmDistance) &&
         std::isfinite(p.inclination) && std::isfinite(p.frontContact) &&
         std::isfinite(p.rearContact);
}

// Number of whole steps in `run`, or none when that count would reach
// `limit` (or is not a count at all), so that the conversion cannot overflow.
std::optional<std::size_t> WholeSteps(double run, double step, std::size_t limit) {
  const double steps = run / step;
  if (!(steps >= 0) || !(steps < static_cast<double>(limit))) return std::nullopt;
  return static_cast<std::size_t>(steps);
}

// The path is counted before it is traced (see PathSamples): one that runs
// out of samples all the same has run past the finish, on a track too short
// for the car or whose flat lies beyond its end.
constexpr TraceError kRanOutOfSamples = TraceError::kOffTrack;

// The sine and cosine of the angle at which the axle line stands on a level
// floor with both wheel pairs on it: the difference of the wheel radii over
// the wheelbase is its sine. The car's tilt takes that ratio for the angle's
// tangent, near enough for its load shares, but the start geometry must put
// the centre of mass where the trace puts it from the axle centres, or the
// path jumps where the transition begins, a jump that the first piece's
// direction takes over however short the step. A car whose wheels differ
// by the wheelbase or more cannot stand level; it keeps its tilt.
SlopeSinCos LevelStance(const BodyProfile& body, double frontRadius, double rearRadius) {
  const double sine = (frontRadius - rearRadius) / body.base;
  if (!(std::fabs(sine) < 1)) return SinCosOf(body.tilt);
  return {sine, std::sqrt((1 - sine) * (1 + sine))};
}

}  // namespace

double PathSamples(double trackLength, double step) {
  return std::ceil(trackLength / step) + kPathEndSamples;
}

LaneRun::LaneRun(const Track* track, double step) : track_(track), step_(step) {}

bool LaneRun::LoadCar(ElementReader& reader) {
  placed_ = false;
  traced_ = false;
  car_ = std::make_unique<Car>();
  if (!car_->Load(reader)) {
    car_.reset();
    return false;
  }
  return true;
}

void LaneRun::SetCar(std::unique_ptr<Car> car) {
  placed_ = false;
  traced_ = false;
  car_ = std::move(car);
}

bool LaneRun::SetStep(double step) {
  if (step == step_) return false;
  step_ = step;
  traced_ = false;
  return true;
}

bool LaneRun::SetOnTrack() {
  placed_ = false;
  traced_ = false;
  // An infinite step cannot sample anything, so it counts as no step.
  if (track_ == nullptr || car_ == nullptr || !(step_ > 0) || !std::isfinite(step_)) return false;
  if (!car_->IsRaceable()) return false;

  if (!basis_) basis_ = std::make_unique<TraceBasis>();
  basis_->body = car_->GetBodyProfile();
  basis_->frontWheel = car_->FrontWheel().GetWheelData();
  basis_->rearWheel = car_->RearWheel().GetWheelData();
  basis_->ramp = track_->GetRampRecord();
  const std::optional<TrackPoint> start = track_->PointAtDistance(0);
  if (!start) return false;

  basis_->tilt = LevelStance(basis_->body, basis_->frontWheel.radius, basis_->rearWheel.radius);
  const double ct = basis_->tilt.cos;
  const double st = basis_->tilt.sin;
  const double theta0 = start->slope;
  basis_->start = SinCosOf(theta0);

  // Nose tip on the start line, both wheels behind it.
  TrajectoryPoint first;
  first.frontContact = -basis_->body.nose * ct;
  first.rearContact = -(basis_->body.nose + basis_->body.base) * ct;
  first.inclination = theta0;
  points_.assign(1, first);

  startSlope_ = theta0;
  cmRise_ = basis_->body.CMh * ct + basis_->rearWheel.radius + basis_->body.CMx * st;
  // The CM's horizontal offset from the nose tip with the car standing
  // level, turned by the slope of the track at the start.
  const double xc =
      -((basis_->body.nose + basis_->body.base) - basis_->body.CMx) * ct - basis_->body.CMh * st;
  startCmHeight_ = xc * basis_->start.sin + start->height + cmRise_ * basis_->start.cos;
  frontSlope_ = theta0;

  placed_ = true;
  rampRun_ = 0;
  rampSamples_ = 0;
  firstFlatSample_ = 0;
  lastSample_ = 0;
  transitionPoints_ = 0;
  return true;
}

void LaneRun::ReleasePath() {
  traced_ = false;
  std::vector<TrajectoryPoint>().swap(points_);
  std::vector<TracedAngles>().swap(angles_);
  // Without its first point the lane must be set on the track again before
  // it can be traced, which makes the basis anew.
  basis_.reset();
}

bool LaneRun::FailTrace(TraceError error) {
  traced_ = false;
  traceError_ = error;
  if (!points_.empty()) points_.resize(1);
  angles_.clear();
  transitionPoints_ = 0;
  rampSamples_ = 0;
  firstFlatSample_ = 0;
  lastSample_ = 0;
  return false;
}

bool LaneRun::Trace() {
  traced_ = false;
  if (!placed_ || points_.empty()) return FailTrace(TraceError::kNotPlaced);
  points_.resize(1);
  angles_.clear();
  TraceError error = TraceRamp();
  if (error == TraceError::kNone) error = TraceTransition();
  if (error == TraceError::kNone) error = TraceFlat();
  if (error != TraceError::kNone) return FailTrace(error);
  traced_ = true;
  traceError_ = TraceError::kNone;
  return true;
}

TraceError LaneRun::TraceRamp() {
  if (PathSamples(track_->TrackLength(), step_) > static_cast<double>(kMaxTrajectoryPoints)) {
    return TraceError::kTooManyPoints;
  }
  const double ct = basis_->tilt.cos;
  const double st = basis_->tilt.sin;
  const double rampLength = basis_->ramp.rampLength;

  // The front contact starts nose * ct behind the start line and leaves the
  // straight ramp at its foot; at a corner, where the front wheel touches
  // the ramp and the flat at once, a wheel radius times tan(bend / 2) before
  // the corner.
  const double foot =
      HasCorner() ? rampLength - CornerReach(basis_->frontWheel.radius) : rampLength;
  rampRun_ = basis_->body.nose * ct + foot;
  frontSlope_ = startSlope_;
  const FrontContactSteps& steps = track_->FrontContacts();
  frontSteps_ = steps.Fit(foot, frontSlope_, step_) ? &steps : nullptr;
  std::optional<double> slopePastFoot;
  if (frontSteps_) {
    slopePastFoot = frontSteps_->SlopePastFoot();
  } else if (const std::optional<TrackPoint> p = track_->PointAtDistance(step_ / 2 + rampLength)) {
    slopePastFoot = p->slope;
  }
  if (!slopePastFoot) return TraceError::kOffTrack;
  const double bend = *slopePastFoot - basis_->ramp.rampAngle;
  if (!HasCorner() && bend > kCornerBend) rampRun_ -= Tan(bend / 2);
  if (!(rampRun_ >= 0) || !std::isfinite(rampRun_)) return TraceError::kBadGeometry;
  const std::optional<std::size_t> rampSamples = WholeSteps(rampRun_, step_, kMaxTrajectoryPoints);
  if (!rampSamples) return TraceError::kTooManyPoints;
  rampSamples_ = *rampSamples;

  const SlopeSinCos& start = basis_->start;
  TrajectoryPoint& end = points_[0];
  end.cmDistance = rampRun_;
  end.cmX = start.cos * rampRun_;
  end.cmHeight = start.sin * rampRun_ + startCmHeight_;
  end.frontContact = foot;
  end.rearContact = foot - basis_->body.base * ct;

  // Absolute CM position with the front contact exactly at the ramp's foot;
  // u is the CM's track position measured along the ramp line.
  const double u = foot - (basis_->body.base - basis_->body.CMx) * ct - basis_->body.CMh * st;
  cmY_ = start.sin * u + basis_->ramp.rampHeight + start.cos * cmRise_;
  cmX_ = start.cos * u - start.sin * cmRise_;
  return TraceError::kNone;
}

TraceError LaneRun::TraceTransition() {
  if (HasCorner()) return TraceCorner();
  ReserveTransitionPoints(ExpectedTransitionPoints());
  RepeatedAngles angles;
  for (std::size_t i = 1;; ++i) {
    // Samples 0..rampSamples, i transition points and at least the finish.
    if (rampSamples_ + i + 2 > kMaxTrajectoryPoints) return kRanOutOfSamples;
    const PointOutcome outcome = TracePoint(i, angles);
    if (outcome == PointOutcome::kFailed) return traceError_;
    if (outcome == PointOutcome::kLast) {
      transitionPoints_ = i;
      firstFlatSample_ = rampSamples_ + i + 1;
      return TraceError::kNone;
    }
  }
}

std::size_t LaneRun::ExpectedTransitionPoints() const {
  // The rear contact steps from a wheelbase behind the foot of the ramp to
  // the end of the curve.
  const double run = track_->Transition()->length + basis_->body.base;
  const std::optional<std::size_t> steps =
      WholeSteps(run, step_, kMaxTrajectoryPoints - rampSamples_);
  return steps ? *steps + 2 : 0;
}

std::size_t LaneRun::ExpectedStoredPoints() const {
  if (track_ == nullptr || car_ == nullptr || !(step_ > 0)) return 0;
  // As ExpectedTransitionPoints, before the car is placed; at a corner the
  // rear contact steps about a wheelbase.
  const std::optional<TrackTransition>& transition = track_->Transition();
  const double curve = transition ? transition->length : 0;
  const double run = curve + car_->GetBodyProfile().base;
  const std::optional<std::size_t> steps = WholeSteps(run, step_, kMaxTrajectoryPoints);
  return (steps ? *steps : kMaxTrajectoryPoints) + 4;
}

void LaneRun::ReserveTransitionPoints(std::size_t n) {
  // Stored point 0, the transition points and the finish, each with room
  // taken at once rather than step by step: a path lives only while its
  // lane runs.
  if (n > kMaxTrajectoryPoints) return;
  points_.reserve(n + 2);
  angles_.reserve(n);
}

double LaneRun::CornerReach(double radius) const { return radius * track_->CornerHalfTangent(); }

TraceError LaneRun::TraceCorner() {
  // The front axle has reached the corner: from here its centre runs level,
  // one radius above the flat, while the rear centre comes down the ramp one
  // radius above it, the two a wheelbase apart, until the rear one turns
  // onto the flat too. Each centre's path turns sharply where it meets the
  // flat, and the transition ends exactly where the rear one does.
  const SlopeSinCos& ramp = track_->RampSinCos();
  const double corner = basis_->ramp.rampLength;
  const double rf = basis_->frontWheel.radius;
  const double rr = basis_->rearWheel.radius;
  const double base = basis_->body.base;
  const double cornerX = corner * ramp.cos;
  const double frontTurnX = cornerX + CornerReach(rf);
  const double rearTurnX = cornerX + CornerReach(rr);
  const double rise = rf - rr;  // the front centre above the rear one on the flat
  if (!(base > std::fabs(rise))) return TraceError::kBadGeometry;
  // How far the front centre runs on the flat until the rear one turns.
  const double pivot = rearTurnX - frontTurnX + std::sqrt(base * base - rise * rise);
  if (!(pivot > 0) || !std::isfinite(pivot)) return TraceError::kBadGeometry;

  const double c = ramp.cos;
  const double sn = ramp.sin;
  const double frontStart = corner + CornerReach(rf);  // the front contact on the flat
  const double rearTurn = corner - CornerReach(rr);    // the rear contact where it turns
  // The pivot in equal pieces of at most a step, so that the path is cut
  // alike at every step and its error shrinks evenly with it.
  const double pieces = std::ceil(pivot / step_);
  if (!(pieces < static_cast<double>(kMaxTrajectoryPoints))) return TraceError::kTooManyPoints;
  const auto last = static_cast<std::size_t>(pieces);
  ReserveTransitionPoints(last);
  RepeatedAngles angles;
  for (std::size_t i = 1;; ++i) {
    if (rampSamples_ + i + 2 > kMaxTrajectoryPoints) return kRanOutOfSamples;
    const double run = i == last ? pivot : pivot * static_cast<double>(i) / pieces;
    const double fx = frontTurnX + run;
    const double fy = rf;
    // The rear centre `back` behind its turning point, up the ramp: the root
    // of |front - rear| = base.
    const double a = fx - rearTurnX;
    const double half = a * c + rise * sn;
    const double back =
        i == last
            ? 0
            : std::max(0.0, -half + std::sqrt(half * half - (a * a + rise * rise - base * base)));
    const double cx = rearTurnX - back * c;
    const double cy = rr - back * sn;
    TrajectoryPoint point;
    point.frontContact = frontStart + run;
    point.rearContact = rearTurn - back;
    if (point.frontContact > track_->TrackLength()) return TraceError::kOffTrack;
    double loadTangent = 0;
    if (!PlaceCentreOfMass(point, fx, fy, cx, cy, loadTangent)) return TraceError::kBadGeometry;
    // Heights from where the axles stand rather than summed up step by step:
    // the car ends level on the flat exactly at its height there.
    point.cmHeight = cmY_;
    points_.push_back(point);
    angles_.push_back(TracedAngles{SlopeUnder(point.frontContact, angles.front),
                                   SlopeUnder(point.rearContact, angles.rear), loadTangent});
    if (i == last) {
      transitionPoints_ = i;
      firstFlatSample_ = rampSamples_ + i + 1;
      return TraceError::kNone;
    }
  }
}

bool LaneRun::PlaceCentreOfMass(TrajectoryPoint& point, double fx, double fy, double cx, double cy,
                                double& loadTangent) {
  const TrajectoryPoint& previous = points_.back();
  // The car's attitude never points uphill. Its axle line may: a car with
  // larger front wheels stands on the flat with its axle line rising, and
  // its centre of mass is where that line puts it.
  const double phi = std::atan((fy - cy) / (fx - cx));
  point.inclination = std::min(0.0, phi - basis_->body.tilt);
  const SlopeSinCos axleLine = SinCosOf(phi);
  // The load is shared by the tangent of the attitude plus the tilt: the
  // axle line's own wherever the attitude is the axle line's less the tilt,
  // and then its sine over its cosine, already taken here.
  const double loadAngle = point.inclination + basis_->body.tilt;
  loadTangent = SameBits(loadAngle, phi) ? axleLine.sin / axleLine.cos : Tan(loadAngle);
  const double behind = basis_->body.base - basis_->body.CMx;
  const double mx = fx - behind * axleLine.cos - basis_->body.CMh * axleLine.sin;
  const double my = fy - behind * axleLine.sin + basis_->body.CMh * axleLine.cos;
  const double dy = my - cmY_;
  const double dx = mx - cmX_;
  cmY_ = my;
  cmX_ = mx;
  point.cmDistance = previous.cmDistance + std::hypot(dx, dy);
  point.cmHeight = previous.cmHeight + dy;
  point.cmX = previous.cmX + dx;
  return AllFinite(point);
}

TraceError LaneRun::TraceFlat() {
  const TrajectoryPoint last = points_[transitionPoints_];
  flatRun_ = track_->TrackLength() - last.frontContact - basis_->body.nose * basis_->tilt.cos;
  // A negative run means the nose passed the end of the track before the
  // rear wheel reached the flat.
  if (!(flatRun_ >= 0) || !std::isfinite(flatRun_)) return TraceError::kOffTrack;
  const std::optional<std::size_t> flatSamples =
      WholeSteps(flatRun_, step_, kMaxTrajectoryPoints - firstFlatSample_);
  if (!flatSamples) return TraceError::kTooManyPoints;
  lastSample_ = firstFlatSample_ + *flatSamples;

  TrajectoryPoint finish;
  finish.cmHeight = cmRise_;  // the flat lies at height 0
  finish.cmX = last.cmX + flatRun_;
  finish.cmDistance = last.cmDistance + flatRun_;
  finish.frontContact = last.frontContact + flatRun_;
  finish.rearContact = last.rearContact + flatRun_;
  finish.inclination = 0;
  points_.push_back(finish);
  return TraceError::kNone;
}

std::optional<SteppedContact> LaneRun::FrontContactAt(std::size_t i, double position,
                                                      RepeatedAngles& angles) const {
  if (frontSteps_ != nullptr) {
    const SteppedContact* stepped = frontSteps_->At(i);
    if (stepped != nullptr && stepped->position == position) return *stepped;
  }
  const std::optional<TrackPoint> p = track_->PointAtDistance(position);
  if (!p) return std::nullopt;
  return SteppedContact{position, *p, angles.front.Of(p->slope),
                        angles.bend.Of(p->slope - frontSlope_).cos};
}

LaneRun::PointOutcome LaneRun::TracePoint(std::size_t i, RepeatedAngles& angles) {
  const TrajectoryPoint previous = points_[i - 1];
  TrajectoryPoint point;

  point.frontContact = previous.frontContact + step_;
  const std::optional<SteppedContact> front = FrontContactAt(i, point.frontContact, angles);
  if (!front) {
    traceError_ = TraceError::kOffTrack;
    return PointOutcome::kFailed;
  }
  frontSlope_ = front->point.slope;
  // Axle centres lie one wheel radius out from the track along its normal.
  const double fx = front->point.x - front->slope.sin * basis_->frontWheel.radius;
  const double fy = front->point.height + front->slope.cos * basis_->frontWheel.radius;

  // Where the track bends under the front wheel, the rear wheel travels
  // further along it than the front; that is the first trial. A sharp bend
  // taken in a step longer than the wheelbase would put that trial ahead of
  // the front wheel, where the search runs away from the car; the rear
  // wheel never passes the front one, so it starts there at the most.
  const double trial = std::min(previous.rearContact + step_ / front->cosBend, point.frontContact);
  const std::optional<RearContact> rear = SettleRearContact(trial, fx, fy, angles.rear);
  if (!rear) return PointOutcome::kFailed;
  point.rearContact = rear->s;
  const double cx = rear->x;
  const double cy = rear->y;

  double loadTangent = 0;
  if (!PlaceCentreOfMass(point, fx, fy, cx, cy, loadTangent)) {
    traceError_ = TraceError::kBadGeometry;
    return PointOutcome::kFailed;
  }
  points_.push_back(point);
  angles_.push_back(TracedAngles{front->slope, rear->slope, loadTangent});

  const double flatStart = track_->TrackLength() - track_->FlatLength();
  return flatStart - point.rearContact > 0 ? PointOutcome::kGoesOn : PointOutcome::kLast;
}

std::optional<LaneRun::RearContact> LaneRun::SettleRearContact(double s, double fx, double fy,
                                                               SinCosCache& slopes) {
  const double tolerance = step_ / 1000;
  for (int round = 0; round < kMaxRearContactRounds; ++round) {
    const std::optional<TrackPoint> rear = track_->PointAtDistance(s);
    if (!rear) {
      traceError_ = TraceError::kOffTrack;
      return std::nullopt;
    }
    const SlopeSinCos& slope = slopes.Of(rear->slope);
    const RearContact contact{s, rear->x - slope.sin * basis_->rearWheel.radius,
                              rear->height + slope.cos * basis_->rearWheel.radius, slope};
    // How much the axle centres are too far apart.
    const double excess = std::hypot(fy - contact.y, fx - contact.x) - basis_->body.base;
    if (!std::isfinite(excess)) {
      traceError_ = TraceError::kBadGeometry;
      return std::nullopt;
    }
    if (std::abs(excess) < tolerance) return contact;
    s += excess;
  }
  traceError_ = TraceError::kNotSettled;
  return std::nullopt;
}

SlopeSinCos LaneRun::SlopeUnder(double position, SinCosCache& slopes) const {
  const std::optional<TrackPoint> p = track_->PointAtDistance(position);
  return slopes.Of(p ? p->slope : 0);
}

TrajectoryPoint LaneRun::SamplePoint(std::size_t i) const {
  const double d = static_cast<double>(i) * step_;
  const std::size_t n = transitionPoints_;
  TrajectoryPoint p;
  if (i <= rampSamples_) {
    p.cmHeight = basis_->start.sin * d + startCmHeight_;
    p.cmX = basis_->start.cos * d;
    p.cmDistance = d;
    p.inclination = startSlope_;
    p.frontContact = points_[0].frontContact;
    p.rearContact = points_[0].rearContact;
  } else if (i < firstFlatSample_) {
    p = points_[i - rampSamples_];
  } else {
    const TrajectoryPoint& last = points_[n];
    p.cmHeight = last.cmHeight;
    p.cmX = last.cmX + d - last.cmDistance;
    p.cmDistance = d;
    p.inclination = 0;
    p.frontContact = points_[n + 1].frontContact;
    p.rearContact = points_[n + 1].rearContact;
  }
  return p;
}

std::optional<TrajectoryPoint> LaneRun::PointAt(std::size_t i) const {
  if (!traced_ || i > lastSample_) return std::nullopt;
  return SamplePoint(i);
}

std::optional<TrajectoryPoint> LaneRun::PointAtCmDistance(double d) const {
  if (!traced_) return std::nullopt;
  const std::size_t n = transitionPoints_;
  if (d <= rampRun_) {
    TrajectoryPoint p = points_[0];
    p.cmHeight = basis_->start.sin * d + startCmHeight_;
    p.cmX = basis_->start.cos * d;
    p.cmDistance = d;
    p.inclination = startSlope_;
    return p;
  }
  if (d < points_[n].cmDistance) {
    // The first traced point at or past d, and the one before it.
    const auto it = std::lower_bound(
        points_.begin() + 1, points_.begin() + static_cast<std::ptrdiff_t>(n) + 1, d,
        [](const TrajectoryPoint& p, double value) { return p.cmDistance < value; });
    const TrajectoryPoint& to = *it;
    if (to.cmDistance == d) return to;
    const TrajectoryPoint& from = *(it - 1);
    const double f = (d - from.cmDistance) / (to.cmDistance - from.cmDistance);
    const auto between = [f](double a, double b) { return a + (b - a) * f; };
    return TrajectoryPoint{between(from.cmHeight, to.cmHeight),
                           between(from.cmX, to.cmX),
                           d,
                           between(from.inclination, to.inclination),
                           between(from.frontContact, to.frontContact),
                           between(from.rearContact, to.rearContact)};
  }
  const TrajectoryPoint& last = points_[n];
  if (d == last.cmDistance) return last;
  const std::size_t i = SampleIndex(d);
  if (i < firstFlatSample_ && d <= points_[n + 1].cmDistance) {
    // From the transition's last point up to the first flat sample no
    // sample lies at or behind the car, and the first one lies up to a step
    // ahead of it: the car's own place, moved on along the flat.
    TrajectoryPoint p = last;
    const double run = d - last.cmDistance;
    p.cmX += run;
    p.cmDistance = d;
    p.inclination = 0;
    p.frontContact += run;
    p.rearContact += run;
    return p;
  }
  // Further on the flat the height is the flat's whatever the sample; the
  // horizontal position stays that of the sample, as the report has always
  // shown it.
  std::optional<TrajectoryPoint> p = PointAt(std::max(i, firstFlatSample_));
  if (p) p->cmHeight = points_[n].cmHeight;
  return p;
}

std::size_t LaneRun::FirstPointAtFront(double pos) const {
  // Front contacts grow along the stored points, so the first one at or past
  // pos is found by bisection.
  const auto it = std::lower_bound(
      points_.begin(), points_.end(), pos,
      [](const TrajectoryPoint& p, double value) { return p.frontContact < value; });
  return static_cast<std::size_t>(it - points_.begin());
}

double LaneRun::CmDistanceAtFront(double pos) const {
  if (!traced_ || std::isnan(pos) || pos < -basis_->body.nose) return 0;
  const std::size_t k = FirstPointAtFront(pos);
  if (k == 0) return pos + basis_->body.nose;  // still on the straight ramp
  if (k <= transitionPoints_ + 1) return points_[k].cmDistance + pos - points_[k].frontContact;
  return points_[transitionPoints_ + 1].cmDistance;  // beyond the finish
}

std::size_t LaneRun::SampleIndex(double d) const {
  const double steps = d / step_;
  if (!(steps >= 0)) return 0;
  if (!(steps < static_cast<double>(kMaxTrajectoryPoints))) return kMaxTrajectoryPoints;
  return static_cast<std::size_t>(steps);
}
