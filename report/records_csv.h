#ifndef RACE_REPORT_RECORDS_CSV_H_
#define RACE_REPORT_RECORDS_CSV_H_

#include <iosfwd>
#include <optional>
#include <vector>

#include "sim/lane_list.h"
#include "sim/probe_list.h"
#include "track/track.h"

class WorkerPool;

// The ideal finish time (s) of each lane's car, by lane number - 1; none
// where that car could not finish.
using IdealTimes = std::vector<std::optional<double>>;

// Writes every record the race report prints as CSV, lane by lane, with a
// header row: which lane, car, record and probe it is, where the car was
// placed and its split at that probe, every field of the record in the
// report's order, and on the finish rows the car's ideal time and
// efficiency. `probes` ends with the finish probe. With a pool, the rows of
// neighbouring lanes are made side by side on its threads and written in
// lane order.
void WriteRecordsCsv(std::ostream& out, const Track& track, const LaneList& lanes,
                     const ProbeList& probes, const IdealTimes& idealTimes,
                     WorkerPool* pool = nullptr);

#endif  // RACE_REPORT_RECORDS_CSV_H_
