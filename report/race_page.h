#ifndef RACE_REPORT_RACE_PAGE_H_
#define RACE_REPORT_RACE_PAGE_H_

#include <iosfwd>

#include "report/race_page_input.h"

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
