#include "sim/run_simulation.h"

#include <cmath>

namespace {

// Drag factor of a car without air drag (no drag coefficient or no
// cross-section): keeps the drag length finite.
constexpr double kLeastDragFactor = 1e-9;
// CM distance (in) that the last advance over the transition aims at once
// the probes are used up: beyond any transition, so it runs to its end.
constexpr double kTransitionEnd = 1024;
// Sample indices a double holds exactly (2^53).
constexpr double kExactSampleIndices = 9007199254740992.0;
// Most rows of a trace on the flat: twice the samples a whole trace may
// have, so that no run whose path follows the track comes near it (the
// most seen: about 38,000 beyond the flat's samples).
constexpr double kMostFlatRows = 2.0 * static_cast<double>(kMaxTrajectoryPoints);

// Turns an infinity into the results' stand-in for it and a NaN into 0, so
// that no record ever holds a value that cannot be printed.
double Printable(double v) {
  if (std::isnan(v)) return 0;
  if (std::isinf(v)) return v > 0 ? kInfinity : -kInfinity;
  return v;
}

// A last guard: nothing unprintable reaches the report.
void MakePrintable(ProbeResult& r) {
  PieceForces& f = r.forces;
  for (double* v : {&r.time,
                    &r.speed,
                    &r.acceleration,
                    &r.position,
                    &r.terminalVelocity,
                    &r.coastingTime,
                    &r.coastingDistance,
                    &r.cmX,
                    &r.cmHeight,
                    &f.radius,
                    &f.slope,
                    &f.force,
                    &f.normalFront,
                    &f.normalRear,
                    &f.axleFrictionFront,
                    &f.axleFrictionRear,
                    &f.treadDragFront,
                    &f.treadDragRear,
                    &f.rubFront,
                    &f.rubRear,
                    &r.aeroDrag,
                    &f.centrifugalFront,
                    &f.centrifugalRear,
                    &f.gravityFront,
                    &f.gravityRear,
                    &f.axleForceFrontV,
                    &f.axleForceRearV,
                    &f.axleForceFrontH,
                    &f.axleForceRearH,
                    &r.energy.kinetic,
                    &r.energy.axleFront,
                    &r.energy.axleRear,
                    &r.energy.treadFront,
                    &r.energy.treadRear,
                    &r.energy.rubFront,
                    &r.energy.rubRear,
                    &r.energy.aero,
                    &r.energy.corner,
                    &r.energy.wheel,
                    &r.energy.potential}) {
    *v = Printable(*v);
  }
}

bool IsPosition(const Probe& p) { return p.kind == kPositionProbe; }

// True when a piece, or the run up to its end, would take longer than any
// race: the car is shown as not getting there rather than with a time that
// means nothing.
bool TakesForEver(double time) { return !(time < kInfinity); }

// The motion of a car that stands at the start: no speed, the full force,
// nothing to coast.
SegmentMotion AtRest(double force) {
  SegmentMotion m;
  m.force = force;
  m.coastingTime = 0;
  m.coastingDistance = 0;
  return m;
}

}  // namespace

RunSimulation::RunSimulation(const Track& track, const LaneRun& laneRun,
                             std::vector<ProbeResult>& results, const ProbeList& probes)
    : RunSimulation(track, laneRun, laneRun.GetCar(), results, probes) {}

