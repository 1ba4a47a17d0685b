#ifndef RACE_APP_PROGRESS_LINE_H_
#define RACE_APP_PROGRESS_LINE_H_

#include <chrono>
#include <cstddef>
#include <iosfwd>

// The line "lane 3400 of 10000" on a terminal, for a race that takes long:
// shown once the race has run for about a second, updated in place, and
// cleared when the race is done, so that nothing of it stays on the screen.
class ProgressLine {
 public:
  // A race shorter than `quietStart` shows nothing.
  explicit ProgressLine(std::ostream& terminal,
                        std::chrono::milliseconds quietStart = std::chrono::seconds(1));
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // The race is at lane `lane` of `lanes`.
  void Show(std::size_t lane, std::size_t lanes);

 private:
  using Clock = std::chrono::steady_clock;

  std::ostream& terminal_;
  std::chrono::milliseconds quietStart_;
  Clock::time_point start_;
  Clock::time_point shown_;
  std::size_t width_ = 0;  // of the line on the screen; 0 when none is shown
};

#endif  // RACE_APP_PROGRESS_LINE_H_
