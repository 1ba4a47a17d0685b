#ifndef RACE_REPORT_RACE_PAGE_H_
#define RACE_REPORT_RACE_PAGE_H_

#include <iosfwd>
#include <string_view>
#include <vector>

#include "report/lane_curve.h"
#include "report/records_csv.h"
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
  const IdealTimes& idealTimes;
  const std::vector<LaneCurve>& curves;
};

// Writes the race page: one HTML file that holds everything it shows
// (inline SVG and CSS, no script, nothing fetched) and prints on A4 or
// Letter. First the title, the race file and the track's data; then the
// charts: speed and the gap to the fastest car against the nose position,
// the track profile to scale, and where every car's energy went by the
// finish; then the standings at the finish with the gaps, ideal times and
// efficiencies, and the standings at every probe. Every number agrees with
// the race report.
void WriteRacePage(std::ostream& out, const RacePageInput& race);

#endif  // RACE_REPORT_RACE_PAGE_H_
