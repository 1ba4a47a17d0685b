#ifndef RACE_REPORT_STUDY_PAGE_H_
#define RACE_REPORT_STUDY_PAGE_H_

#include <iosfwd>
#include <string_view>

#include "report/study_table.h"

// What a study's page shows: the table of the study, the report's title and
// the race file's name.
struct StudyPageInput {
  std::string_view title;
  std::string_view raceFileName;
  const StudyTable& table;
};

// Writes the page of a design study: one HTML file that holds everything it
// shows (inline SVG and CSS, no script, nothing fetched). For a study of one
// attribute, a chart of the finish time against its value with a line for
// each car and its own value marked; for two, a shaded grid for each car,
// the darker the faster; for more, the table alone. Then the study's table,
// with the numbers of the text table.
void WriteStudyPage(std::ostream& out, const StudyPageInput& study);

#endif  // RACE_REPORT_STUDY_PAGE_H_
