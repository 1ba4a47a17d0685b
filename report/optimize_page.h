#ifndef RACE_REPORT_OPTIMIZE_PAGE_H_
#define RACE_REPORT_OPTIMIZE_PAGE_H_

#include <iosfwd>
#include <string_view>
#include <vector>

#include "optimize/optimize.h"
#include "report/optimize_report.h"

// One car's search as its page shows it: its table and the sweeps of each
// attribute through the best car.
struct OptimizePageCar {
  const OptimizeTableInput* table = nullptr;
  std::vector<AttributeSweep> sweeps;  // in the order of the attributes
};

struct OptimizePageInput {
  std::string_view title;
  std::string_view raceFileName;
  std::vector<OptimizePageCar> cars;
};

// Writes the page of a search for the fastest car: one HTML file that holds
// everything it shows (inline SVG and CSS, no script, nothing fetched). For
// each car, the path of the search (the finish time of every car raced, in
// the order raced, a filled point for a car that keeps the rules), the time
// against each attribute near the best car with the others held, and the
// table of the file's car beside the best.
void WriteOptimizePage(std::ostream& out, const OptimizePageInput& input);

#endif  // RACE_REPORT_OPTIMIZE_PAGE_H_
