#ifndef RACE_REPORT_ACCIDENT_REPORT_H_
#define RACE_REPORT_ACCIDENT_REPORT_H_

#include <string>

#include "base/message_log.h"

// Appends the report of a race that could not be run: the line "Race
// Accident Report", then every logged message, newest first, one a line.
void AppendAccidentReport(std::string& out, const MessageLog& log);

#endif  // RACE_REPORT_ACCIDENT_REPORT_H_
