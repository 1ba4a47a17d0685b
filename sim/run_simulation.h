#ifndef RACE_SIM_RUN_SIMULATION_H_
#define RACE_SIM_RUN_SIMULATION_H_

#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

#include "base/units.h"
#include "lane/lane_run.h"
#include "sim/energy_balance.h"
#include "sim/forces.h"
#include "sim/probe_list.h"
#include "sim/probe_result.h"
#include "sim/segment.h"
#include "sim/trace_row.h"
#include "track/track.h"

// One car's run down its lane, from rest to the finish, piece by piece in
// closed form: the straight ramp as one piece, the transition point by point
// of the traced path, and the flat from probe to probe. `results` receives
// the records at indexes 1..recordCount (index 0 is used only for a car that
// cannot start). The lane must have been set on the track and traced; a lane
// without a traced path gets a broken-off run with empty records.
class RunSimulation {
 public:
  RunSimulation(const Track& track, const LaneRun& laneRun, std::vector<ProbeResult>& results,
                const ProbeList& probes);
  // The same for `car` in place of the lane's car, on the lane's path: for a
  // car that stands and rolls where the lane's car does (the same body and
  // wheel radii), whose path would be traced the same.
  RunSimulation(const Track& track, const LaneRun& laneRun, const Car* car,
                std::vector<ProbeResult>& results, const ProbeList& probes);
  // Runs the three phases; returns recordCount. A broken-off run gets an
  // empty record for every position probe on the track that it did not
  // reach and for the finish. Called once.
  std::size_t Run();
  // True when the run broke off: the car could not start or stopped short.
  bool Failed() const { return failed_; }
  // After Run: the least normal force of an axle over the pieces run (oz),
  // negative where a wheel pair would have had to pull on the track and
  // lifted off instead.
  double LeastNormal() const { return leastNormal_; }
  // The most records a run over `probes` writes, index 0 included: one at
  // each position probe, a boundary record and the finish.
  static std::size_t MostRecords(const ProbeList& probes);

  // Asks Run to keep what the whole run's rows need. Call before Run.
  void KeepTrace() { keepTrace_ = true; }
  // After Run with KeepTrace: the car's whole run, one row at the start, at
  // every traced sample on the ramp, the transition and the flat, and at the
  // finish or where it stopped. The lane's path must still be there. A car
  // out of all proportion, whose run on the flat lies beyond any sample a
  // trace can have, is given up to the flat.
  std::vector<TraceRow> TraceRows() const;
  // The same rows handed to `sink` one by one as they are made, none kept.
  void VisitTraceRows(const TraceRowSink& sink) const;
  // What KeepTrace makes a run hold for each transition point it passes
  // (bytes), until the run goes.
  static constexpr std::size_t TraceBytesPerPoint() { return sizeof(PassedPoint); }

  // The constants derived from the car.
  double Mass() const { return mass_; }                    // weight / g
  double AxleLoad() const { return chassis_.axleLoad; }    // oz through the axles
  double DragFactor() const { return dragFactor_; }        // oz*s^2/in^2, never 0
  double EffectiveMass() const { return effectiveMass_; }  // mass + rolling inertia
  double DragLength() const { return dragLength_; }        // in, effectiveMass / dragFactor
  double PotentialRef() const { return potentialRef_; }    // oz*in, W * CM height on the flat

 private:
  // The state of the car where the straight ramp ends, from which the
  // transition goes on.
  struct RampEnd {
    double time = 0;
    double speed = 0;
    double cmDistance = 0;
    double decay = 1;  // DragDecay of the ramp's piece from rest to there
  };
  // What an advance over the stored transition points reaches.
  struct Advance {
    std::size_t idxOut = 0;
    double dirOut = 0;
    double elapsed = 0;
    PieceForces forces;  // of the last piece stepped
    SegmentMotion motion;
    bool shortOfTarget = false;
    // The car stopped inside a piece: where its centre of mass came to rest.
    std::optional<double> stoppedAt;
    // The next piece would take longer than any race: the car never gets
    // there.
    bool unreachable = false;
  };
  struct Piece {
    PieceForces forces;
    SegmentMotion motion;
  };
  // The run's state where a piece of the transition ended, for the trace.
  struct PassedPoint {
    double cmDistance = 0;
    double position = 0;  // the nose's
    double time = 0;
    double speed = 0;
    double slope = 0;
    double force = 0;  // oz along the path
    EnergyWorks works;
  };
  // The state where the flat begins, for the trace.
  struct FlatStart {
    bool reached = false;
    double cmDistance = 0;
    double position = 0;
    double time = 0;
    double speed = 0;
    EnergyWorks works;
  };
  void KeepPassedPoint(double cmDistance, double position, double time, double speed,
                       const PieceForces& f, double force);
  // A row of the trace at the car's place `d` along its path, with the time,
  // speed and works there.
  TraceRow RowAt(double d, double position, double time, double speed, double slope, double force,
                 const EnergyWorks& works) const;
  // The rows of the trace on the straight ramp, from the start to where it
  // ends; false when the car does not get there.
  bool VisitRampRows(const TraceRowSink& sink) const;
  // The rows on the flat: one force all the way, read at every sample from
  // where it begins, and at the finish or where the car stopped.
  void VisitFlatRows(const TraceRowSink& sink) const;
  // The first sample the rows on the flat read, finish being the CM distance
  // of the finish; none for a run that could not come to an end there.
  std::optional<std::size_t> FirstFlatRowSample(double finish) const;

