#ifndef RACE_REPORT_STUDY_TABLE_H_
#define RACE_REPORT_STUDY_TABLE_H_

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// A warning a race file with a row's car would get: a few words for the
// table, and the race file's sentence.
struct StudyWarning {
  std::string brief;
  std::string message;
};

// One row of a design study: a variant of a car, or the car as the race
// file has it, and how it did.
struct StudyRow {
  std::size_t lane = 0;                 // of the file's car, from 1
  std::string car;                      // its name
  bool own = false;                     // the car as the file has it, which the others compare to
  std::vector<double> values;           // of the study's attributes, in their order
  std::optional<std::string> notRaced;  // why the variant cannot race
  std::optional<double> time;           // s at the finish; none when it did not finish
  std::optional<double> speed;          // in/s at the finish
  std::optional<double> ideal;          // s, the ideal car's finish time
  std::optional<double> ownTime;        // s, the file's car's finish time
  std::vector<StudyWarning> warnings;   // as a race file with this car would get them
  // How a change was made where the attribute alone does not say it: "kit
  // moment scaled by radius^2".
  std::vector<std::string> notes;
};

struct StudyTable {
  std::vector<std::string> attributes;  // "body.CMx", ...
  std::vector<std::string> units;       // "in", ... ("" for a coefficient)
  std::vector<StudyRow> rows;
  // s, the finish time of every car of the race file as raced, by lane
  // number - 1; none for a car that did not race or finish.
  std::vector<std::optional<double>> fileTimes;
};

// Places among the rows that finished, by time, equal times sharing a
// place (1, 2, 2, 4); 0 for the others.
std::vector<std::size_t> StudyPlaces(const std::vector<StudyRow>& rows);
// Places among the race file's cars as raced: each row that finished
// put in its own car's stead against the other cars of the file, equal
// times sharing a place; 0 for the rows that did not finish.
std::vector<std::size_t> FilePlaces(const StudyTable& table);
// The row's warnings and notes in a few words each, apart by "; ".
std::string BriefNotes(const StudyRow& row);
// The row's time minus the time of the car as the file has it (ms).
std::optional<double> DifferenceMs(const StudyRow& row);
// The ideal car's time over the row's, in per cent.
std::optional<double> EfficiencyPct(const StudyRow& row);

// The study's table for people: one row per variant with the values, the
// finish time, the difference to the car as the file has it (ms, the
// variant's minus the car's), the finish speed, the efficiency, the place
// among the file's cars, the place among all rows that finished, and the
// row's warnings and notes.
void WriteStudyTable(std::ostream& out, const StudyTable& table);
// The same as CSV.
void WriteStudyCsv(std::ostream& out, const StudyTable& table);

// What one change is worth to one car.
struct SensitivityRow {
  std::string change;            // "weight +0.1 oz"
  std::optional<double> effect;  // ms of finish time the change makes; none when it cannot be had
  bool oneSided = false;         // only one side of the car's value could race
  // The rule the change would break, given rules: it is left out of the
  // ranking.
  std::optional<std::string> notAllowed;
};

struct SensitivityCar {
  std::size_t lane = 0;
  std::string car;
  std::optional<double> time;  // s, as the file has it
  std::optional<std::string> notRaced;
  std::vector<SensitivityRow> rows;  // ranked: the biggest gain first
};

struct SensitivityTable {
  std::vector<SensitivityCar> cars;
};

// The sensitivity table for people: for every car, the changes ranked by
// what they gain, with the sign convention and the method said.
void WriteSensitivityTable(std::ostream& out, const SensitivityTable& table);
void WriteSensitivityCsv(std::ostream& out, const SensitivityTable& table);

#endif  // RACE_REPORT_STUDY_TABLE_H_
