/*
 * Turns a race into the model the page is drawn from. One pass over the lanes builds the cars in
 * lane order; the standings blocks follow, and the last block gives the cars their places and
 * colours. The model refers to the race and points into its curves and results, so the race must
 * outlive it.
 */
#include "report/page_model.h"

#include <algorithm>

#include "car/car.h"

namespace {

// The lane's record at the finish (the probe list's last probe).
const ProbeResult* FinishRecord(const LaneNode& node, std::size_t finishProbe) {
  // Records count from 1, so slot 0 is skipped.
  for (std::size_t k = 1; k <= node.resultCount && k < node.results.size(); ++k) {
    if (node.results[k].probe == finishProbe) return &node.results[k];
  }
  return nullptr;
}

TrackPieces PiecesOf(const Track& track) {
  TrackPieces pieces;
  pieces.length = track.TrackLength();
  // Clamping keeps rampEnd <= flatStart <= length: with a length of 100, a ramp of 120 ends at
  // 100.
  pieces.rampEnd = std::min(track.GetRampRecord().rampLength, pieces.length);
  pieces.flatStart = pieces.rampEnd;
  if (const std::optional<TrackTransition>& t = track.Transition()) {
    pieces.transition = true;
    pieces.flatStart = std::min(pieces.rampEnd + t->length, pieces.length);
  }
  return pieces;
}

}  // namespace

PageModel ModelOf(const RacePageInput& race) {
  PageModel model{race, {}, {}, {}, SharesOf(race.track, race.lanes), PiecesOf(race.track)};
  const std::size_t finishProbe = race.probes.Count();
  model.cars.reserve(race.lanes.Count());
  for (std::size_t lane = 1; lane <= race.lanes.Count(); ++lane) {
    const LaneNode& node = *race.lanes.NodeAt(lane);
    PageCar car;
    car.lane = lane;
    car.name = node.run->GetCar()->Name();
    car.bodyLength = node.run->GetCar()->GetBodyProfile().length;
    // Curves may be fewer than lanes: with two curves, lane 3 gets none.
    car.curve = lane <= race.curves.size() ? &race.curves[lane - 1] : nullptr;
    car.finish = FinishRecord(node, finishProbe);
    car.idealTime = lane <= race.idealTimes.size() ? race.idealTimes[lane - 1] : std::nullopt;
    model.cars.push_back(std::move(car));
  }
  // Without cars there may be no block, and back() below needs one.
  if (model.cars.empty()) return model;
  ForEachStandingsBlock(race.lanes, race.probes,
                        [&model](std::size_t probe, const std::vector<StandingsEntry>& entries) {
                          model.blocks.push_back({probe, entries});
                        });
  const PageStandings& finish = model.blocks.back();
  std::size_t place = 0;
  for (const StandingsEntry& e : finish.entries) {
    PageCar& car = model.cars[e.lane - 1];
    // Places follow the entry order, so cars that did not reach the finish are numbered too.
    car.place = ++place;
    car.finished = e.reached;
    // With ten colours, place 10 gets series 10 and place 11 gets 0.
    car.series = place <= kColouredCars ? place : 0;
    model.finishOrder.push_back(e.lane - 1);
  }
  return model;
}

const PageStandings* FinishStandings(const PageModel& model) {
  return model.blocks.empty() ? nullptr : &model.blocks.back();
}
