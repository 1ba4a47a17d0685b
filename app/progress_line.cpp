#include "app/progress_line.h"

#include <ostream>
#include <string>

#include "base/text.h"

namespace {

// The line is written again at most this often.
constexpr std::chrono::milliseconds kRefresh{100};

}  // namespace

ProgressLine::ProgressLine(std::ostream& terminal, std::chrono::milliseconds quietStart)
    : terminal_(terminal), quietStart_(quietStart), start_(Clock::now()), shown_(start_) {}

ProgressLine::~ProgressLine() {
  if (width_ == 0) return;
  // Blanked a character at a time: the line also goes when the program
  // ends for lack of memory, where no text can be made for it.
  terminal_ << '\r';
  for (std::size_t i = 0; i < width_; ++i) terminal_.put(' ');
  terminal_ << '\r' << std::flush;
}

void ProgressLine::Show(std::size_t lane, std::size_t lanes) {
  const Clock::time_point now = Clock::now();
  // The refresh limit holds only once a line is on the screen, so the first one waits for
  // quietStart_ alone.
  if (now - start_ < quietStart_ || (width_ > 0 && now - shown_ < kRefresh)) return;
  shown_ = now;
  std::string line = "lane " + IntToStr(static_cast<long long>(lane)) + " of " +
                     IntToStr(static_cast<long long>(lanes));
  const std::size_t width = line.size();
  if (width < width_) line.append(width_ - width, ' ');
  terminal_ << '\r' << line << std::flush;
  if (width > width_) width_ = width;
}
