/*
 * Checks that the two routes to an ideal finish time agree, and that a lane lends its path only
 * once it is traced. The first test runs each car with its losses, then asks for the ideal time
 * both on that lane's path and from a separate run; the second walks one lane through its stages.
 */
#include "sim/ideal_time.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "sim/car_run.h"
#include "tests/support/fixtures.h"

namespace {

// The lane and IdealFinishTime must share this step: another step would sample the path at other
// points, and the exact comparison of times would no longer hold.
constexpr double kStep = 0.5;  // in

// Cars of every kind of loss, and wheels of unlike sizes front and rear.
constexpr const char* kCars[] = {
    fixtures::kDefaultCar,
    "<car weight=\"5\"><body nose=\"1.5\" base=\"4.375\" length=\"7\" CMx=\"1.25\" CMh=\"0.5\">"
    "<shape height=\"1.25\" aero=\"0.7\" contour=\"Rectangle\" /></body>"
    "<axle friction=\"0.3\" separation=\"1.75\" /><wheel kit=\"AWANA\"></wheel></car>",
    "<car weight=\"4.5\"><body nose=\"1.0\" base=\"4.0\" length=\"7\" CMx=\"2.4\" CMh=\"0.9\">"
    "<shape height=\"1.6\" aero=\"1.05\" contour=\"Square\" cross=\"3.6\" /></body>"
    "<axle friction=\"0.35\" separation=\"1.8\" />"
    "<wheel loc=\"Front\" weight=\"0.1\" moment=\"0.00007\">"
    "<geo radius=\"0.65\" bore=\"0.05\" width=\"0.35\"></geo><friction tread=\"0.012\" />"
    "</wheel><wheel loc=\"Rear\" kit=\"BSA\"></wheel></car>",
};

// The ideal car run on its car's traced path finishes at the very time it
// does when its own path is traced, and no later than the car with its
// losses.
TEST(IdealTime, OnTheCarsPathTheSameTimeAsTracedAgain) {
  for (const fixtures::TrackKind kind :
       {fixtures::TrackKind::kCatenary, fixtures::TrackKind::kStraight}) {
    const std::unique_ptr<Track> track = fixtures::PreparedTrack(kind);
    for (const char* text : kCars) {
      SCOPED_TRACE(std::string(fixtures::KindName(kind)) + ": " + text);
      const std::unique_ptr<LaneRun> lane = fixtures::LaneWithCar(track.get(), text, kStep);
      std::vector<ProbeResult> results;
      // This run comes first because IdealCarOnPath gives none for an untraced lane. Unlike
      // LaneList::RunLane, the call leaves the path in the lane for the ideal run.
      const CarRunOutcome outcome = RunCar(*track, *lane, ProbeList(), results);
      ASSERT_EQ(outcome.end, CarRunEnd::kRan);
      const std::optional<Car> ideal = IdealCarOnPath(*lane);
      ASSERT_TRUE(ideal.has_value());
      const std::optional<double> onPath = IdealFinishTimeOnPath(*track, *lane, *ideal);
      const std::optional<double> traced = IdealFinishTime(*track, *lane->GetCar(), kStep);
      ASSERT_TRUE(onPath.has_value());
      ASSERT_TRUE(traced.has_value());
      // Equal to the bit, not merely near: a tolerance would hide a path that differs slightly
      // between the two routes.
      EXPECT_EQ(*onPath, *traced);
      EXPECT_LE(*onPath, results[outcome.records].time);
    }
  }
}

TEST(IdealTime, NoPathToTakeBeforeTheLaneIsTraced) {
  const std::unique_ptr<Track> track = fixtures::PreparedTrack(fixtures::TrackKind::kCatenary);
  const std::unique_ptr<LaneRun> lane =
      fixtures::LaneWithCar(track.get(), fixtures::kDefaultCar, kStep);
  // The lane already has its car here, so the missing trace is what makes this none.
  EXPECT_FALSE(IdealCarOnPath(*lane).has_value());
  ASSERT_TRUE(lane->SetOnTrack());
  ASSERT_TRUE(lane->Trace());
  EXPECT_TRUE(IdealCarOnPath(*lane).has_value());
}

}  // namespace
