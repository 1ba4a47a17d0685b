/*
 * Feeds small CSV texts to ReadMeasuredTimes and checks the runs, left-out rows, warnings or error
 * that come back. The helpers wrap one call over a fixed list of cars: one unpacks the successful
 * reading, the other the error message, and each records a test failure when the other outcome
 * arrives. Tests that need other cars call ReadMeasuredTimes themselves. A reading succeeds only
 * with at least one usable run, so texts meant to show a left-out row also carry a good one.
 * Expected lines and columns count from 1 and depend on the exact characters of the texts.
 */
#include "fit/measured_times.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;

// Tests refer to these cars by index, so their order matters. The second name needs quoting in CSV
// for its comma; the last two begin with numbers, and 007 has the key 7 once its leading zeros are
// dropped.
const std::vector<std::string> kCars = {"Blue Streak", "Red, Hot", "12 Zoom", "007 Spy"};

// Expected messages begin with the name t.csv given here. The result owns its strings, so it may
// outlive the local stream.
std::variant<MeasuredTimes, TimesError> Read(const std::string& text, TimesReading reading = {}) {
  std::istringstream in(text);
  return ReadMeasuredTimes(in, "t.csv", kCars, reading);
}

// ADD_FAILURE does not stop the test: after an error the caller goes on with an empty
// MeasuredTimes. Callers therefore assert the sizes, or use at(), before they look at an element.
MeasuredTimes Good(const std::string& text, TimesReading reading = {}) {
  auto read = Read(text, reading);
  if (const auto* error = std::get_if<TimesError>(&read)) {
    ADD_FAILURE() << error->message;
    return {};
  }
  return std::get<MeasuredTimes>(read);
}

// Gives an empty string after recording the failure when the text was read successfully.
std::string Error(const std::string& text, TimesReading reading = {}) {
  auto read = Read(text, reading);
  if (const auto* error = std::get_if<TimesError>(&read)) return error->message;
  ADD_FAILURE() << "read without an error: " << text;
  return {};
}

TEST(MeasuredTimes, PlainFormKeepsEveryColumnAndTheLineOfEachRun) {
  // A byte-order mark, CR LF line ends, capitals and a quoted name with
  // blanks in the first row, a blank line, and a quoted name with a comma
  // and a line end in it.
  const MeasuredTimes times = Good(
      "\xEF\xBB\xBF"
      "Car,\" Time \",HEAT,lane,weight_oz,error_s\r\n"
      "Blue Streak,2.8125,1,1,5.0,0.002\r\n"
      "\r\n"
      "\"Red, Hot\",  2.9 ,\"h\n2\",4,,\r\n"
      "blue streak,3,,,,\r\n");
  EXPECT_EQ(times.format, TimesFormat::kPlain);
  ASSERT_EQ(times.runs.size(), 3u);
  EXPECT_TRUE(times.leftOut.empty());
  // A first-row name that matched no column would leave a warning, so an empty list shows that
  // HEAT and the quoted, blank-padded Time were both recognised.
  EXPECT_TRUE(times.warnings.empty());
  const MeasuredRun& first = times.runs[0];
  EXPECT_EQ(first.line, 2u);
  EXPECT_EQ(first.car, 0u);
  EXPECT_DOUBLE_EQ(first.timeS, 2.8125);
  // An empty optional never equals a value, so these comparisons fail, without dereferencing, if a
  // cell was lost.
  EXPECT_EQ(first.heat, "1");
  EXPECT_EQ(first.lane, 1u);
  EXPECT_EQ(first.weightOz, 5.0);
  EXPECT_EQ(first.errorS, 0.002);
  const MeasuredRun& second = times.runs[1];
  EXPECT_EQ(second.line, 4u);
  EXPECT_EQ(second.car, 1u);
  // NumberOf accepts no blanks around a number, so this passes only if the blanks of the unquoted
  // cell are gone before it is called.
  EXPECT_DOUBLE_EQ(second.timeS, 2.9);
  EXPECT_EQ(second.heat, "h\n2");
  EXPECT_EQ(second.lane, 4u);
  // An empty optional cell means the value was not given, and does not leave the row out.
  EXPECT_FALSE(second.weightOz);
  EXPECT_FALSE(second.errorS);
  // The quoted line end moved the next row a line down; a name in other
  // capitals is still the one car.
  EXPECT_EQ(times.runs[2].line, 6u);
  EXPECT_EQ(times.runs[2].car, 0u);
  EXPECT_FALSE(times.runs[2].heat);
  EXPECT_FALSE(times.runs[2].lane);
}