RunSimulation::RunSimulation(const Track& track, const LaneRun& laneRun, const Car* car,
                             std::vector<ProbeResult>& results, const ProbeList& probes)
    : track_(track), laneRun_(laneRun), results_(results), probes_(probes) {
  ready_ = car != nullptr && laneRun.Traced();
  if (car == nullptr) {
    dragFactor_ = kLeastDragFactor;
    return;
  }
  const double w = car->Weight();
  chassis_.body = car->GetBodyProfile();
  chassis_.frontWheel = car->FrontWheel().GetWheelData();
  chassis_.rearWheel = car->RearWheel().GetWheelData();
  chassis_.frontAxle = car->FrontAxle();
  chassis_.rearAxle = car->RearAxle();
  chassis_.weight = w;
  frontRollingMoment_ = car->FrontWheel().RollingMoment();
  rearRollingMoment_ = car->RearWheel().RollingMoment();

  mass_ = w / kGravity;
  // Only the wheels that roll on the track take their weight off the axles.
  chassis_.axleLoad = w - 2 * chassis_.frontWheel.weight - 2 * chassis_.rearWheel.weight +
                      car->FrontWheel().RaisedWeight() + car->RearWheel().RaisedWeight();
  dragFactor_ = (car->DragCoefficient() * kAirDensity * car->CrossSection()) / 2;
  if (dragFactor_ == 0) dragFactor_ = kLeastDragFactor;
  const double rf = chassis_.frontWheel.radius;
  const double rr = chassis_.rearWheel.radius;
  effectiveMass_ = frontRollingMoment_ / (rf * rf) + mass_ + rearRollingMoment_ / (rr * rr);
  dragLength_ = effectiveMass_ / dragFactor_;
  // The potential energy is 0 where the centre of mass stands as high as on
  // the flat: at the height at which the lane stands the car level.
  const BodyProfile& b = chassis_.body;
  potentialRef_ = ready_ ? w * laneRun.CmRise()
                         : w * (std::cos(b.tilt) * b.CMh + rr + std::sin(b.tilt) * b.CMx);
}

std::size_t RunSimulation::MostRecords(const ProbeList& probes) {
  std::size_t positionProbes = 0;
  for (std::size_t n = 1; n <= probes.Count(); ++n) {
    if (IsPosition(*probes.Item(n))) ++positionProbes;
  }
  return positionProbes + 3;
}

std::size_t RunSimulation::Run() {
  // Room for every record at once, so that the records are neither moved
  // while the run adds them nor kept with room to spare.
  results_.clear();
  results_.reserve(MostRecords(probes_));
  results_.emplace_back();
  recordCount_ = 0;
  if (!ready_) {
    failed_ = true;
  } else {
    lastTransitionIndex_ = laneRun_.TransitionPoints();
    if (!RunRamp() || !RunTransition() || !RunFlat()) failed_ = true;
  }
  if (failed_) FillUp();
  return recordCount_;
}

double RunSimulation::RampEndPosition() const {
  // Where the front wheels leave the straight ramp: its foot on the catenary
  // track, where they meet the corner on the straight one.
  return laneRun_.StoredPoint(0).frontContact + chassis_.body.nose;
}

std::optional<Probe> RunSimulation::ProbeAt(std::size_t n) const {
  // Item(0) would answer the first probe; the list is walked from 1.
  if (n == 0) return std::nullopt;
  return probes_.Item(n);
}

bool RunSimulation::RunRamp() {
  boundaryPending_ = true;
  const RampRecord ramp = track_.GetRampRecord();
  const double theta = ramp.rampAngle;
  const double nose = chassis_.body.nose;
  const double e1 = RampEndPosition();
  const PieceForces forces = StraightForces(chassis_, theta);
  leastNormal_ = std::min(leastNormal_, forces.leastNormal);
  const double F = forces.force;
  const double k = dragFactor_, M = effectiveMass_;
  pointsPassed_ = 1;

  if (F <= 0) {
    RecordProbe(results_[0], 0, 0, 0, forces, AtRest(F), kNoProbe);
    failed_ = true;
    return false;
  }

  // Every record of the ramp is one closed-form piece from rest.
  auto recordFromRest = [&](double q, double s, std::size_t probe) {
    const double decay = DragDecay(k, M, s - 0);
    const SegmentMotion m = SolveSegment(k, M, F, 0, s, 0, decay);
    if (TakesForEver(m.time)) {
      failed_ = true;
      return RampEnd{};
    }
    StartEnergies(s, forces, F, 0, decay);
    RecordProbe(NewRecord(), q + nose, s, m.time, forces, m, probe);
    return RampEnd{m.time, m.speed, s, decay};
  };

  for (std::size_t n = 1; !failed_; ++n) {
    const std::optional<Probe> probe = ProbeAt(n);
    if (!probe || !IsPosition(*probe) || probe->value > e1) break;
    if (probe->value == 0) {
      // The start record: the car stands, nothing has been dissipated yet.
      works_ = EnergyWorks{};
      RecordProbe(NewRecord(), 0, 0, 0, forces, AtRest(F), n);
      continue;
    }
    const bool atRampEnd = probe->value == e1;
    if (atRampEnd) boundaryPending_ = false;
    const double q = probe->value - nose;
    const RampEnd state = recordFromRest(q, laneRun_.CmDistanceAtFront(q), n);
    if (atRampEnd) rampEnd_ = state;
  }
  if (boundaryPending_ && !failed_) {
    const TrajectoryPoint& end = laneRun_.StoredPoint(0);
    rampEnd_ = recordFromRest(end.frontContact, end.cmDistance, kNoProbe);
  }
  if (failed_) return false;
  // Whatever the order of the probes, the transition goes on from the end of
  // the straight ramp, with the works done up to there.
  StartEnergies(rampEnd_.cmDistance, forces, F, 0, rampEnd_.decay);
  return true;
}

