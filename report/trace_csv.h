#ifndef RACE_REPORT_TRACE_CSV_H_
#define RACE_REPORT_TRACE_CSV_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "report/energy_parts.h"
#include "sim/trace_row.h"

// The header row of the whole-run CSV file: lane, car, where (distance of
// the centre of mass along its path, nose position, the centre of mass's
// horizontal position and height), tilt, time, speed, acceleration, and the
// energies: potential, kinetic, wheels, and what air, axles, treads and, on
// a track with a corner, the corner have taken so far.
void AppendTraceHeader(std::string& out, EnergyShares shares);

// One row of a lane's run.
void AppendTraceRow(std::string& out, std::size_t lane, std::string_view car, const TraceRow& row,
                    EnergyShares shares);
// The rows of one lane's run.
void AppendTraceRows(std::string& out, std::size_t lane, std::string_view car,
                     const std::vector<TraceRow>& rows, EnergyShares shares);

#endif  // RACE_REPORT_TRACE_CSV_H_
