#ifndef RACE_APP_STUDY_AXIS_H_
#define RACE_APP_STUDY_AXIS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "car/car_attribute.h"

// Most values one attribute of a study may take: as many as a race may have
// lanes, since every value is raced as a car.
inline constexpr std::size_t kMaxStudyValues = 100000;
// Significant digits a study's value keeps: FROM + i * STEP is rounded to
// them, so that 0.1:0.5:0.1 races 0.3 and not 0.30000000000000004.
inline constexpr int kStudyValueDigits = 12;
// Steps a value may lie beyond TO and still be one: the rounding of
// (TO - FROM) / STEP must not lose TO itself.
inline constexpr double kStudyStepSlack = 1e-3;

// One attribute a study varies, with its values: FROM + i * STEP for every i
// with i * STEP at most TO - FROM + STEP / 1000, each value different from
// the one before.
struct StudyAxis {
  CarAttribute attribute;
  std::vector<double> values;
};

// Reads "ATTRIBUTE=FROM:TO:STEP"; none, with the reason in `error`, for a
// text that is not one (an unknown attribute, a number that is not one, a
// range without values, a step of 0 or less, more than kMaxStudyValues
// values, a step too small to change the values at their magnitude).
std::optional<StudyAxis> ParseStudyAxis(std::string_view text, std::string& error);

// What --vary does and which attributes it takes, from the table of car
// attributes, as lines of at most `width` characters apart by line feeds.
std::string VaryHelpLines(std::size_t width);

#endif  // RACE_APP_STUDY_AXIS_H_