bool RunSimulation::RunTransition() {
  // A traced path always has a transition point; without one no piece has
  // the three points its forces need.
  if (lastTransitionIndex_ == 0) {
    failed_ = true;
    return false;
  }
  double t0 = rampEnd_.time;
  double v = rampEnd_.speed;
  if (boundaryPending_) {
    ReleaseLastRecord();
  } else {
    boundaryPending_ = true;
  }
  std::size_t idx = 0;
  double dir = laneRun_.StoredPoint(0).inclination;
  const double nose = chassis_.body.nose;
  const double e1 = RampEndPosition();

  for (std::size_t n = 1;; ++n) {
    const std::optional<Probe> probe = ProbeAt(n);
    if (probe && !(IsPosition(*probe) && probe->value > e1)) continue;
    advanceTime_ = t0;
    const Advance a = AdvanceToProbe(probe, idx, v, dir);
    const double time = t0 + a.elapsed;
    if (a.unreachable || TakesForEver(time)) {
      failed_ = true;
      break;
    }
    boundaryPending_ = a.shortOfTarget;
    // Where the car is: at the point it reached, or where it stopped.
    const double reached = a.stoppedAt.value_or(laneRun_.StoredPoint(a.idxOut).cmDistance);
    const double position = a.stoppedAt ? laneRun_.PointAtCmDistance(reached)->frontContact + nose
                                        : laneRun_.StoredPoint(a.idxOut).frontContact + nose;
    PieceForces forces = a.forces;
    forces.slope = a.dirOut;
    RecordProbe(NewRecord(), position, reached, time, forces, a.motion, probe ? n : kNoProbe);
    if (a.motion.speed == 0) {
      failed_ = true;
    } else {
      t0 = time;
      v = a.motion.speed;
      idx = a.idxOut;
      dir = a.dirOut;
    }
    if (!probe || failed_) break;
    if (a.idxOut == lastTransitionIndex_) {
      if (!boundaryPending_) RecordProbesAtTransitionEnd(n + 1, e1);
      break;
    }
  }
  pointsPassed_ = idx + 1;
  lastDirection_ = dir;
  return !failed_;
}

void RunSimulation::RecordProbesAtTransitionEnd(std::size_t first, double rampEnd) {
  // The record just written is at the transition's last point; the probes
  // that follow it in the list and that the nose has passed there share it.
  const std::size_t at = recordCount_;
  const double noseThere =
      laneRun_.StoredPoint(lastTransitionIndex_).frontContact + chassis_.body.nose;
  for (std::size_t n = first;; ++n) {
    const std::optional<Probe> probe = ProbeAt(n);
    if (!probe) return;
    if (!IsPosition(*probe) || probe->value <= rampEnd) continue;
    if (probe->value > noseThere) return;
    ProbeResult& record = NewRecord();
    record = results_[at];
    record.probe = n;
  }
}

