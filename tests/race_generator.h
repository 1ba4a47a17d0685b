#ifndef RACE_TESTS_RACE_GENERATOR_H_
#define RACE_TESTS_RACE_GENERATOR_H_

#include <cstddef>
#include <cstdint>
#include <string>

// What kind of race files a RaceGenerator writes.
struct RaceGeneratorOptions {
  // Cars per race: from 0 to this many.
  int maxCars = 4;
  // "probe" elements per report: from 0 to this many.
  int maxProbes = 6;
  // Share (0 to 1) of the races that go beyond what a real car or track can
  // have, and within those the share of the drawn values that do: zero,
  // negative, huge or tiny values, ramps steeper than their own length
  // allows, drops above the start, wheels without radius, tracks without
  // a ramp, cars without wheels. The other races stay physical.
  double beyondRaces = 0.4;
  double beyondShare = 0.08;
  // Whether a report may name a "file" (heat1.txt, ...). Off for a caller
  // that runs the real program and wants nothing written to the disk.
  bool reportFiles = true;
  // Characters of comment text written before every car (0: none), for
  // large race files.
  std::size_t commentChars = 0;
};

// Writes random but well-formed race files: every element is closed, every
// attribute is a number or a keyword of the race file, and the names hold
// plain words only (never "nan" or "inf"). Dimensions are drawn from wide
// but physical ranges (tracks of both kinds, ramps, steps from 0.05 to 6 in,
// cars with kit, dimensioned or cylinder-built wheels, probes before, on and
// beyond the track), and a share of them from beyond those ranges.
//
// The numbers come from std::mt19937_64 through this generator's own
// mapping, so a seed gives the same files with every standard library.
class RaceGenerator {
 public:
  explicit RaceGenerator(std::uint64_t seed, RaceGeneratorOptions options = {});

  // The complete text of race number `index` of this generator's series.
  // The same seed, options and index always give the same text, whatever
  // was generated before.
  std::string Race(std::uint64_t index) const;
  // True when race `index` keeps within physical ranges: its track has a
  // falling ramp, a transition where its kind needs one and room for the
  // cars on the flat, and every car can stand on it (positive, finite
  // dimensions, a wheel with a size on both axles), so each lane can be
  // set on the track and traced.
  bool Physical(std::uint64_t index) const;

  std::uint64_t Seed() const { return seed_; }
  const RaceGeneratorOptions& Options() const { return options_; }

 private:
  std::uint64_t seed_;
  RaceGeneratorOptions options_;
};

#endif  // RACE_TESTS_RACE_GENERATOR_H_
