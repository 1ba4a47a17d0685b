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

// One attribute a study varies, with its values: FROM + i * STEP up to
// TO + STEP / 1000.
struct StudyAxis {
  CarAttribute attribute;
  std::vector<double> values;
};

// Reads "ATTRIBUTE=FROM:TO:STEP"; none, with the reason in `error`, for a
// text that is not one (an unknown attribute, a number that is not one, a
// range without values, a step of 0 or less, more than kMaxStudyValues
// values).
std::optional<StudyAxis> ParseStudyAxis(std::string_view text, std::string& error);

#endif  // RACE_APP_STUDY_AXIS_H_