RunSimulation::Advance RunSimulation::AdvanceToProbe(const std::optional<Probe>& probe,
                                                     std::size_t idx, double v, double dir) {
  Advance a;
  a.idxOut = idx;
  a.dirOut = dir;
  double sPrev = laneRun_.StoredPoint(idx).cmDistance;
  double speed = v;
  const double target = probe ? probe->value : kTransitionEnd;
  double sEnd = sPrev;
  std::size_t j = idx;
  do {
    j = a.idxOut + 1;
    sEnd = laneRun_.StoredPoint(j).cmDistance;
    const Piece piece = StepSegment(j, sPrev, sEnd, speed, a.dirOut);
    if (TakesForEver(piece.motion.time)) {
      a.unreachable = true;
      return a;
    }
    a.forces = piece.forces;
    a.motion = piece.motion;
    if (piece.motion.speed == 0) {
      // The car stopped inside the piece: it ends where it stopped.
      sEnd = sPrev + a.motion.coastingDistance;
      a.stoppedAt = sEnd;
      a.elapsed += a.motion.coastingTime;
      if (keepTrace_) {
        KeepPassedPoint(sEnd, laneRun_.PointAtCmDistance(sEnd)->frontContact + chassis_.body.nose,
                        advanceTime_ + a.elapsed, 0, piece.forces, 0);
      }
      a.motion.coastingDistance = 0;
      a.motion.coastingTime = 0;
      failed_ = true;
    } else {
      a.elapsed += piece.motion.time;
      if (keepTrace_) {
        KeepPassedPoint(sEnd, laneRun_.StoredPoint(j).frontContact + chassis_.body.nose,
                        advanceTime_ + a.elapsed, piece.motion.speed, piece.forces,
                        piece.motion.force);
      }
      sPrev = sEnd;
      speed = piece.motion.speed;
      a.dirOut = piece.forces.slope;
      a.idxOut = j;
    }
  } while (!(target <= sEnd || j == lastTransitionIndex_ || failed_));
  a.shortOfTarget = target > sEnd;
  // A probe that the nose has passed where the transition ends, though the
  // centre of mass, which travels less, has not reached its value: the flat
  // begins beyond it, so its record is the one at the transition's end.
  if (probe && a.shortOfTarget && !failed_ && a.idxOut == lastTransitionIndex_ &&
      target <= laneRun_.StoredPoint(a.idxOut).frontContact + chassis_.body.nose) {
    a.shortOfTarget = false;
  }
  return a;
}

RunSimulation::Piece RunSimulation::StepSegment(std::size_t i, double s0, double s1, double vin,
                                                double prevSlope) {
  const TrajectoryPoint& before = laneRun_.StoredPoint(i - 1);
  const TrajectoryPoint& at = laneRun_.StoredPoint(i);
  const TrajectoryPoint& after = laneRun_.StoredPoint(i + 1);
  PieceEnd end;
  end.before = {before.cmHeight, before.cmX};
  end.at = {at.cmHeight, at.cmX};
  end.after = {after.cmHeight, after.cmX};
  // Over a corner the car pivots from the ramp onto the flat within a
  // wheelbase: the path bends too much within a piece for its direction at
  // the end to stand for the piece.
  end.alongChord = laneRun_.HasCorner();
  if (laneRun_.HasCorner() && i == lastTransitionIndex_ && i >= 2) {
    // The path turns onto the flat right after this point: the curve there
    // is the one the points before it lie on.
    const TrajectoryPoint& earlier = laneRun_.StoredPoint(i - 2);
    end.earlier = PathPoint{earlier.cmHeight, earlier.cmX};
  }
  end.inclination = at.inclination;
  // The angles as the trace found them where it placed the axles.
  const TracedAngles& angles = laneRun_.StoredAngles(i);
  end.loadTangent = angles.loadTangent;
  end.frontTrackSlope = angles.frontSlope;
  end.rearTrackSlope = angles.rearSlope;

  Piece piece;
  piece.forces = TransitionForces(chassis_, end, vin);
  leastNormal_ = std::min(leastNormal_, piece.forces.leastNormal);
  const double v = TurnSharply(vin, piece.forces.slope, prevSlope);
  const double F = piece.forces.force;
  const double decay = DragDecay(dragFactor_, effectiveMass_, s1 - s0);
  piece.motion = SolveSegment(dragFactor_, effectiveMass_, F, s0, s1, v, decay);
  AddTravelledEnergies(s0, s1, piece.forces, F, v, piece.motion, decay);
  return piece;
}

