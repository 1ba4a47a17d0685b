/*
 * Builds the accident report as text; message numbers run from 1 to Count() inclusive.
 */
#include "report/accident_report.h"

void AppendAccidentReport(std::string& out, const MessageLog& log) {
  out += "Race Accident Report\n";
  for (std::size_t n = 1; n <= log.Count(); ++n) {
    out += *log.Item(n);
    out += '\n';
  }
}
