/*
 * Checks how a race is loaded from its text, refused for its size, run and reported. The tests
 * build the race file as a string, load it through one helper, and then look at the lanes, track,
 * probes and log that the Race holds. Loading only tells whether the text could be read: a step of
 * zero or an uphill ramp still loads, and shows up as messages once the race is run. Tests that go
 * on to use the race therefore assert the load first, and the sample limit is asked for between
 * loading and running.
 */
#include "app/race.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/limits.h"
#include "base/text.h"
#include "lane/lane_run.h"
#include "racefile/element_reader.h"
#include "tests/support/fixtures.h"
#include "track/catenary_track.h"

namespace {

struct LoadedRace {
  std::ostringstream console;
  Race race;
  bool loaded = false;
};

// The stream and the reader end with this call, so the tests use the Race after its input is gone.
// A failed load is returned in `loaded` rather than asserted here, because some tests expect it.
std::unique_ptr<LoadedRace> LoadRace(const std::string& text) {
  auto r = std::make_unique<LoadedRace>();
  std::istringstream in(text);
  ElementReader reader(in);
  r->loaded = r->race.Load(reader);
  return r;
}

std::vector<std::string> LoggedMessages(const LoadedRace& r) {
  return fixtures::MessagesOf(r.race.Log());
}

constexpr const char* kCar = "<car name=\"%\"><wheel kit=\"AWANA\"></wheel></car>";

// Puts the name in place of the '%', which the second substr skips by starting at slot + 1. The
// name goes in unescaped, so it must be text that can stand inside a quoted attribute.
std::string CarElement(const std::string& name) {
  std::string car = kCar;
  std::size_t slot = car.find('%');
  return car.substr(0, slot).append(name).append(car.substr(slot + 1));
}

}  // namespace

TEST(RaceLoad, CarsTrackAndReportInAnyOrderAndNumber) {
  auto r = LoadRace("<race step=\"0.5\">" + CarElement("A") +
                    "<report title=\"T\"><probe value=\"10\" /></report>" + CarElement("B") +
                    "<track length=\"300\"><ramp /></track>" + CarElement("C") +
                    "<track length=\"320\"><ramp /></track></race>");
  ASSERT_TRUE(r->loaded);
  const LaneList& lanes = r->race.Lanes();
  ASSERT_EQ(lanes.Count(), 3u);
  EXPECT_EQ(lanes.NodeAt(1)->run->GetCar()->Name(), "A");
  EXPECT_EQ(lanes.NodeAt(3)->run->GetCar()->Name(), "C");
  EXPECT_EQ(lanes.NodeAt(2)->run->Step(), 0.5);       // every lane gets the race's step
  EXPECT_EQ(r->race.GetTrack()->TrackLength(), 320);  // the later track element wins
  EXPECT_EQ(r->race.Report().Probes().Count(), 1u);
  // No track attribute was given, so this also pins the catenary as the default kind.
  EXPECT_NE(dynamic_cast<const CatenaryTrack*>(r->race.GetTrack()), nullptr);
}

TEST(RaceLoad, TrackKindIsComparedExactly) {
  for (const char* kind : {"catenary", "Model", "Spline"}) {
    auto r = LoadRace(std::string("<race track=\"") + kind + "\"></race>");
    ASSERT_TRUE(r->loaded) << kind;
    EXPECT_EQ(dynamic_cast<const CatenaryTrack*>(r->race.GetTrack()), nullptr) << kind;
  }
}

TEST(RaceLoad, AnythingUnexpectedMakesTheLoadFail) {
  // Each text fails for one reason of its own. The probe is the subtle case: closed within its own
  // tag it loads in the first test, and with a separate closing tag it does not.
  const char* const broken[] = {
      "",                                                           // no race element
      "<?xml version=\"1.0\"?><race></race>",                       // a prolog is not a comment
      "<race><driver /></race>",                                    // unknown element
      "<race><report><probe value=\"1\"></probe></report></race>",  // a leaf closed
      "<race><track><ramp /></track>",                              // race not closed
  };
  for (const char* text : broken) EXPECT_FALSE(LoadRace(text)->loaded) << text;
}

TEST(RaceRun, EveryLaneThatCannotBeSetOnTheTrackIsLoggedNewestFirst) {
  // The zero step passes the load and stops each lane only when the race runs.
  auto r = LoadRace("<race step=\"0\"><track><ramp /></track>" + CarElement("A") + CarElement("B") +
                    "</race>");
  ASSERT_TRUE(r->loaded);
  r->race.Run();
  EXPECT_FALSE(r->race.Succeeded());
  EXPECT_EQ(LoggedMessages(*r), (std::vector<std::string>{
                                    "Car on lane 2 could not be set on the track.",
                                    "Car on lane 1 could not be set on the track.",
                                }));
  r->race.WriteAccidentReport(r->console);
  EXPECT_EQ(r->console.str(),
            "Race Accident Report\n"
            "Car on lane 2 could not be set on the track.\n"
            "Car on lane 1 could not be set on the track.\n");
}

