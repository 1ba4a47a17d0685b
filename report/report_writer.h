#ifndef RACE_REPORT_REPORT_WRITER_H_
#define RACE_REPORT_REPORT_WRITER_H_

#include <cstddef>
#include <iosfwd>
#include <string>

#include "sim/lane_list.h"
#include "sim/probe_list.h"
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
void AppendFeetInches(std::string& out, double inches);

// One record's block of lines in a car's results; allocates nothing once
// `out` has room.
void AppendResult(std::string& out, const ProbeResult& r);
// The same under its "Distance Probe k Results" line.
void AppendLaneResult(std::string& out, const ProbeResult& r, std::size_t k);
// Every record of the lane, each under its line.
void AppendLaneResults(std::string& out, const LaneNode& node);

#endif  // RACE_REPORT_REPORT_WRITER_H_
