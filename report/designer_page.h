#ifndef RACE_REPORT_DESIGNER_PAGE_H_
#define RACE_REPORT_DESIGNER_PAGE_H_

#include <string>

// The designer's page: an editor of every car of the race beside the race
// page, raced again by the server at each change. Unlike the race page it
// runs script, which asks the server (on the token of the page's own
// address) for the cars, the races, the studies and "Save as".
std::string DesignerPage();

#endif  // RACE_REPORT_DESIGNER_PAGE_H_
