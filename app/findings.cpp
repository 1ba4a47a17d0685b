#include "app/findings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "base/limits.h"
#include "base/text.h"
#include "base/worker_pool.h"
#include "lane/lane_run.h"
#include "racefile/grammar.h"
#include "sim/probe_list.h"

namespace {

// A length as the race file gave it ("4.9 in").
std::string Inches(double value) { return ReadableStr(value) + " in"; }

// A length the program worked out, to a hundredth of an inch ("148.94 in").
std::string WorkedOutInches(double value) {
  constexpr double kHundredth = 0.005;
  if (std::fabs(value) < kHundredth || !std::isfinite(value)) return Inches(value);
  std::string text = FixedStr(value, 0, 2);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text + " in";
}

// Where the cars of a race meet the probes: the ramp ends, for the walk over
// the probes of a run, at the foot of the straight ramp plus the car's nose;
// the curve into the flat, where probes are taken in file order, ends once
// the rear wheels are on the flat.
struct ProbeZones {
  double rampForEveryCar = 0;  // a probe up to here lies on the ramp for every car
  double rampForNoCar = 0;     // one beyond here is past the ramp for every car
  double curveForSomeCar = 0;  // one beyond here is on the flat for every car
};

std::optional<ProbeZones> ZonesOf(const Race& race) {
  const Track* track = race.GetTrack();
  if (track == nullptr || !race.TrackReady() || race.Lanes().Count() == 0) return std::nullopt;
  const double rampEnd = track->GetRampRecord().rampLength;
  const double flatStart = track->TrackLength() - track->FlatLength();
  ProbeZones zones{std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity()};
  for (std::size_t n = 1; n <= race.Lanes().Count(); ++n) {
    const Car* car = race.Lanes().NodeAt(n)->run->GetCar();
    if (car == nullptr) continue;
    const BodyProfile body = car->GetBodyProfile();
    zones.rampForEveryCar = std::min(zones.rampForEveryCar, rampEnd + body.nose);
    zones.rampForNoCar = std::max(zones.rampForNoCar, rampEnd + body.nose);
    zones.curveForSomeCar = std::max(zones.curveForSomeCar, flatStart + 2 * std::fabs(body.base) +
                                                                std::fabs(body.nose) + race.Step());
  }
  return zones;
}

// What a position probe's value is, in a message: "probe at 120 in".
std::string ProbeAt(double value) { return "probe at " + Inches(value); }

// The probes of the file that record nothing, or not where they stand.
// Which ones a run answers follows from how it walks the probes: those on
// the straight ramp first, in file order, up to the first probe that is not
// one of them; then the others in file order along the curve into the flat,
// where a probe behind the car is taken where the car comes next; on the
// flat in any order.
void AddProbeWarnings(const Race& race, std::vector<FileWarning>& out) {
  const ProbeList& probes = race.Report().Probes();
  const std::vector<ProbeSource>& sources = race.Report().ProbeSources();
  const Track* track = race.GetTrack();
  const std::optional<ProbeZones> zones = ZonesOf(race);
  const double finish = track != nullptr ? track->TrackLength() : 0;
  std::optional<std::string> rampWalkEnd;  // what ended the walk over the ramp's probes
  std::optional<double> farthest;          // the farthest position probe so far
  for (std::size_t n = 1; n <= std::min(probes.Count(), sources.size()); ++n) {
    const Probe probe = *probes.Item(n);
    const ProbeSource& source = sources[n - 1];
    if (probe.kind != kPositionProbe) {
      const std::string trigger(grammar::kTriggers[static_cast<std::size_t>(probe.kind)]);
      out.push_back({source.trigger, "a \"" + trigger + "\" probe records nothing (only \"" +
                                         std::string(grammar::kProbeTrigger.text) +
                                         "\" probes do), so it gives no block in the report"});
      if (!rampWalkEnd) rampWalkEnd = "a \"" + trigger + "\" probe";
      continue;
    }
    const double v = probe.value;
    if (track != nullptr && v > finish) {
      out.push_back({source.value, ProbeAt(v) + " lies beyond the finish line at " +
                                       Inches(finish) + "; it records nothing"});
    } else if (zones && v <= zones->rampForEveryCar && rampWalkEnd) {
      out.push_back({source.value, ProbeAt(v) + " on the ramp comes after " + *rampWalkEnd +
                                       "; the ramp's probes count only up to the first probe "
                                       "that is not on the ramp, so it records nothing"});
    } else if (zones && v > zones->rampForNoCar && v <= zones->curveForSomeCar && farthest &&
               *farthest > v) {
      out.push_back({source.value, ProbeAt(v) + " comes after the " + ProbeAt(*farthest) +
                                       ", farther along the track; between the ramp and the "
                                       "flat probes are taken in file order, so it records a "
                                       "later place or nothing"});
    } else if (v < 0) {
      out.push_back({source.value, ProbeAt(v) + " lies behind the start line; it records the "
                                                "cars at rest on the start line"});
    }
    if (!farthest || v > *farthest) farthest = v;
    if (zones && v > zones->rampForNoCar && !rampWalkEnd) {
      rampWalkEnd = "the " + ProbeAt(v) + ", past the ramp";
    }
  }
}

std::string DoubtText(const Car& car, CarDoubtKind kind) {
  const BodyProfile body = car.GetBodyProfile();
  switch (kind) {
    case CarDoubtKind::kWheelWithoutMoment:
      return "the wheel has no moment of inertia: no kit, \"moment\" or \"cylinder\" gives it "
             "one; it is raced with none, which makes the car look faster than it is";
    case CarDoubtKind::kWheelCylindersWithoutWeight:
      return "the wheel's cylinders give it no moment of inertia, for it has no \"weight\"; it "
             "is raced with none, which makes the car look faster than it is";
    case CarDoubtKind::kMassAheadOfFrontAxle:
      return "the centre of mass lies ahead of the front axle: \"CMx\" is " + Inches(body.CMx) +
             " and the wheelbase \"base\" " + Inches(body.base) + "; the car is raced as written";
    case CarDoubtKind::kMassBehindRearAxle:
      return "the centre of mass lies behind the rear axle: \"CMx\" is " + Inches(body.CMx) +
             "; the car is raced as written";
  }
  return {};
}

std::string DoubtBrief(CarDoubtKind kind) {
  switch (kind) {
    case CarDoubtKind::kWheelWithoutMoment:
      return "wheel without a moment of inertia";
    case CarDoubtKind::kWheelCylindersWithoutWeight:
      return "wheel cylinders without a weight";
    case CarDoubtKind::kMassAheadOfFrontAxle:
      return "centre of mass ahead of the front axle";
    case CarDoubtKind::kMassBehindRearAxle:
      return "centre of mass behind the rear axle";
  }
  return {};
}

// The doubts of the cars of lanes first..last.
void AddCarWarnings(const Race& race, std::size_t first, std::size_t last,
                    std::vector<FileWarning>& out) {
  for (std::size_t n = first; n <= last; ++n) {
    const Car* car = race.Lanes().NodeAt(n)->run->GetCar();
    if (car == nullptr) continue;
    for (const CarDoubt& doubt : car->Doubts()) {
      out.push_back({doubt.place, DoubtText(*car, doubt.kind)});
    }
  }
}

// The cars' doubts in lane order, looked for in pieces of many lanes on the
// pool's threads: each car lies apart in memory, and several threads wait
// for them side by side.
void AddCarWarnings(const Race& race, std::vector<FileWarning>& out, WorkerPool* pool) {
  constexpr std::size_t kLanesPerPiece = 512;
  const std::size_t lanes = race.Lanes().Count();
  const std::size_t pieces = PiecesOf(lanes, kLanesPerPiece);
  if (!SideBySide(pool, pieces)) {
    AddCarWarnings(race, 1, lanes, out);
    return;
  }
  std::vector<std::vector<FileWarning>> found(pieces);
  pool->Run(pieces, [&](std::size_t k) {
    AddCarWarnings(race, k * kLanesPerPiece + 1, std::min(lanes, (k + 1) * kLanesPerPiece),
                   found[k]);
  });
  for (std::vector<FileWarning>& piece : found) {
    for (FileWarning& warning : piece) out.push_back(std::move(warning));
  }
}

// The track as the race file gives it, for a reason.
std::string TrackGeometry(const Track& track) {
  const RampRecord ramp = track.GetRampRecord();
  return "a track of " + Inches(track.TrackLength()) + " whose ramp starts " +
         Inches(ramp.rampHeight) + " high, runs " + Inches(ramp.rampLength) + " and ends " +
         Inches(ramp.drop) + " high";
}

// What the track's preparation said against it.
std::string TrackProblems(const Race& race) {
  std::string text;
  for (std::size_t i = 0; i < race.TrackProblems().size(); ++i) {
    if (i > 0) text += "; ";
    text += race.TrackProblems()[i];
  }
  return text;
}

// A race file without a "track" element, or whose track has no "ramp"
// element, has a ramp 0 in high and long: the defaults of a ramp hold only
// inside a "ramp" element. Said at the element that lacks its child, with
// what the child would have made.
std::optional<RaceReason> MissingTrackPartReason(const Race& race) {
  const Track& track = *race.GetTrack();
  if (track.HasRampElement()) return std::nullopt;
  using namespace grammar;
  const std::string ramp = "starts " + Inches(kRampHeight.number) + " high, runs " +
                           Inches(kRampLength.number) + " and ends " + Inches(kRampDrop.number) +
                           " high";
  const std::string cannot = "the track cannot be raced on: ";
  const std::string problems = " (" + TrackProblems(race) + "); ";
  if (!track.ElementPlace()) {
    return RaceReason{race.ElementPlace(),
                      cannot + "the race has no \"track\" element" + problems +
                          "<track><ramp /></track> in the race makes a track of " +
                          Inches(kTrackLength.number) + " whose ramp " + ramp};
  }
  return RaceReason{track.ElementPlace(), cannot + "the track has no \"ramp\" element" + problems +
                                              "<ramp /> in the track makes a ramp that " + ramp};
}

RaceReason TrackReason(const Race& race) {
  if (std::optional<RaceReason> missing = MissingTrackPartReason(race)) return *missing;
  return {std::nullopt, "the track cannot be raced on: " + TrackProblems(race) + " (" +
                            TrackGeometry(*race.GetTrack()) + ")"};
}

// Why a lane could not be set on the track, by the checks of SetOnTrack.
std::string SetOnTrackReason(const Race& race, const LaneRun& run) {
  const double step = race.Step();
  if (!(step > 0) || !std::isfinite(step)) {
    return "the race's \"step\" of " + Inches(step) + " is not a positive length";
  }
  if (run.GetCar() != nullptr) {
    if (std::optional<std::string> why = run.GetCar()->WhyNotRaceable()) return *why;
  }
  return "the track has no point at its start line";
}

// Why a lane's path could not be traced, with the track's geometry.
std::string TraceReason(const Race& race, const LaneRun& run) {
  const Track& track = *race.GetTrack();
  const std::string step = "the race's step of " + Inches(race.Step());
  const double length = track.TrackLength();
  const double flatStart = length - track.FlatLength();
  switch (run.LastTraceError()) {
    case TraceError::kNone:
    case TraceError::kNotPlaced:
      return "it was not set on the track";
    case TraceError::kTooManyPoints:
      return "its path needs more than " + IntToStr(static_cast<long long>(kMaxTrajectoryPoints)) +
             " samples at " + step;
    case TraceError::kOffTrack: {
      if (track.FlatLength() < 0) {
        return "the track of " + Inches(length) + " ends before its flat, which would begin at " +
               WorkedOutInches(flatStart) + ", so no car reaches the flat";
      }
      // The path past the ramp is traced a step at a time from its foot.
      const double pastFoot = length - track.GetRampRecord().rampLength;
      if (race.Step() > pastFoot) {
        return step + " is longer than the track past the foot of its ramp, " +
               WorkedOutInches(pastFoot);
      }
      return "the track of " + Inches(length) +
             " is too short for the car: its nose passes the finish before its rear wheels "
             "reach the flat, which begins at " +
             WorkedOutInches(flatStart);
    }
    case TraceError::kNotSettled:
      return "its rear wheels find no place on the curve into the flat within " +
             IntToStr(kMaxRearContactRounds) + " rounds at " + step;
    case TraceError::kBadGeometry:
      return "its path along the track does not come out as finite, positive lengths at " + step;
  }
  return {};
}

std::string LaneName(std::size_t lane, const LaneRun& run) {
  std::string name = "lane " + IntToStr(static_cast<long long>(lane));
  if (run.GetCar() != nullptr) name += " \"" + Printable(run.GetCar()->Name()) + "\"";
  return name;
}

}  // namespace

