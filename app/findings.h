#ifndef RACE_APP_FINDINGS_H_
#define RACE_APP_FINDINGS_H_

#include <optional>
#include <string>
#include <vector>

#include "app/race.h"
#include "racefile/file_warning.h"

class Car;
class LaneRun;
class WorkerPool;

// What the program says about a race beyond its report: the warnings about
// a race file that loaded (what it reads otherwise than its writer most
// likely meant), and the reasons why the track or a car cannot race.

// Every warning about a loaded race in file order: those of the reader
// (the tags' attributes, added by the loaders too), those of the probes and
// those of the cars. Call after Race::PrepareTrack, which the probes' need.
// The cars are looked at on the pool's threads, when there is a pool.
std::vector<FileWarning> RaceWarnings(const Race& race, const std::vector<FileWarning>& reader,
                                      WorkerPool* pool = nullptr);

// A warning a race file with a car would get about it: a few words that
// name it, and the sentence the race file's warning says.
struct CarWarning {
  std::string brief;  // "centre of mass behind the rear axle"
  std::string message;
};

// The warnings about the car itself, by the same checks as a race file's
// cars get, in the order of its doubts.
std::vector<CarWarning> CarWarnings(const Car& car);

// Why the track or a car cannot race: a phrase such as 'lane 2 "Brick
// House" cannot be set on the track: its weight is 0 oz', and the place in
// the race file it is about, when one element is to blame.
struct RaceReason {
  std::optional<FilePlace> place;
  std::string text;
};

// Why the track or a car cannot race, after Race::Run or Race::Check: the
// track's reason first, then the lanes' from lane 1 upward. Empty when
// every lane was set on the track and traced.
std::vector<RaceReason> RaceReasons(const Race& race);

// Why the car of a lane of this race's track, set on it and traced, cannot
// race: "cannot be set on the track: its weight is 0 oz" or "cannot be
// traced: ..."; none when it was set on the track and traced.
std::optional<std::string> LaneReason(const Race& race, const LaneRun& run);

// The line of a warning on standard error, without its line feed:
// 'race: heat.xml:14:23: warning: ...'. `fileName` as messages show it.
std::string WarningLine(const std::string& fileName, const FileWarning& warning);
// The line of a reason or another finding about the whole file:
// 'race: heat.xml: ...'.
std::string FileLine(const std::string& fileName, const std::string& text);
// The line of a reason: 'race: heat.xml: ...', or with the place it is
// about, 'race: heat.xml:2:3: ...'.
std::string ReasonLine(const std::string& fileName, const RaceReason& reason);

#endif  // RACE_APP_FINDINGS_H_