bool RunSimulation::RunFlat() {
  double t0 = results_[recordCount_].time;
  // Over a corner the rear wheels meet the flat with a jolt: the path turns
  // from the last piece's direction, and the turn takes its share. A curved
  // transition ends tangent to the flat; the car rolls on with its speed.
  double v = results_[recordCount_].speed;
  if (laneRun_.HasCorner()) v = TurnSharply(v, 0, lastDirection_);
  if (boundaryPending_) {
    ReleaseLastRecord();
  } else {
    boundaryPending_ = true;
  }
  const PieceForces forces = StraightForces(chassis_, 0);
  leastNormal_ = std::min(leastNormal_, forces.leastNormal);
  const double F = forces.force;
  const double nose = chassis_.body.nose;
  const double finish = track_.TrackLength();
  const TrajectoryPoint& from = laneRun_.StoredPoint(pointsPassed_ - 1);
  double s0 = from.cmDistance;
  double q0 = from.frontContact;
  const double e3 = q0 + nose;
  const std::size_t finishProbe = probes_.Count() + 1;
  if (keepTrace_) {
    flatStart_ = FlatStart{true, s0, e3, t0, v, works_};
  }

  for (std::size_t n = 1;; ++n) {
    const std::optional<Probe> probe = ProbeAt(n);
    if (probe && !(IsPosition(*probe) && e3 < probe->value && probe->value <= finish)) continue;
    const double q = (probe ? probe->value : finish) - nose;
    const double s1 = laneRun_.CmDistanceAtFront(q);
    const double decay = DragDecay(dragFactor_, effectiveMass_, s1 - s0);
    SegmentMotion m = SolveSegment(dragFactor_, effectiveMass_, F, s0, s1, v, decay);
    const double time = t0 + m.time;
    if (TakesForEver(time)) {
      failed_ = true;
      break;
    }
    AddTravelledEnergies(s0, s1, forces, F, v, m, decay);
    double position = q + nose;
    double reached = s1;
    if (m.speed == 0) {
      position = q0 + nose + m.coastingDistance;
      reached = s0 + m.coastingDistance;
      m.coastingDistance = 0;
      m.coastingTime = 0;
      failed_ = true;
    }
    RecordProbe(NewRecord(), position, reached, time, forces, m, probe ? n : finishProbe);
    t0 = time;
    s0 = s1;
    v = m.speed;
    q0 = q;
    if (!probe || failed_) break;
  }
  return !failed_;
}

void RunSimulation::KeepPassedPoint(double cmDistance, double position, double time, double speed,
                                    const PieceForces& f, double force) {
  passed_.push_back(PassedPoint{cmDistance, position, time, speed, f.slope, force, works_});
}

TraceRow RunSimulation::RowAt(double d, double position, double time, double speed, double slope,
                              double force, const EnergyWorks& works) const {
  const double w = chassis_.weight;
  TraceRow row;
  row.cmDistance = d;
  row.position = position;
  double potential = 0;
  if (const std::optional<TrajectoryPoint> p = laneRun_.PointAtCmDistance(d)) {
    row.cmX = p->cmX;
    row.cmHeight = p->cmHeight;
    potential = w * p->cmHeight - potentialRef_;
  }
  row.tilt = slope;
  row.time = time;
  row.speed = speed;
  row.acceleration = force * kGravity / w;
  row.energy =
      EnergyBalance{works, potential, speed * speed * w / 2 / kGravity, WheelEnergy(speed)};
  return row;
}

std::vector<TraceRow> RunSimulation::TraceRows() const {
  std::vector<TraceRow> rows;
  VisitTraceRows([&rows](const TraceRow& row) { rows.push_back(row); });
  return rows;
}

void RunSimulation::VisitTraceRows(const TraceRowSink& sink) const {
  if (!ready_ || !VisitRampRows(sink)) return;
  // The transition, point by point as the run passed them.
  for (const PassedPoint& p : passed_) {
    sink(RowAt(p.cmDistance, p.position, p.time, p.speed, p.slope, p.force, p.works));
  }
  if (flatStart_.reached) VisitFlatRows(sink);
}

bool RunSimulation::VisitRampRows(const TraceRowSink& sink) const {
  const double nose = chassis_.body.nose;
  const double k = dragFactor_, M = effectiveMass_;
  const double step = laneRun_.Step();
  const double theta = track_.GetRampRecord().rampAngle;
  const PieceForces ramp = StraightForces(chassis_, theta);
  sink(RowAt(0, 0, 0, 0, theta, ramp.force, EnergyWorks{}));
  if (ramp.force <= 0) return false;
  const double rampRun = laneRun_.StoredPoint(0).cmDistance;
  for (std::size_t i = 1;; ++i) {
    const double d = std::min(static_cast<double>(i) * step, rampRun);
    const double decay = DragDecay(k, M, d - 0);
    const SegmentMotion m = SolveSegment(k, M, ramp.force, 0, d, 0, decay);
    if (TakesForEver(m.time)) return false;
    const EnergyWorks works{.aero = AeroWork(k, M, ramp.force, d, 0, decay),
                            .axleFront = ramp.axleFrictionFront * d,
                            .axleRear = ramp.axleFrictionRear * d,
                            .treadFront = ramp.treadDragFront * d,
                            .treadRear = ramp.treadDragRear * d,
                            .rubFront = ramp.rubFront * d,
                            .rubRear = ramp.rubRear * d,
                            .corner = 0};
    const double position = d == rampRun ? laneRun_.StoredPoint(0).frontContact + nose : d;
    sink(RowAt(d, position, m.time, m.speed, theta, ramp.force, works));
    if (d >= rampRun) return true;
  }
}

