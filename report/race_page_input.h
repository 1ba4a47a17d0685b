#ifndef RACE_REPORT_RACE_PAGE_INPUT_H_
#define RACE_REPORT_RACE_PAGE_INPUT_H_

#include <optional>
#include <string_view>
#include <vector>

#include "report/lane_curve.h"
#include "sim/lane_list.h"
#include "sim/probe_list.h"
#include "track/track.h"

// What the race page shows, as the race has run: the track (prepared), the
// lanes with their records, the report's probes ending with the finish
// probe, each lane's ideal time and the curve of its run (both by lane
// number - 1), the report's title and the race file's name.
struct RacePageInput {
  std::string_view title;
  std::string_view raceFileName;
  const Track& track;
  const LaneList& lanes;
  const ProbeList& probes;
  const std::vector<std::optional<double>>& idealTimes;  // s
  const std::vector<LaneCurve>& curves;
};

#endif  // RACE_REPORT_RACE_PAGE_INPUT_H_
