/*
 * Drives RaceInput through string streams, a hand-made stream buffer, a named file and a
 * redirected std::cin, and compares the bytes, positions and state it reports. Each test drains
 * the input with SeenFrom, which alternates between From for a view at an offset and More when
 * that view is empty, and then asks about errors, limits or lines.
 */
#include "racefile/race_input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// Everything the input lets be seen from `offset` on, reading as needed.
std::string SeenFrom(RaceInput& input, std::uint64_t offset) {
  std::string seen;
  for (;;) {
    const std::string_view view = input.From(offset);
    // An empty view alone is not the end: the text is complete only when More also returns false,
    // otherwise the same offset is asked for again.
    if (view.empty() && !input.More(offset)) return seen;
    seen.append(view);
    offset += view.size();
  }
}

// An unbuffered input that counts the bytes taken from it, and that fails
// like an unreadable disk after them when asked to.
class CountingBuf : public std::streambuf {
 public:
  explicit CountingBuf(std::string text, bool failAtEnd = false)
      : text_(std::move(text)), failAtEnd_(failAtEnd) {}
  std::size_t taken() const { return next_; }

 protected:
  int_type underflow() override {
    if (next_ < text_.size()) return traits_type::to_int_type(text_[next_]);
    // The read functions of std::istream catch this and set badbit, so it appears as a read error
    // and not as an exception.
    if (failAtEnd_) throw std::runtime_error("device failed");
    return traits_type::eof();
  }
  // The inherited uflow would advance a get pointer, which this buffer never sets, so the step is
  // made and counted here.
  int_type uflow() override {
    const int_type c = underflow();
    if (c != traits_type::eof()) ++next_;
    return c;
  }

 private:
  std::string text_;
  bool failAtEnd_;
  std::size_t next_ = 0;
};

TEST(RaceInput, EndsAtTheEndOfTextCharacterOrAReadError) {
  std::istringstream withEnd(std::string("<a>\x1A<b>", 7));
  RaceInput ended(withEnd);
  EXPECT_EQ(SeenFrom(ended, 0), "<a>");
  EXPECT_FALSE(ended.ReadFailed());

  CountingBuf failing("<ra", true);
  std::istream in(&failing);
  RaceInput failed(in);
  EXPECT_EQ(SeenFrom(failed, 0), "<ra");
  EXPECT_TRUE(failed.ReadFailed());
  EXPECT_EQ(failed.At(3), -1);
}

TEST(RaceInput, LooksAgainWithoutReadingAgain) {
  const std::string text(300, 'x');
  CountingBuf buf(text + "<tail>");
  std::istream in(&buf);
  RaceInput input(in);
  EXPECT_EQ(SeenFrom(input, 0), text + "<tail>");
  const std::size_t taken = buf.taken();
  EXPECT_EQ(input.At(300), '<');
  EXPECT_EQ(SeenFrom(input, 0), text + "<tail>");
  // An unchanged count shows that At and the second walk from 0 were served from bytes already
  // held.
  EXPECT_EQ(buf.taken(), taken);
}

TEST(RaceInput, SeesAtMostTheHeldLimitFromTheLastRelease) {
  std::istringstream in(std::string(100, 'x'));
  RaceInput input(in);
  input.SetHeldLimit(30);
  EXPECT_EQ(SeenFrom(input, 0).size(), 30u);
  EXPECT_TRUE(input.HeldLimitReached());
  // Released further on, the bytes after the limit can be seen.
  input.Release(20);
  // The limit counts from the release: 20 + 30 = 50, so bytes 20 to 49 are seen.
  EXPECT_EQ(SeenFrom(input, 20).size(), 30u);
  input.Release(90);
  EXPECT_EQ(SeenFrom(input, 90).size(), 10u);
}

TEST(RaceInput, PositionsCountLinesAcrossReleases) {
  std::istringstream in("ab\ncd\r\nef\ngh");
  RaceInput input(in);
  SeenFrom(input, 0);
  struct Case {
    std::uint64_t release, offset;
    std::size_t line, column;
  } cases[] = {
      {0, 0, 1, 1}, {0, 2, 1, 3},  // the line feed ends line 1
      {0, 3, 2, 1}, {0, 5, 2, 3},  // a carriage return is a byte
      {4, 8, 3, 2},                // released in the middle of a line
      {8, 9, 3, 3}, {10, 11, 4, 2}, {11, 11, 4, 2},
  };
  for (const Case& c : cases) {
    input.Release(c.release);
    const LineColumn at = input.PositionOf(c.offset);
    EXPECT_EQ(at.line, c.line) << c.offset;
    EXPECT_EQ(at.column, c.column) << c.offset;
  }
}

TEST(RaceInput, ReadsNamedFileOrStandardInput) {
  const std::string path = testing::TempDir() + "race_input_test.xml";
  {
    // The inner scope closes the stream, so the text is in the file before it is read back.
    std::ofstream out(path, std::ios::binary);
    out << "<race>\r\n";
  }
  RaceInput fromFile(path);
  ASSERT_TRUE(fromFile.IsOpen());
  EXPECT_EQ(SeenFrom(fromFile, 0), "<race>\r\n");
  std::remove(path.c_str());

  RaceInput missing(path);
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_NE(missing.OpenErrno(), 0);
  EXPECT_EQ(SeenFrom(missing, 0), "");

  std::istringstream console("<car>");
  std::streambuf* saved = std::cin.rdbuf(console.rdbuf());
  RaceInput fromConsole("");
  const std::string seen = SeenFrom(fromConsole, 0);
  // Restored before `console` goes out of scope, or std::cin would keep a dangling buffer.
  std::cin.rdbuf(saved);
  EXPECT_EQ(seen, "<car>");
}

}  // namespace
