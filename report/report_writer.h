#ifndef RACE_REPORT_REPORT_WRITER_H_
#define RACE_REPORT_REPORT_WRITER_H_

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "report/energy_parts.h"
#include "sim/lane_list.h"
#include "sim/probe_list.h"
#include "sim/probe_result.h"
#include "track/track.h"

class WorkerPool;

// A lane whose car did not race, and why: "cannot be set on the track: its
// weight is 0 oz".
struct NotRacedLane {
  std::size_t lane = 0;  // from 1
  std::string reason;
};

// Writes the whole race report: header, the standings at every probe that
// at least one lane recorded and at the finish, the track profile, and each
// car's profile with its records. `probes` ends with the finish probe.
// With a pool of more than one job, the cars' sections are made side by
// side, a bounded number at a time, and written in lane order: the text is
// the same. The lanes of `notRaced` (in lane order) have neither a place
// in the standings nor a section: a block of their own after the
// standings names each with its reason.
void WriteRaceReport(std::ostream& out, const std::string& title, const Track& track,
                     const LaneList& lanes, const ProbeList& probes,
                     const std::string& specFileName, WorkerPool* pool = nullptr,
                     const std::vector<NotRacedLane>& notRaced = {});

// A length as feet (3 columns) and remaining inches (7:3), for example
// "  2  6.500" for 30.5 inches.
void AppendFeetInches(std::string& out, double inches);

// One record's block of lines in a car's results; allocates nothing once
// `out` has room.
void AppendResult(std::string& out, const ProbeResult& r,
                  EnergyShares shares = EnergyShares::kStandard);
// The same under its "Distance Probe k Results" line.
void AppendLaneResult(std::string& out, const ProbeResult& r, std::size_t k,
                      EnergyShares shares = EnergyShares::kStandard);
// Every record of the lane, each under its line.
void AppendLaneResults(std::string& out, const LaneNode& node,
                       EnergyShares shares = EnergyShares::kStandard);

#endif  // RACE_REPORT_REPORT_WRITER_H_
