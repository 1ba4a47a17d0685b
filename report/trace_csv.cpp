/*
 * Appends a run's trace as CSV to the caller's string. Header and rows both take their energy
 * columns from EnergyPartsShown, so they need the same `shares`, or the fields no longer match
 * their headings.
 */
#include "report/trace_csv.h"

#include "output/csv.h"

void AppendTraceHeader(std::string& out, EnergyShares shares) {
  CsvRow row(out);
  row.Texts({"lane", "car", "cm_distance_in", "nose_position_in", "cm_x_in", "cm_height_in",
             "tilt_rad", "time_s", "speed_in_per_s", "accel_in_per_s2"});
  for (const EnergyPart& part : EnergyPartsShown(shares)) row.Text(part.amountColumn);
  row.End();
}

void AppendTraceRow(std::string& out, std::size_t lane, std::string_view car, const TraceRow& r,
                    EnergyShares shares) {
  CsvRow row(out);
  row.Count(lane).Text(car);
  row.Number(r.cmDistance).Number(r.position).Number(r.cmX).Number(r.cmHeight);
  row.Number(r.tilt).Number(r.time).Number(r.speed).Number(r.acceleration);
  // `amount` is a member pointer that picks the part's own field out of the row's energy.
  for (const EnergyPart& part : EnergyPartsShown(shares)) row.Number(r.energy.*part.amount);
  row.End();
}

void AppendTraceRows(std::string& out, std::size_t lane, std::string_view car,
                     const std::vector<TraceRow>& rows, EnergyShares shares) {
  for (const TraceRow& r : rows) AppendTraceRow(out, lane, car, r, shares);
}
