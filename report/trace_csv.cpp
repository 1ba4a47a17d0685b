#include "report/trace_csv.h"

#include "output/csv.h"

void AppendTraceHeader(std::string& out, EnergyShares shares) {
  CsvRow row(out);
  row.Texts({"lane", "car", "cm_distance_in", "nose_position_in", "cm_x_in", "cm_height_in",
             "tilt_rad", "time_s", "speed_in_per_s", "accel_in_per_s2", "potential_ozin",
             "kinetic_ozin", "wheels_ozin", "aero_ozin", "axle_front_ozin", "axle_rear_ozin",
             "tread_front_ozin", "tread_rear_ozin"});
  if (shares == EnergyShares::kWithCorner) row.Text("corner_ozin");
  row.End();
}

void AppendTraceRow(std::string& out, std::size_t lane, std::string_view car, const TraceRow& r,
                    EnergyShares shares) {
  CsvRow row(out);
  row.Count(lane).Text(car);
  row.Number(r.cmDistance).Number(r.position).Number(r.cmX).Number(r.cmHeight);
  row.Number(r.tilt).Number(r.time).Number(r.speed).Number(r.acceleration);
  row.Number(r.potential).Number(r.kinetic).Number(r.wheel).Number(r.workAero);
  row.Number(r.workAxleFront).Number(r.workAxleRear);
  row.Number(r.workTreadFront).Number(r.workTreadRear);
  if (shares == EnergyShares::kWithCorner) row.Number(r.workCorner);
  row.End();
}

void AppendTraceRows(std::string& out, std::size_t lane, std::string_view car,
                     const std::vector<TraceRow>& rows, EnergyShares shares) {
  for (const TraceRow& r : rows) AppendTraceRow(out, lane, car, r, shares);
}
