/*
 * Feeds short XML texts to RaceReport::Load and checks the title, step, file name and probes that
 * it keeps, including what remains after a failed load. One test also puts a real file in the
 * temporary directory to show that loading leaves it alone.
 */
#include "report/race_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "racefile/element_reader.h"
#include "tests/support/text_reader.h"

namespace {

struct Loaded {
  RaceReport report;
  bool loaded = false;
};

// The stream and the reader end with this call, so the tests look at what the report itself holds.
// The report comes back even when loading failed.
std::unique_ptr<Loaded> LoadReport(const std::string& text) {
  auto l = std::make_unique<Loaded>();
  std::istringstream in(text);
  ElementReader reader(in);
  l->loaded = l->report.Load(reader);
  return l;
}

// Gives an empty string for a file that cannot be opened.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(RaceReportLoad, ProbesInFileOrderWithTheirKinds) {
  auto l = LoadReport(
      "<report title=\"Heat 1\">"
      "<probe value=\"72\" trigger=\"Position\" />"
      "<probe value=\"1.5\" trigger=\"Time\" />"
      "<probe value=\"100\" trigger=\"Speed\" />"
      "<probe value=\"3\" trigger=\"Acceleration\" />"
      "<probe value=\"20\" trigger=\"position\" />"  // case matters: unknown words are positions
      "<probe value=\"30\" trigger=\"speed\" />"
      "<probe value=\"-10000\" />"  // the marker of a probe without a value
      "<probe value=\"x\" />"
      "<probe />"
      "<probe value=\"-10000.001\" />"
      "</report>");
  ASSERT_TRUE(l->loaded);
  EXPECT_EQ(l->report.Title(), "Heat 1");
  const ProbeList& probes = l->report.Probes();
  struct Expected {
    double value;
    int kind;
  } expected[] = {{72, kPositionProbe},        {1.5, kTimeProbe},    {100, kSpeedProbe},
                  {3, kAccelerationProbe},     {20, kPositionProbe}, {30, kPositionProbe},
                  {-10000.001, kPositionProbe}};
  // Stops before the loop can dereference a missing probe. Ten probes are written and seven kept:
  // the marker value, the unreadable one and the one without a value are dropped, while -10000.001
  // stays because the marker is compared exactly.
  ASSERT_EQ(probes.Count(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    // Probe numbers start at 1, the expected array at 0.
    EXPECT_EQ(probes.Item(i + 1)->value, expected[i].value) << i;
    EXPECT_EQ(probes.Item(i + 1)->kind, expected[i].kind) << i;
  }
}

TEST(RaceReportLoad, DefaultsAndFailures) {
  auto plain = LoadReport("<report></report>");
  EXPECT_TRUE(plain->loaded);
  EXPECT_EQ(plain->report.Title(), "Race Report");
  // The default of the element's attribute, not the 12 of a report that has read no element.
  EXPECT_EQ(plain->report.Step(), 10000);
  EXPECT_EQ(plain->report.FileName(), "");  // standard output

  EXPECT_FALSE(LoadReport("<track></track>")->loaded);  // not next: nothing read
  // A probe written with a separate closing tag makes the load fail, and so does a missing end of
  // the report.
  EXPECT_FALSE(LoadReport("<report><probe value=\"1\"></probe></report>")->loaded);
  EXPECT_FALSE(LoadReport("<report><probe value=\"1\" />")->loaded);
}

TEST(RaceReportLoad, LoadingTouchesNoFileAndTheLastReportElementNamesIt) {
  std::string path = ::testing::TempDir() + "race_report_test.txt";
  // The temporary stream closes at the end of this statement, so the contents are on disk before
  // the load.
  std::ofstream(path) << "old contents";
  {
    auto l = LoadReport("<report file=\"" + path + "\"><probe value=\"1\"></probe></report>");
    EXPECT_FALSE(l->loaded);
    // Attributes read before the failure are kept.
    EXPECT_EQ(l->report.FileName(), path);
  }
  EXPECT_EQ(ReadFile(path), "old contents");
  std::remove(path.c_str());

  TextReader reader(
      "<report file=\"first.txt\" title=\"A\"><probe value=\"1\" /></report>"
      "<report file=\"second.txt\"><probe value=\"2\" /></report>");
  RaceReport report;
  // Both loads use one reader, so the second goes on where the first stopped.
  ASSERT_TRUE(report.Load(*reader) && report.Load(*reader));
  EXPECT_EQ(report.FileName(), "second.txt");
  EXPECT_EQ(report.Title(), "Race Report");  // the later element's own default
  EXPECT_EQ(report.Probes().Count(), 2u);
}
