#ifndef RACE_REPORT_PAGE_MODEL_H_
#define RACE_REPORT_PAGE_MODEL_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "report/energy_parts.h"
#include "report/page_style.h"
#include "report/race_page_input.h"
#include "report/standings.h"

// What the race page's parts share, read once from the race: every car
// with its place at the finish and the colour it is drawn in, the
// standings blocks, and where the track's pieces begin and end.

// Cars drawn in colour, each in its own: the fastest at the finish; the
// others are grey, so that the legend stays within three rows and the first
// printed page holds both charts against the nose position.
inline constexpr std::size_t kColouredCars = kCarColours.size();

struct PageCar {
  std::size_t lane = 0;  // from 1
  std::string name;
  std::size_t place = 0;  // at the finish, from 1
  // The colour series it is drawn in, 1 to kColouredCars; 0 for grey.
  std::size_t series = 0;
  bool finished = false;
  double bodyLength = 0;                // in
  const LaneCurve* curve = nullptr;     // none for a lane without one
  const ProbeResult* finish = nullptr;  // its record at the finish; none without one
  std::optional<double> idealTime;      // s
};

// One block of standings: the probe (number in the probe list, from 1) and
// the lanes in their order there.
struct PageStandings {
  std::size_t probe = 0;
  std::vector<StandingsEntry> entries;
};

// The pieces of the track along its surface (in from the start line).
struct TrackPieces {
  double rampEnd = 0;       // where the straight ramp ends
  double flatStart = 0;     // where the flat begins (rampEnd on a straight ramp)
  double length = 0;        // the finish
  bool transition = false;  // a curved transition lies between them
};

struct PageModel {
  const RacePageInput& race;
  std::vector<PageCar> cars;             // by lane - 1
  std::vector<std::size_t> finishOrder;  // indices into cars, by place
  std::vector<PageStandings> blocks;     // every block of the report, the finish last
  EnergyShares shares = EnergyShares::kStandard;
  TrackPieces pieces;
};

PageModel ModelOf(const RacePageInput& race);

// The standings at the finish; none for a race without lanes.
const PageStandings* FinishStandings(const PageModel& model);

#endif  // RACE_REPORT_PAGE_MODEL_H_
