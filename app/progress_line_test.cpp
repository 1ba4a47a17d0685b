#include "app/progress_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

TEST(ProgressLine, NothingForAShortRace) {
  std::ostringstream terminal;
  {
    ProgressLine line(terminal);
    line.Show(1, 2);
    line.Show(2, 2);
  }
  EXPECT_EQ(terminal.str(), "");
}

TEST(ProgressLine, ALongRaceShowsItsLaneInPlaceAndClearsItAtTheEnd) {
  std::ostringstream terminal;
  {
    ProgressLine line(terminal, std::chrono::milliseconds(0));
    line.Show(9, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    line.Show(10, 10);
  }
  // Each line starts at the left edge and covers the one before; the last
  // write leaves blanks where the line was.
  EXPECT_EQ(terminal.str(), "\rlane 9 of 10\rlane 10 of 10\r             \r");
}