std::optional<std::size_t> RunSimulation::FirstFlatRowSample(double finish) const {
  const double step = laneRun_.Step();
  const double start = flatStart_.cmDistance;
  // The samples before the flat's start are passed over from about where it
  // starts, one step short of it so that rounding passes over none too many.
  // A car out of all proportion (a height of the centre of mass of 1e63 in)
  // can put the flat's start beyond any sample index, or ask more rows of
  // the flat than any trace has samples: such a run would never end.
  const double before = std::floor(start / step) - 1;
  if (!(before < kExactSampleIndices) || !((finish - start) / step < kMostFlatRows)) {
    return std::nullopt;
  }
  const std::size_t first = laneRun_.FirstFlatSample();
  return before > static_cast<double>(first) ? static_cast<std::size_t>(before) : first;
}

void RunSimulation::VisitFlatRows(const TraceRowSink& sink) const {
  const double k = dragFactor_, M = effectiveMass_;
  const double step = laneRun_.Step();
  const PieceForces flat = StraightForces(chassis_, 0);
  const FlatStart& from = flatStart_;
  const double finish = laneRun_.StoredPoint(laneRun_.TransitionPoints() + 1).cmDistance;
  const std::optional<std::size_t> first = FirstFlatRowSample(finish);
  if (!first) return;
  for (std::size_t i = *first;; ++i) {
    double d = std::min(static_cast<double>(i) * step, finish);
    if (d <= from.cmDistance && d < finish) continue;
    const double ds1 = d - from.cmDistance;
    const double decay = DragDecay(k, M, ds1);
    SegmentMotion m = SolveSegment(k, M, flat.force, from.cmDistance, d, from.speed, decay);
    if (TakesForEver(from.time + m.time)) return;
    const bool stopped = m.speed == 0;
    if (stopped) d = from.cmDistance + m.coastingDistance;
    const double ds = d - from.cmDistance;
    // Where the car stopped inside the piece, its drag worked over less.
    const double aero = stopped ? AeroWork(k, M, flat.force, ds, from.speed)
                                : AeroWork(k, M, flat.force, ds, from.speed, decay);
    const EnergyWorks works{.aero = from.works.aero + aero,
                            .axleFront = from.works.axleFront + flat.axleFrictionFront * ds,
                            .axleRear = from.works.axleRear + flat.axleFrictionRear * ds,
                            .treadFront = from.works.treadFront + flat.treadDragFront * ds,
                            .treadRear = from.works.treadRear + flat.treadDragRear * ds,
                            .rubFront = from.works.rubFront + flat.rubFront * ds,
                            .rubRear = from.works.rubRear + flat.rubRear * ds,
                            .corner = from.works.corner};
    sink(RowAt(d, from.position + ds, from.time + m.time, m.speed, 0, stopped ? 0 : flat.force,
               works));
    if (stopped || d >= finish) return;
  }
}

double RunSimulation::TurnSharply(double vin, double slope, double prevSlope) {
  const double v = SpeedAfterKink(vin, slope, prevSlope);
  // What the jolt takes, of the car's speed and of its wheels' spin.
  works_.corner += effectiveMass_ * (vin * vin - v * v) / 2;
  return v;
}

void RunSimulation::StartEnergies(double s, const PieceForces& f, double force, double vin,
                                  double decay) {
  works_.axleFront = f.axleFrictionFront * s;
  works_.axleRear = f.axleFrictionRear * s;
  works_.treadFront = f.treadDragFront * s;
  works_.treadRear = f.treadDragRear * s;
  works_.rubFront = f.rubFront * s;
  works_.rubRear = f.rubRear * s;
  works_.aero = AeroWork(dragFactor_, effectiveMass_, force, s, vin, decay);
}

