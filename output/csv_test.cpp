/*
 * Tests the exact bytes a CsvRow appends to the string it is given. The rows are mostly
 * temporaries whose calls are chained and closed by End, so each expected text finishes with CR
 * LF. Text cells are checked for quoting and for the guard against formulas, and numbers for
 * reading back unchanged.
 */
#include "output/csv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

TEST(CsvRow, QuotesWhatAReaderWouldSplitAndNothingElse) {
  struct Case {
    const char* text;
    const char* field;
  };
  // The quotes around Red are doubled and the whole field gets its own pair, six in all. An empty
  // text is an empty field without quotes.
  const Case cases[] = {
      {"Plain", "Plain"},
      {"Blue, the Fast", "\"Blue, the Fast\""},
      {"The \"Red\" Baron", "\"The \"\"Red\"\" Baron\""},
      {"Two\nlines", "\"Two\nlines\""},
      {"Carriage\rreturn", "\"Carriage\rreturn\""},
      {"", ""},
      {"O'Brien", "O'Brien"},
  };
  for (const Case& c : cases) {
    std::string out;
    CsvRow(out).Text(c.text).End();
    EXPECT_EQ(out, std::string(c.field) + "\r\n") << c.text;
  }
}

TEST(CsvRow, TextsASpreadsheetWouldRunAsFormulasStayText) {
  struct Case {
    const char* text;
    const char* field;
  };
  // The added single quote goes inside the double quotes, and "=a,b" needs just one pair although
  // both its comma and its first character call for quoting.
  const Case cases[] = {
      {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
      {"@SUM(1+1)*cmd|' /C calc'!A0", "\"'@SUM(1+1)*cmd|' /C calc'!A0\""},
      {"+1-1", "\"'+1-1\""},
      {"-2", "\"'-2\""},
      {"\tTabbed", "\"'\tTabbed\""},
      {"\rReturned", "\"'\rReturned\""},
      {"=a,b", "\"'=a,b\""},
      // Only the first character makes a formula.
      {"Red-Baron", "Red-Baron"},
      {"a=b", "a=b"},
      {"Plain", "Plain"},
      {"'Quoted'", "'Quoted'"},
  };
  for (const Case& c : cases) {
    std::string out;
    CsvRow(out).Text(c.text).End();
    EXPECT_EQ(out, std::string(c.field) + "\r\n") << c.text;
  }
  // Numbers are numbers, whatever their sign.
  std::string out;
  // The same characters give two results: Number writes -1.25 bare, Text guards it. Negative zero
  // keeps its sign.
  CsvRow(out).Number(-1.25).Text("-1.25").Number(-0.0).Count(0).End();
  EXPECT_EQ(out, "-1.25,\"'-1.25\",-0,0\r\n");
}

TEST(CsvRow, NumbersReadBackAsTheSameDouble) {
  const double values[] = {0.1, 1.0 / 3,   2.834781234567891, -12.839,  1e-9,
                           360, 1234567.0, 6.02e23,           -0.00025, 0};
  for (double v : values) {
    std::string out;
    CsvRow(out).Number(v).End();
    // Without this check a shorter text would make size() - 2 wrap round, as the size is unsigned.
    ASSERT_GE(out.size(), 2u);
    const std::string field = out.substr(0, out.size() - 2);
    EXPECT_EQ(std::stod(field), v) << field;
    EXPECT_EQ(field.find(','), std::string::npos) << field;  // no thousands separator
  }
  std::string out;
  // The absent number and Empty each still take their comma, so later fields stay in their
  // columns.
  CsvRow(out).Number(0.5).Number(std::nullopt).Count(12).Empty().Text("x").End();
  EXPECT_EQ(out, "0.5,,12,,x\r\n");
}

TEST(CsvRow, EndsOnlyWhereTheWriterEndsIt) {
  // The line end is appended by End alone: a row going out of scope adds
  // nothing, so no allocation is left to a destructor.
  static_assert(std::is_nothrow_destructible_v<CsvRow>);
  std::string out;
  {
    CsvRow row(out);
    row.Text("lane").Count(1);
  }
  EXPECT_EQ(out, "lane,1");
  // A new row starts without a comma, so x lands right behind the unended "lane,1".
  CsvRow(out).Text("x").End();
  EXPECT_EQ(out, "lane,1x\r\n");
}
