// Makes the times of the README's worked example of a fit: the race file's
// cars raced by the program with the axle frictions below, plus a time
// offset per lane and seeded Gaussian scatter, each once in each lane,
// written as a times file (car, heat, lane, time) to standard output.
//
//   fit_example RACE_FILE > TIMES_FILE

#include <cmath>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

#include "app/race.h"
#include "fit/fit_model.h"
#include "output/csv.h"
#include "racefile/element_reader.h"
#include "sim/lane_list.h"

namespace {

// Each car's true axle friction, in lane order: what the fit should find.
constexpr double kAxleFrictions[] = {0.22, 0.17, 0.11, 0.26, 0.19, 0.14};
// Each lane's true offset (s), summing to 0.
constexpr double kLaneOffsets[] = {0.003, -0.001, 0.000, -0.002};
constexpr double kScatterS = 0.004;
constexpr unsigned kSeed = 2027;
// The timer's resolution: times to 0.0001 s, as club timers give them.
constexpr double kTimerTicksPerSecond = 10000;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: fit_example RACE_FILE > TIMES_FILE\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  ElementReader reader(in);
  Race race;
  if (!race.Load(reader) || !race.PrepareTrack() ||
      race.Lanes().Count() != std::size(kAxleFrictions)) {
    std::cerr << "fit_example: " << argv[1] << " is not the example's race file\n";
    return 1;
  }
  std::mt19937_64 random(kSeed);
  std::normal_distribution<double> scatter(0, kScatterS);
  std::string text;
  CsvRow(text).Texts({"car", "heat", "lane", "time"}).End();
  const std::size_t lanes = std::size(kLaneOffsets);
  for (std::size_t heat = 1; heat <= race.Lanes().Count(); ++heat) {
    // Heat h puts car h + k - 1 into lane k, so that every car runs in every lane.
    for (std::size_t lane = 1; lane <= lanes; ++lane) {
      const std::size_t car = (heat - 1 + lane - 1) % race.Lanes().Count();
      Car raced = *race.Lanes().NodeAt(car + 1)->run->GetCar();
      raced.Set(CarAttribute{CarProperty::kAxleFriction}, kAxleFrictions[car]);
      const std::optional<double> time =
          FinishTime(*race.GetTrack(), raced, race.Step(), race.Report().Probes());
      if (!time) {
        std::cerr << "fit_example: a car does not finish\n";
        return 1;
      }
      const double measured = *time + kLaneOffsets[lane - 1] + scatter(random);
      CsvRow(text)
          .Text(raced.Name())
          .Count(heat)
          .Count(lane)
          .Number(std::round(measured * kTimerTicksPerSecond) / kTimerTicksPerSecond)
          .End();
    }
  }
  std::cout << text;
  return 0;
}
