#ifndef RACE_REPORT_PAGE_CHARTS_H_
#define RACE_REPORT_PAGE_CHARTS_H_

#include <string>
#include <string_view>

#include "report/page_model.h"

// The race page's charts, each one <svg> element in chart units of its
// viewBox (kChartWidth wide), styled by the classes of ChartStyle.

// The width of every chart (chart units): the page's content width at 96
// units to the inch, so that a chart is drawn about 1:1 on a screen.
inline constexpr double kChartWidth = 680;

// Speed against the nose position, every car one line, with the probes and
// the track's pieces marked.
void AppendSpeedChart(std::string& out, const PageModel& model);
// At each nose position, how far each car is behind the earliest car there
// (s).
void AppendGapChart(std::string& out, const PageModel& model);
// The track's profile with equal units on both axes: the start, the ramp,
// the transition, the flat, the probes and the finish.
void AppendTrackChart(std::string& out, const PageModel& model);
// Where each car's energy went by the finish: a bar of its shares, in the
// order of the finish.
void AppendEnergyChart(std::string& out, const PageModel& model);

// The CSS of the charts' classes: the colours of the cars and of the energy
// shares, lines and text; the rub's colour only where the race shows it.
std::string ChartStyle(EnergyShares shares = EnergyShares::kStandard);

// Opens a page of the program's: its title (the race's, then `aboutHtml`,
// already HTML), the shared styles and `style`, and the heading with the
// race file's name. The caller goes on inside the heading's "file" line.
void AppendPageHead(std::string& page, std::string_view title, std::string_view aboutHtml,
                    std::string_view style, std::string_view raceFileName);

#endif  // RACE_REPORT_PAGE_CHARTS_H_