void RunSimulation::AddSegmentEnergies(double s0, double s1, const PieceForces& f, double force,
                                       double vin, double decay) {
  const double ds = s1 - s0;
  works_.axleFront += f.axleFrictionFront * ds;
  works_.axleRear += f.axleFrictionRear * ds;
  works_.treadFront += f.treadDragFront * ds;
  works_.treadRear += f.treadDragRear * ds;
  works_.rubFront += f.rubFront * ds;
  works_.rubRear += f.rubRear * ds;
  works_.aero += AeroWork(dragFactor_, effectiveMass_, force, ds, vin, decay);
}

void RunSimulation::AddTravelledEnergies(double s0, double s1, const PieceForces& f, double force,
                                         double vin, const SegmentMotion& m, double decay) {
  // A car that stopped inside the piece did no work beyond where it stopped.
  const bool stopped = m.speed == 0 && m.coastingDistance < kInfinity && s1 > s0;
  if (!stopped) {
    AddSegmentEnergies(s0, s1, f, force, vin, decay);
    return;
  }
  const double end = s0 + m.coastingDistance;
  AddSegmentEnergies(s0, end, f, force, vin, DragDecay(dragFactor_, effectiveMass_, end - s0));
}

ProbeResult& RunSimulation::NewRecord() {
  ++recordCount_;
  results_.resize(recordCount_ + 1);
  return results_[recordCount_];
}

void RunSimulation::ReleaseLastRecord() {
  if (recordCount_ == 0) return;
  --recordCount_;
  results_.resize(recordCount_ + 1);
}

void RunSimulation::RecordProbe(ProbeResult& r, double position, double cmDistance, double time,
                                const PieceForces& f, const SegmentMotion& m, std::size_t probe) {
  const double w = chassis_.weight;
  const double speed = m.speed;
  const std::optional<TrajectoryPoint> p = laneRun_.PointAtCmDistance(cmDistance);

  r.time = time;
  r.speed = speed;
  r.position = position;
  r.terminalVelocity = m.terminalVelocity;
  r.coastingTime = m.coastingTime;
  r.coastingDistance = m.coastingDistance;
  r.forces = f;
  r.forces.force = m.force;
  r.acceleration = m.force * kGravity / w;
  r.cmX = p ? p->cmX : 0;
  r.cmHeight = p ? p->cmHeight : 0;
  r.trigger = kPositionProbe;
  r.aeroDrag = dragFactor_ * (speed * speed);
  const double potential = p ? w * p->cmHeight - potentialRef_ : 0;
  r.energy = EnergyBalance{works_, potential, speed * speed * w / 2 / kGravity, WheelEnergy(speed)};
  r.probe = probe;
  MakePrintable(r);
}

double RunSimulation::WheelEnergy(double speed) const {
  const double rr = chassis_.rearWheel.radius;
  const double rf = chassis_.frontWheel.radius;
  return ((speed / rr) * (speed / rr) * rearRollingMoment_ +
          (speed / rf) * (speed / rf) * frontRollingMoment_) /
         2;
}

void RunSimulation::FillUp() {
  const std::size_t count = probes_.Count();
  // The probes the run has answered; the filled records answer the position
  // probes on the track that it has not, in list order, and then the
  // finish. Probes of the other kinds and beyond the finish never have
  // records, so they get none here either.
  std::vector<bool> answered(count + 2, false);
  for (std::size_t i = 1; i <= recordCount_; ++i) {
    if (results_[i].probe <= count + 1) answered[results_[i].probe] = true;
  }
  std::vector<std::size_t> open;
  const double finish = track_.TrackLength();
  for (std::size_t n = 1; n <= count; ++n) {
    const std::optional<Probe> probe = ProbeAt(n);
    if (probe && IsPosition(*probe) && probe->value <= finish && !answered[n]) open.push_back(n);
  }
  if (!answered[count + 1]) open.push_back(count + 1);

  // A filled record stands for a probe not reached: the car as it stood at
  // the start, with nothing spent yet, so that its energy line adds up.
  works_ = EnergyWorks{};
  for (const std::size_t label : open) {
    ProbeResult& r = NewRecord();
    if (ready_) {
      RecordProbe(r, 0, 0, 0, PieceForces{}, AtRest(0), label);
    } else {
      r.forces.radius = kInfinity;
      r.coastingTime = 0;
      r.coastingDistance = 0;
      r.probe = label;
    }
  }
}