  bool RunRamp();
  bool RunTransition();
  bool RunFlat();
  // Records, at the transition's last point, the probes from `first` on in
  // the list that lie between where the centre of mass and the nose are
  // there; stops at the first probe beyond.
  void RecordProbesAtTransitionEnd(std::size_t first, double rampEnd);
  // Steps from stored point idx (speed v, direction dir) point by point until
  // the CM reaches the probe's value (1024 without a probe), the last
  // transition point, or the car stops.
  Advance AdvanceToProbe(const std::optional<Probe>& probe, std::size_t idx, double v, double dir);
  // The piece from stored point i - 1 (CM distance s0, speed vin, direction
  // prevSlope) to stored point i (CM distance s1).
  Piece StepSegment(std::size_t i, double s0, double s1, double vin, double prevSlope);

  // The speed after a turn of the path from prevSlope to slope, booking
  // what a sharp turn takes.
  double TurnSharply(double vin, double slope, double prevSlope);
  // Sets the five works for a first piece from CM distance 0 to s; `decay`
  // is the piece's DragDecay.
  void StartEnergies(double s, const PieceForces& f, double force, double vin, double decay);
  // Adds one piece's works; `force` is the piece's force before it was solved.
  void AddSegmentEnergies(double s0, double s1, const PieceForces& f, double force, double vin,
                          double decay);
  // The same for a piece over which the car moved as `m` says: up to where
  // it stopped, when it stopped inside the piece. `decay` is the DragDecay
  // of the whole piece, from s0 to s1.
  void AddTravelledEnergies(double s0, double s1, const PieceForces& f, double force, double vin,
                            const SegmentMotion& m, double decay);

  // Appends a record (recordCount + 1) and returns it.
  ProbeResult& NewRecord();
  void ReleaseLastRecord();
  // Fills `record` from the inputs and the car's place where its centre of
  // mass has travelled `cmDistance` (in); `position` is its nose's.
  void RecordProbe(ProbeResult& record, double position, double cmDistance, double time,
                   const PieceForces& f, const SegmentMotion& m, std::size_t probe);
  // Rotational energy (oz*in) of the rolling wheels at `speed` (in/s).
  double WheelEnergy(double speed) const;
  // After a break-off: the records of the probes not reached.
  void FillUp();
  std::optional<Probe> ProbeAt(std::size_t n) const;
  // The nose position (in) at which the straight ramp ends for this car.
  double RampEndPosition() const;

  const Track& track_;
  const LaneRun& laneRun_;
  std::vector<ProbeResult>& results_;
  const ProbeList& probes_;
  bool ready_ = false;  // the lane has a car and a traced path
  std::size_t recordCount_ = 0;
  std::size_t pointsPassed_ = 0;
  Chassis chassis_;
  double frontRollingMoment_ = 0;
  double rearRollingMoment_ = 0;
  double effectiveMass_ = 0;
  double dragFactor_ = 0;
  double dragLength_ = 0;
  double mass_ = 0;
  double potentialRef_ = 0;
  bool boundaryPending_ = false;
  EnergyWorks works_;  // done so far
  bool keepTrace_ = false;
  double advanceTime_ = 0;  // s, when the advance under way began
  std::vector<PassedPoint> passed_;
  FlatStart flatStart_;
  double lastDirection_ = 0;  // rad, of the last transition piece
  std::size_t lastTransitionIndex_ = 0;
  bool failed_ = false;
  double leastNormal_ = std::numeric_limits<double>::infinity();  // oz
  RampEnd rampEnd_;
};

#endif  // RACE_SIM_RUN_SIMULATION_H_