std::vector<FileWarning> RaceWarnings(const Race& race, const std::vector<FileWarning>& reader,
                                      WorkerPool* pool) {
  std::vector<FileWarning> warnings = reader;
  AddProbeWarnings(race, warnings);
  AddCarWarnings(race, warnings, pool);
  std::stable_sort(
      warnings.begin(), warnings.end(),
      [](const FileWarning& a, const FileWarning& b) { return a.place.offset < b.place.offset; });
  return warnings;
}

std::vector<CarWarning> CarWarnings(const Car& car) {
  std::vector<CarWarning> warnings;
  for (const CarDoubt& doubt : car.Doubts()) {
    warnings.push_back({DoubtBrief(doubt.kind), DoubtText(car, doubt.kind)});
  }
  return warnings;
}

std::vector<RaceReason> RaceReasons(const Race& race) {
  std::vector<RaceReason> reasons;
  if (race.GetTrack() == nullptr) return reasons;
  if (!race.TrackReady()) {
    reasons.push_back(TrackReason(race));
    return reasons;
  }
  for (std::size_t n = 1; n <= race.Lanes().Count(); ++n) {
    const LaneRun& run = *race.Lanes().NodeAt(n)->run;
    if (const std::optional<std::string> reason = LaneReason(race, run)) {
      reasons.push_back({std::nullopt, LaneName(n, run) + " " + *reason});
    }
  }
  return reasons;
}

std::optional<std::string> LaneReason(const Race& race, const LaneRun& run) {
  if (!run.Placed()) return "cannot be set on the track: " + SetOnTrackReason(race, run);
  if (run.LastTraceError() != TraceError::kNone) {
    return "cannot be traced: " + TraceReason(race, run);
  }
  return std::nullopt;
}

std::string WarningLine(const std::string& fileName, const FileWarning& warning) {
  return "race: " + fileName + ":" + IntToStr(static_cast<long long>(warning.place.line)) + ":" +
         IntToStr(static_cast<long long>(warning.place.column)) + ": warning: " + warning.message;
}

std::string FileLine(const std::string& fileName, const std::string& text) {
  return "race: " + fileName + ": " + text;
}

std::string ReasonLine(const std::string& fileName, const RaceReason& reason) {
  if (!reason.place) return FileLine(fileName, reason.text);
  return "race: " + fileName + ":" + IntToStr(static_cast<long long>(reason.place->line)) + ":" +
         IntToStr(static_cast<long long>(reason.place->column)) + ": " + reason.text;
}
