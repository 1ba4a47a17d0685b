/*
 * Turns a message log into plain report text, added to the caller's string.
 */
#include "report/accident_report.h"

void AppendAccidentReport(std::string& out, const MessageLog& log) {
  out += "Race Accident Report\n";
  // An empty log leaves the heading line alone.
  for (const std::string& message : log.NewestFirst()) {
    out += message;
    out += '\n';
  }
}