TEST(RaceRun, AnUphillTrackRunsNoLane) {
  // The ramp starts at height 10 but drops 14.2, more than it has.
  auto r = LoadRace("<race track=\"Model\"><track><ramp height=\"10\" drop=\"14.2\" /></track>" +
                    CarElement("A") + "</race>");
  ASSERT_TRUE(r->loaded);
  r->race.Run();
  std::vector<std::string> messages = LoggedMessages(*r);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "Track not ready.");
  // rfind from position 0 matches only at the start, so this is a prefix test that leaves the rest
  // of the message open.
  EXPECT_EQ(messages[1].rfind("Ramp angle  ", 0), 0u);
  EXPECT_EQ(r->race.Report().Probes().Count(), 0u);  // no finish probe either
  EXPECT_EQ(r->race.Lanes().NodeAt(1)->resultCount, 0u);
}

TEST(RaceRun, TheFinishProbeIsAppendedAfterTheLanesAlsoWithoutCars) {
  for (const std::string& cars : {std::string(), CarElement("A")}) {
    auto r = LoadRace("<race><track length=\"300\"><ramp /></track>" + cars + "</race>");
    ASSERT_TRUE(r->loaded);
    r->race.Run();
    EXPECT_TRUE(r->race.Succeeded());
    const ProbeList& probes = r->race.Report().Probes();
    ASSERT_EQ(probes.Count(), 1u);
    // Items count from 1, and the finish probe's value is the track length.
    EXPECT_EQ(probes.Item(1)->value, 300);
  }
}

TEST(RaceLimits, AStepIsRefusedBeforeTheRaceOrItsPathsFitTheSamples) {
  // Steps on either side of the most samples a path may take: each is
  // either refused before the race runs, or every car's path traces.
  const std::string cars = CarElement("Kit") +
                           "<car name=\"Long\"><body nose=\"3\" base=\"5\" length=\"9\"></body>"
                           "<wheel kit=\"BSA\"></wheel></car>";
  const double length = 360;
  // The path's end samples come out of the lane's allowance, so length / step may reach this
  // number but not pass it.
  const double most = static_cast<double>(kMaxLaneSamples) - kPathEndSamples;
  std::vector<std::string> steps = {"0.00035", "0.00036"};
  // A positive offset asks for more samples than fit and a negative one for fewer; 0 aims at the
  // limit itself.
  for (const double beyond : {-2.0, -1.0, -0.5, 0.0, 0.5, 1.0, 4.0}) {
    steps.push_back(ShortestStr(length / (most + beyond)));
  }
  for (const char* track : {"Catenary", "Model"}) {
    for (const std::string& step : steps) {
      SCOPED_TRACE(std::string(track) + " at step " + step);
      auto r = LoadRace("<race step=\"" + step + "\" track=\"" + track +
                        "\"><track length=\"360\"><ramp /></track>" + cars + "</race>");
      ASSERT_TRUE(r->loaded);
      const bool refused = r->race.LimitExceeded().has_value();
      // The expected answer is worked out from the step's text, not from the sign of the offset,
      // so rounding in the division or the printing counts on both sides.
      EXPECT_EQ(refused, length / std::stod(step) > most) << r->race.LimitExceeded().value_or("");
      if (refused) continue;
      r->race.Run();
      // The message is built only when the expectation fails, so front() is not called on the log
      // of a race that succeeded.
      EXPECT_TRUE(r->race.Succeeded()) << LoggedMessages(*r).front();
    }
  }
  // A flat that begins beyond the track's end: within the count the path
  // fails for what it is, never for too many samples.
  const double shortTrack = 52.443619;
  // Here the offset is subtracted, so the steps stay at or under the limit, which the assertion
  // below confirms before the run.
  for (const double beyond : {0.0, 1.5, 1000.0}) {
    const std::string step = ShortestStr(shortTrack / (most - beyond));
    SCOPED_TRACE("the short track at step " + step);
    auto r = LoadRace("<race step=\"" + step + "\"><track length=\"52.443619\">" +
                      "<ramp height=\"45.742744\" length=\"29.012627\" drop=\"19.845933\" />" +
                      "</track>" + CarElement("Kit") + "</race>");
    ASSERT_TRUE(r->loaded);
    ASSERT_FALSE(r->race.LimitExceeded().has_value());
    r->race.Run();
    EXPECT_EQ(r->race.Lanes().NodeAt(1)->run->LastTraceError(), TraceError::kOffTrack);
  }
}
