#ifndef RACE_REPORT_REPORT_WRITER_H_
#define RACE_REPORT_REPORT_WRITER_H_

#include <iosfwd>
#include <string>

#include "app/lane_list.h"
#include "app/probe_list.h"
#include "sim/probe_result.h"
#include "track/track.h"

// Writes the whole race report: header, the standings at every probe that
// at least one lane recorded and at the finish, the track profile, and each
// car's profile with its records. `probes` ends with the finish probe.
void WriteRaceReport(std::ostream& out, const std::string& title, const Track& track,
                     const LaneList& lanes, const ProbeList& probes,
                     const std::string& specFileName);

// A length as feet (3 columns) and remaining inches (7:3), for example
// "  2  6.500" for 30.5 inches.
std::string FeetInches(double inches);
// The same, appended to `out`.
void AppendFeetInches(std::string& out, double inches);

// One record's block of lines in a car's results.
void PrintResult(std::ostream& out, const ProbeResult& r);
// The same, appended to `out`; allocates nothing once `out` has room.
void AppendResult(std::string& out, const ProbeResult& r);

// The results part of a car's section: every record of the lane, each under
// its "Distance Probe k Results" line.
void PrintLaneResults(std::ostream& out, const LaneNode& node);

#endif  // RACE_REPORT_REPORT_WRITER_H_
