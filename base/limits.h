#ifndef RACE_BASE_LIMITS_H_
#define RACE_BASE_LIMITS_H_

#include <cstddef>

// The bounds of the work and memory one race may take. No real race comes
// near them (a real race has tens of cars, tens of probes and steps down to
// 0.01 in); they are there so that a small race file cannot make the program
// run for hours or fill the memory. A race beyond one of them is refused
// before it runs, with a line that names the number and the limit.

// Samples of the path of one lane: the track's length over the step.
inline constexpr std::size_t kMaxLaneSamples = 1000000;

// Lanes of one race: its cars, or the variants of a study.
inline constexpr std::size_t kMaxLanes = 100000;

// Records of one race: its lanes times the records each lane may write.
inline constexpr std::size_t kMaxRaceRecords = 10000000;

// Rows of the whole-run CSV of a race (--trace): its lanes times the samples
// of a lane's path, about 300 bytes a row (some 120 MB in all).
inline constexpr std::size_t kMaxTraceRows = 400000;

// Characters of the race file the reader holds between two tags it has
// taken: a tag's text, or text outside the tags. Comments, which the reader
// never reads again, may be of any length.
inline constexpr std::size_t kMaxHeldText = 64 * 1024 * 1024;

#endif  // RACE_BASE_LIMITS_H_
