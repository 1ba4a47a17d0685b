/*
 * Compares the study and sensitivity tables with exact expected text, and checks that the HTML
 * page is complete even for tables with little or nothing to chart. Row gives the study tests a
 * finished or unfinished row with round figures, and each test then changes the fields it is
 * about. All output goes to string streams.
 */
#include "report/study_table.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "report/study_page.h"

namespace {

// The ideal time of 2.7 s and own time of 3.0 s make a row of 3.0 s come out at 90 per cent and a
// difference of 0. Speed is set only along with a time.
StudyRow Row(bool own, double value, std::optional<double> time) {
  StudyRow row;
  row.lane = 1;
  row.car = "Kit";
  row.own = own;
  row.values = {value};
  row.time = time;
  row.speed = time ? std::optional<double>(150) : std::nullopt;
  row.ideal = 2.7;
  row.ownTime = 3.0;
  return row;
}

}  // namespace

TEST(StudyTable, ShowsEveryRowWithEqualTimesSharingAPlace) {
  // Lane 1's car is studied; lane 2's is faster than any of its rows,
  // lane 3's slower, and lane 4's did not finish.
  StudyTable table{{"body.CMx"}, {"in"}, {}, {3.0, 2.4, 3.2, std::nullopt}};
  // The two rows of 3.0 s tie behind the one of 2.5 s, so "Of all" is 2, 1, 2. Among the file's
  // cars each of the three is second, behind lane 2's 2.4 s.
  table.rows = {Row(true, 1.25, 3.0), Row(false, 0.5, 2.5), Row(false, 1.25, 3.0),
                Row(false, 2, std::nullopt), Row(false, -1, std::nullopt)};
  // 2.25 / 2.5 is 90 per cent again.
  table.rows[1].ideal = 2.25;
  // The two wordings differ so that the test can tell which output uses which.
  table.rows[1].warnings = {{"centre of mass behind the rear axle", "the centre of mass lies"}};
  table.rows[3].notes = {"geo.radius: kit moment scaled by radius^2"};
  // This row has no time either, so it also checks that the reason wins over "did not finish".
  table.rows[4].notRaced = "its weight is 0 oz";
  std::ostringstream text;
  WriteStudyTable(text, table);
  const std::string expected =
      "Car                   body.CMx (in)      Time  vs file (ms)   Speed  Efficiency  Place"
      "  Of all  Notes\n"
      "Kit (as in the file)           1.25    3.0000          +0.0  150.00       90.00      2"
      "       2\n"
      "Kit                             0.5    2.5000        -500.0  150.00       90.00      2"
      "       1  warning: centre of mass behind the rear axle\n"
      "Kit                            1.25    3.0000          +0.0  150.00       90.00      2"
      "       2\n"
      "Kit                               2  did not finish; geo.radius: kit moment scaled by "
      "radius^2\n"
      "Kit                              -1  not raced: its weight is 0 oz\n";
  // Searches for the rows instead of comparing the whole, because an explanation stands before
  // them.
  EXPECT_NE(text.str().find(expected), std::string::npos) << text.str();

  std::ostringstream csv;
  WriteStudyCsv(csv, table);
  EXPECT_EQ(csv.str(),
            "lane,car,variant,body.CMx_in,time_s,vs_file_ms,speed_in_per_s,efficiency_pct,place,"
            "place_of_all,raced,reason,warnings,notes\r\n"
            "1,Kit,file,1.25,3,0,150,90,2,2,1,,,\r\n"
            "1,Kit,variant,0.5,2.5,-500,150,90,2,1,1,,the centre of mass lies,\r\n"
            "1,Kit,variant,1.25,3,0,150,90,2,2,1,,,\r\n"
            "1,Kit,variant,2,,,,,,,1,did not finish,,geo.radius: kit moment scaled by radius^2\r\n"
            "1,Kit,variant,-1,,,,,,,0,its weight is 0 oz,,\r\n");
}

TEST(SensitivityTable, RanksWhatCanBeHadAndMarksOneSidedDifferences) {
  SensitivityTable table;
  SensitivityCar car;
  car.lane = 2;
  car.car = "Wedge";
  car.time = 2.9473;
  // The last change has no effect, so it must be listed without a number.
  car.rows = {{"tread -0.001 (all wheels)", -8.22, false, std::nullopt},
              {"axle friction -0.01 (both axles)", -7.5, true, std::nullopt},
              {"CMh +0.1 in", std::nullopt, false, std::nullopt}};
  // A car that did not race gets its reason on the lane's line and no changes below it.
  table.cars = {car, SensitivityCar{3, "Nil", std::nullopt, "its weight is 0 oz", {}}};
  std::ostringstream text;
  WriteSensitivityTable(text, table);
  EXPECT_NE(text.str().find("Lane 2 \"Wedge\", finish 2.9473 s\n"
                            "    1.  tread -0.001 (all wheels)             -8.22 ms\n"
                            "    2.  axle friction -0.01 (both axles)      -7.50 ms  (one-sided)\n"
                            "        CMh +0.1 in                        cannot be had\n"
                            "\nLane 3 \"Nil\": not raced: its weight is 0 oz\n"),
            std::string::npos)
      << text.str();
}

TEST(StudyPage, IsWholeForAnyTable) {
  // The smallest positive double: nothing lies between it and twice it, and half of it rounds to
  // 0, so the axis cannot be divided into finer steps.
  const double tiny = std::numeric_limits<double>::denorm_min();
  struct Case {
    const char* what;
    StudyTable table;
    const char* shows;
  };
  Case cases[] = {
      {"no cars, one attribute", {{"weight"}, {"oz"}, {}, {}}, "nothing to chart"},
      {"no cars, two attributes",
       {{"weight", "body.CMx"}, {"oz", "in"}, {}, {}},
       "nothing to chart"},
      {"no variant finished", {{"body.CMx"}, {"in"}, {}, {}}, "study-chart"},
      {"values a step of no round size apart", {{"shape.aero"}, {""}, {}, {}}, "5e-324"},
  };
  // Rows are filled in by position in `cases`, so the indices must follow if the cases are
  // reordered.
  cases[2].table.rows = {Row(true, 1.25, std::nullopt), Row(false, 0.5, std::nullopt)};
  cases[3].table.rows = {Row(true, tiny, std::nullopt), Row(false, tiny, 3.0),
                         Row(false, 2 * tiny, 3.1)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ostringstream page;
    WriteStudyPage(page, {"Title", "race.xml", c.table});
    EXPECT_NE(page.str().find(c.shows), std::string::npos);
    // The closing tag at the very end shows that the page was written through to its end.
    EXPECT_TRUE(page.str().ends_with("</html>\n"));
  }
}
