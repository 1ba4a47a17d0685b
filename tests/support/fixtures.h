#ifndef RACE_TESTS_SUPPORT_FIXTURES_H_
#define RACE_TESTS_SUPPORT_FIXTURES_H_

// What the tests of the models build again and again: cars, wheels and
// tracks read from a piece of a race file, tracks prepared, lanes with a car
// on them, probes, and the messages a preparation logged.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/message_log.h"
#include "car/car.h"
#include "car/wheel.h"
#include "lane/lane_run.h"
#include "sim/probe_list.h"
#include "tests/support/text_reader.h"
#include "track/catenary_track.h"
#include "track/track.h"

namespace fixtures {

// The default track: ramp height 39.9, straight ramp 72 with drop 14.2,
// length 360. On the catenary track the flat begins at 148.944; on the
// straight track the ramp runs on to the floor at 111.782.
inline constexpr const char* kDefaultTrack = "<track><ramp /></track>";
// The default car: 5 oz, nose 1.5, base 3.8, CMx 1.5, CMh 0.5, axle friction
// 0.3, AWANA wheels (radius 0.59) at both positions.
inline constexpr const char* kDefaultCar = "<car><wheel kit=\"AWANA\"></wheel></car>";
// The default car without axle friction, tread drag, wheel inertia or air
// drag: nothing takes its energy.
inline constexpr const char* kLosslessCar =
    "<car><body><shape aero=\"0\" /></body><axle friction=\"0\" />"
    "<wheel kit=\"AWANA\" moment=\"0\"><friction tread=\"0\" /></wheel></car>";

enum class TrackKind { kCatenary, kStraight };

inline const char* KindName(TrackKind kind) {
  return kind == TrackKind::kCatenary ? "catenary" : "straight";
}

inline std::unique_ptr<Track> NewTrack(TrackKind kind) {
  if (kind == TrackKind::kCatenary) return std::make_unique<CatenaryTrack>();
  return std::make_unique<Track>();
}

// Loads `track` from a "track" element.
inline bool LoadTrack(Track& track, const std::string& text) {
  TextReader reader(text);
  return track.Load(*reader);
}

// The messages of a log, newest first.
inline std::vector<std::string> MessagesOf(const MessageLog& log) {
  return {log.NewestFirst().begin(), log.NewestFirst().end()};
}

// A track of the kind read from `text` and prepared; a failure fails the test.
inline std::unique_ptr<Track> PreparedTrack(TrackKind kind,
                                            const std::string& text = kDefaultTrack) {
  std::unique_ptr<Track> track = NewTrack(kind);
  EXPECT_TRUE(LoadTrack(*track, text)) << text;
  MessageLog log;
  EXPECT_TRUE(track->Prepare(log)) << text << ": " << (log.Count() ? *log.Item(1) : "");
  return track;
}

// A car read from a "car" element; a car that does not load fails the test.
inline std::unique_ptr<Car> LoadedCar(const std::string& text) {
  TextReader reader(text);
  auto car = std::make_unique<Car>();
  EXPECT_TRUE(car->Load(*reader)) << text;
  return car;
}

// A wheel read from a "wheel" element; a wheel that does not load fails the
// test.
inline Wheel LoadedWheel(const std::string& text) {
  TextReader reader(text);
  Wheel wheel;
  EXPECT_TRUE(wheel.Load(*reader)) << text;
  return wheel;
}

// Probes at a nose position (in) and at a time (s).
inline Probe At(double position) { return {position, kPositionProbe}; }
inline Probe AtTime(double time) { return {time, kTimeProbe}; }

// A lane on `track` with the car read from `carText` and the given step.
inline std::unique_ptr<LaneRun> LaneWithCar(const Track* track, const std::string& carText,
                                            double step) {
  auto lane = std::make_unique<LaneRun>(track);
  TextReader reader(carText);
  EXPECT_TRUE(lane->LoadCar(*reader)) << carText;
  lane->SetStep(step);
  return lane;
}

// The lines of a text, without their line feeds.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace fixtures

#endif  // RACE_TESTS_SUPPORT_FIXTURES_H_
