#ifndef RACE_APP_STUDY_H_
#define RACE_APP_STUDY_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/race.h"
#include "app/study_axis.h"
#include "car/car.h"
#include "report/study_table.h"

class WorkerPool;

// The cars of the race a study is about: the one named, or every car.
// Lane numbers from 1; none, with the reason in `error`, when no car has
// the name.
std::optional<std::vector<std::size_t>> StudyLanes(const Race& race,
                                                   const std::optional<std::string>& car,
                                                   std::string& error);

// The number of lanes a study races: for every car, itself and each of its
// variants, counted against the race's limits.
std::size_t StudyLaneCount(std::size_t cars, const std::vector<StudyAxis>& axes);

// The number of lanes the sensitivity of that many cars races: each car,
// and each change made both ways.
// With `rub`, the cars are weighed for lessening their rub too.
std::size_t SensitivityLaneCount(std::size_t cars, bool rub = false);

// True when a car of the race has a rub: its sensitivity then weighs
// lessening it, for every car, as its energy line shows the rub's share.
bool RaceHasRub(const Race& race);

// Studies race their variants side by side on the pool's threads, when
// there is a pool; the tables are the same.

// Races every variant of the cars at these lanes on the race's prepared
// track: for each car, the car as the file has it, then its variants in the
// order of the grid (the last axis turning fastest). `progress` is told of
// each lane as it runs.
StudyTable RunStudy(const Race& race, const std::vector<std::size_t>& lanes,
                    const std::vector<StudyAxis>& axes, const LaneProgress& progress = {},
                    WorkerPool* pool = nullptr);

// The variants of a study as cars, named after their values, for a race
// file that races them the same.
std::vector<Car> StudyCars(const Race& race, const std::vector<std::size_t>& lanes,
                           const std::vector<StudyAxis>& axes);

// What each of the changes a builder can make is worth to the cars at these
// lanes, by central differences (one-sided where the other side is not a car
// that can race), ranked by what it gains.
SensitivityTable RunSensitivity(const Race& race, const std::vector<std::size_t>& lanes,
                                const LaneProgress& progress = {}, WorkerPool* pool = nullptr);

#endif  // RACE_APP_STUDY_H_
