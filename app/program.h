#ifndef RACE_APP_PROGRAM_H_
#define RACE_APP_PROGRAM_H_

#include <iosfwd>
#include <string>
#include <vector>

#include "report/race_report.h"

// Exit statuses of the program.
inline constexpr int kExitOk = 0;         // a report, an accident report, or quitting at the prompt
inline constexpr int kExitIoFailure = 1;  // a file or the console could not be read or written
inline constexpr int kExitLoadFailed = 2;  // the race file did not load

// The whole program: finds the race file (asking on the console when it
// cannot be opened), loads, runs and reports the race. `args` are the
// command-line words with the program name first. Returns the exit status.
int RunProgram(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
               std::ostream& err, ReportFileOpener opener = OpenReportFile);

#endif  // RACE_APP_PROGRAM_H_
