#ifndef RACE_REPORT_EXAMPLE_RACE_H_
#define RACE_REPORT_EXAMPLE_RACE_H_

#include <string>

// A complete race file, written from the grammar table: every element once,
// in its place, with every one of its attributes, and before each element a
// comment that gives the element's meaning and, for each attribute, its
// meaning, its unit, its default and the words it accepts. Since the table
// is its only source, a new attribute is in it as soon as it is in the
// table. It loads, raises no warning and races.
std::string ExampleRace();

#endif  // RACE_REPORT_EXAMPLE_RACE_H_