TEST(MeasuredTimes, EachRowThatCannotBeUsedSaysWhyAtItsCell) {
  // The reason need only be part of the actual one; the column is where the refused cell starts.
  struct Case {
    std::string row;
    std::string reason;
    std::size_t column;
  };
  // Blue Streak fills columns 1 to 11 and its comma column 12, so the time starts at 13; after a
  // three-character time the lane is at 17, the weight at 19 and the error at 21. A surplus cell
  // is reported at its own place, here 25.
  const std::vector<Case> cases = {
      {"Green,2.9,1,,",
       "the car \"Green\" is not in the race file, whose cars are \"Blue "
       "Streak\", \"Red, Hot\", \"12 Zoom\" and \"007 Spy\"",
       1},
      {",2.9,1,,", "the row names no car", 1},
      {"Blue Streak,DNF,1,,", "the time \"DNF\" is not a number", 13},
      {"Blue Streak,,1,,", "the row gives no time", 13},
      {"Blue Streak,0,1,,", "the time 0 s is not above 0", 13},
      {"Blue Streak,-2.5,1,,", "the time -2.5 s is not above 0", 13},
      {"Blue Streak,nan,1,,", "the time \"nan\" is not a number", 13},
      {"Blue Streak,9.999,1,,",
       "the time 9.999 s is the timer's no-finish time (at or above "
       "9.999 s, --no-finish)",
       13},
      {"Blue Streak,12.5,1,,", "no-finish", 13},
      {"Blue Streak,2.9,0,,", "the lane \"0\" is not a whole number from 1 to 1000", 17},
      {"Blue Streak,2.9,1.5,,", "the lane \"1.5\" is not a whole number", 17},
      {"Blue Streak,2.9,1,-5,", "the weight \"-5\" is not a number above 0", 19},
      {"Blue Streak,2.9,1,5,0", "the error \"0\" is not a number above 0", 21},
      {"Blue Streak,2.9,1,5,0.1,x", "the row has 6 cells, and the first row names 5 columns", 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // The good row after the bad one keeps the file usable; without it the reading would be a
    // TimesError and no left-out row could be inspected.
    const MeasuredTimes times =
        Good("car,time,lane,weight_oz,error_s\n" + c.row + "\n\"Red, Hot\",3.0,2,,\n");
    ASSERT_EQ(times.leftOut.size(), 1u);
    EXPECT_EQ(times.leftOut[0].line, 2u);
    EXPECT_THAT(times.leftOut[0].reason, HasSubstr(c.reason));
    EXPECT_EQ(times.leftOut[0].column, c.column);
    ASSERT_EQ(times.runs.size(), 1u);
    EXPECT_EQ(times.runs[0].line, 3u);
  }
}

TEST(MeasuredTimes, ARowLeftOutIsPlacedAtItsCellOnTheLineOfThatCell) {
  const MeasuredTimes times = Good("heat,car,time\n\"a\nb\",Blue Streak,DNF\n1,Blue Streak,3\n");
  ASSERT_EQ(times.leftOut.size(), 1u);
  EXPECT_EQ(times.leftOut[0].line, 3u);
  EXPECT_EQ(times.leftOut[0].column, 16u);
  EXPECT_EQ(times.runs.at(0).line, 4u);
}

TEST(MeasuredTimes, TheNoFinishTimeIsTheReadersToChoose) {
  const MeasuredTimes times = Good("car,time\nBlue Streak,5.5\nBlue Streak,6\n",
                                   {.match = CarMatch::kName, .noFinishS = 6});
  // The limit is inclusive: 5.5 is below 6 and kept, 6 itself is left out.
  ASSERT_EQ(times.runs.size(), 1u);
  ASSERT_EQ(times.leftOut.size(), 1u);
  EXPECT_EQ(times.leftOut[0].line, 3u);
  EXPECT_THAT(times.leftOut[0].reason, HasSubstr("at or above 6 s"));
}

// A results export as a race-management program writes it: older ones
// have no Scale MPH column.
const std::string kExportHeader =
    "Class,Round,Heat,Lane,FirstName,LastName,CarNumber,CarName,FinishTime,FinishPlace,"
    "Completed\n";

TEST(MeasuredTimes, ExportRowsGiveTheirRoundHeatAndLane) {
  const MeasuredTimes times = Good(kExportHeader +
                                   "Wolves,1,3,2,Ann,\"Lee, Jr.\",101,\"Red, Hot\",2.9012,1,1\n"
                                   "Wolves,1,3,3,Bo,Ray,102,Blue Streak,,,0\n"
                                   "Wolves,1,4,1,Bo,Ray,102,Blue Streak,9.999,4,yes\n"
                                   "Wolves,1,4,2,Cy,Day,103,Purple,3.1,2,1\n");
  EXPECT_EQ(times.format, TimesFormat::kRaceManager);
  ASSERT_EQ(times.runs.size(), 1u);
  EXPECT_EQ(times.runs[0].car, 1u);
  EXPECT_EQ(times.runs[0].heat, "1/3");
  EXPECT_EQ(times.runs[0].lane, 2u);
  EXPECT_DOUBLE_EQ(times.runs[0].timeS, 2.9012);
  // Completed is checked before car and time, so the second row is refused for its 0 and not for
  // its empty time. The third passes that check with yes and then fails on 9.999.
  ASSERT_EQ(times.leftOut.size(), 3u);
  EXPECT_EQ(times.leftOut[0].line, 3u);
  EXPECT_EQ(times.leftOut[0].reason, "the run was not completed (Completed is \"0\")");
  EXPECT_THAT(times.leftOut[1].reason, HasSubstr("no-finish"));
  EXPECT_THAT(times.leftOut[2].reason, HasSubstr("the car \"Purple\" is not in the race file"));
  // The export's other columns are no concern of a times file's.
  EXPECT_TRUE(times.warnings.empty());
}

TEST(MeasuredTimes, CompletedCellsThatSayNo) {
  // The second row's Completed cell holds a date and time: whatever is not one of the listed
  // refusals counts as completed.
  for (const std::string no : {"", "0", "no", "N", "False", "f"}) {
    SCOPED_TRACE(no);
    const MeasuredTimes times = Good(kExportHeader + "W,1,1,1,A,B,1,Blue Streak,2.9,1," + no +
                                     "\nW,1,1,2,A,B,1,Blue Streak,2.9,1,2026-11-20 19:04:11\n");
    ASSERT_EQ(times.leftOut.size(), 1u);
    EXPECT_THAT(times.leftOut[0].reason, HasSubstr("not completed"));
  }
}

TEST(MeasuredTimes, CarsMatchedByTheNumberTheirNamesBeginWith) {
  const TimesReading byNumber{.match = CarMatch::kNumber};
  const MeasuredTimes times = Good(
      "CarNumber,CarName,FinishTime\n12,Other name,3.0\n7,,3.1\n0012,x,3.2\n13,Zoom,3.3\nx1,,3\n",
      byNumber);
  // Leading zeros are dropped on both sides, so 12 and 0012 both find "12 Zoom", and 7 finds "007
  // Spy". The CarName cells play no part in this match.
  ASSERT_EQ(times.runs.size(), 3u);
  EXPECT_EQ(times.runs[0].car, 2u);
  EXPECT_EQ(times.runs[1].car, 3u);
  EXPECT_EQ(times.runs[2].car, 2u);
  ASSERT_EQ(times.leftOut.size(), 2u);
  EXPECT_THAT(times.leftOut[0].reason,
              HasSubstr("no car of the race file has a name beginning with the number 13"));
  EXPECT_EQ(times.leftOut[1].reason, "the car number \"x1\" is not a whole number");
  // The plain form's car column is a number too.
  EXPECT_EQ(Good("car,time\n12,3\n", byNumber).runs.at(0).car, 2u);
}

TEST(MeasuredTimes, TwoCarsOfOneNameAreNotGuessedBetween) {
  const std::vector<std::string> cars = {"Twin", "twin", "Twin", "5 A", "05 B"};
  std::istringstream byName("car,time\ntwin,3\nTWIN,3\nTwin,3\n");
  const auto named = std::get<MeasuredTimes>(ReadMeasuredTimes(byName, "t.csv", cars, {}));
  // An exact match is tried first, so twin finds index 1 alone. TWIN has no exact match and falls
  // back to ignoring case, which finds three; Twin matches two exactly and never reaches the
  // fallback.
  ASSERT_EQ(named.runs.size(), 1u);
  EXPECT_EQ(named.runs[0].car, 1u);
  ASSERT_EQ(named.leftOut.size(), 2u);
  EXPECT_EQ(named.leftOut[0].reason, "3 cars of the race file are named \"TWIN\"");
  EXPECT_EQ(named.leftOut[1].reason, "2 cars of the race file are named \"Twin\"");
  std::istringstream byNumber("car,time\n5,3\n");
  // Both "5 A" and "05 B" have the key 5. The only row is thus left out, which turns the reading
  // into an error that quotes its reason.
  const auto numbered = std::get<TimesError>(
      ReadMeasuredTimes(byNumber, "t.csv", cars, {.match = CarMatch::kNumber}));
  EXPECT_THAT(numbered.message, HasSubstr("2 cars of the race file have names beginning with 5"));
}

TEST(MeasuredTimes, ARaceWithoutCarsIsSaidToHaveNone) {
  std::istringstream in("car,time\nBlue Streak,3\n");
  const auto error = std::get<TimesError>(ReadMeasuredTimes(in, "t.csv", {}, {}));
  EXPECT_THAT(error.message, HasSubstr("the car \"Blue Streak\" is not in the race file, which "
                                       "has no cars"));
}

TEST(MeasuredTimes, TheListOfCarsInAMessageIsCut) {
  std::vector<std::string> cars;
  for (int i = 0; i < 20; ++i) cars.push_back("car " + std::to_string(i));
  std::istringstream in("car,time\ncar 0,3\nnone,3\n");
  // The row for car 0 keeps the file usable, so the refusal of the other can be read from leftOut.
  const auto times = std::get<MeasuredTimes>(ReadMeasuredTimes(in, "t.csv", cars, {}));
  ASSERT_EQ(times.leftOut.size(), 1u);
  // Of 20 cars the first kCarNamesListed, 12, are named, car 0 to car 11, which leaves 8.
  EXPECT_THAT(times.leftOut[0].reason, HasSubstr("\"car 11\" and 8 more"));
  EXPECT_THAT(times.leftOut[0].reason, Not(HasSubstr("\"car 12\"")));
}

TEST(MeasuredTimes, ColumnsNotReadAreWarnedOfInATimesFile) {
  const MeasuredTimes times = Good("car,time,weight,notes\nBlue Streak,3,5,fast\n");
  // Neither name is a times file's column, since only weight_oz is read as a weight. They start at
  // columns 10 and 17 of the first row.
  ASSERT_EQ(times.warnings.size(), 2u);
  EXPECT_EQ(times.warnings[0].line, 1u);
  EXPECT_EQ(times.warnings[0].column, 10u);
  EXPECT_THAT(times.warnings[0].message, HasSubstr("the column \"weight\" is not read"));
  EXPECT_EQ(times.warnings[1].column, 17u);
  // The run is raced at the race file's weight: the column is not read.
  EXPECT_FALSE(times.runs.at(0).weightOz);
}

TEST(MeasuredTimes, AFileThatCannotBeUsedIsAnErrorWithItsPlace) {
  struct Case {
    std::string text;
    std::string message;
  };
  // Blank lines give no rows, so two line ends alone count as an empty file. An unclosed quote
  // fails the whole file even though a good run was read before it. CarNumber does not stand in
  // for CarName under the default match by name.
  const std::vector<Case> cases = {
      {"", "t.csv: the file is empty"},
      {"\n\n", "t.csv: the file is empty"},
      {"car,time\n", "t.csv: no row of runs follows the first row"},
      {"car,time\nGreen,3\nBlue Streak,DNF\n",
       "t.csv: no row can be used: all 2 are left out, the first (line 2) as the car \"Green\""},
      {"name,seconds\nBlue Streak,3\n",
       "t.csv:1:1: the first row names no column car, which a times file (car,time with "
       "optional heat, lane, weight_oz and error_s) has; it names \"name\" and \"seconds\""},
      {"car,heat\nBlue Streak,3\n", "t.csv:1:1: the first row names no column time"},
      {"car;time\nBlue Streak;3\n",
       "it names \"car;time\" (its cells seem to be parted by semicolons; a times file's are "
       "parted by commas)"},
      {"CarNumber,FinishTime\n1,3\n",
       "t.csv:1:1: the first row names no column CarName, which "
       "a race-management program's results export has"},
      {"car,time,Time\n", "t.csv:1:10: the column \"Time\" is named twice, also in column 2"},
      {"car,time\nBlue Streak,3\n\"Red, Hot,3\n",
       "t.csv:3:1: the quoted cell begun here is not "
       "closed"},
      {"car,time\nBlue \"Streak\",3\n", "t.csv:2:6: a quote in a cell that is not quoted"},
      {"car,time\n\"Blue\" Streak,3\n", "t.csv:2:8: a quote in a cell that is not quoted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_THAT(Error(c.text), HasSubstr(c.message));
  }
  // Matching by number reverses the need: the export must have CarNumber, and CarName does not
  // replace it.
  EXPECT_THAT(Error("CarName,FinishTime\n1,3\n", {.match = CarMatch::kNumber}),
              HasSubstr("no column CarNumber (read by --match number)"));
}

TEST(MeasuredTimes, RowsBeyondTheLimitAreAnError) {
  std::string text = "car,time\n";
  for (std::size_t i = 0; i <= kMaxMeasuredRows; ++i) text += "Blue Streak,3\n";
  EXPECT_THAT(Error(text),
              HasSubstr("t.csv:" + std::to_string(kMaxMeasuredRows + 2) + ":1: more than " +
                        std::to_string(kMaxMeasuredRows) + " rows"));
  // A single overlong row is refused by the CSV reader itself, before any count of rows matters.
  EXPECT_THAT(Error("car,time\n" + std::string(kMaxMeasuredRows, 'x')),
              HasSubstr("t.csv:2:1: a row is longer than"));
}

}  // namespace
