/*
 * Checks how TagScanner cuts small inputs into tags, and how much text it takes and holds while
 * doing so. Most tests put a string behind a stream and call Next and Consume in turn, as AllTags
 * does until a tag with empty text marks the end. Expected values are byte offsets counted by hand
 * from the literals, so changing a character shifts every number after it. Two stream buffers of
 * the file's own stand in where a string stream can't count reads or run on without end.
 */
#include "racefile/tag_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

// The part of a ScannedTag that the tables compare. The defaulted equality lets EXPECT_EQ compare
// single tags and whole vectors of them.
struct Tag {
  std::uint64_t start;
  std::string text;
  bool operator==(const Tag&) const = default;
};

// Lets a failed EXPECT_EQ print a tag in readable form, such as 19:"car", instead of its raw
// bytes.
std::ostream& operator<<(std::ostream& out, const Tag& tag) {
  return out << tag.start << ":\"" << tag.text << '"';
}

// Every tag of the text, consumed one after the other, and where the search
// for one more stopped.
std::vector<Tag> AllTags(const std::string& text, std::uint64_t* end = nullptr) {
  std::istringstream in(text);
  TagScanner scanner(in);
  std::vector<Tag> tags;
  for (;;) {
    const ScannedTag& tag = scanner.Next();
    // Empty text is the stop signal, so this loop suits only inputs whose tags all have text; an
    // empty one would end the list early.
    if (tag.text.empty()) {
      if (end != nullptr) *end = tag.start;
      return tags;
    }
    // Next gives a reference into the scanner, so the tag is copied before Consume moves on.
    tags.push_back({tag.start, tag.text});
    scanner.Consume();
  }
}

TEST(TagScanner, FindsTagsBetweenDelimiters) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<Tag> tags;
    std::uint64_t end;
  };
  // Offsets count the backslashes: in the escapes case the tag begins at 4, after a, backslash,
  // "<" and b. In the case with "<a>" inside a comment, the comment takes that "<" with it, so a
  // is plain text and only b is found. The last literal is split in two because the c and d would
  // otherwise be read as more hex digits of the code before them.
  const std::vector<Case> cases = {
      {"tags and text", "<race step=\"1\">\n x <car>", {{0, "race step=\"1\""}, {19, "car"}}, 24},
      {"escapes", "a\\<b<x\\>y\\\\z>", {{4, "x>y\\z"}}, 13},
      {"a backslash at the end escapes nothing", "<ab\\", {{0, "ab"}}, 4},
      {"a \"<\" ends the tag before it, which takes it", "<a <b>", {{0, "a "}}, 6},
      {"comments are skipped", "<!-- a\n b --><c>", {{13, "c"}}, 16},
      {"a comment ends at the next delimiter, which it takes", "<!-- <a> --><b>", {{12, "b"}}, 15},
      {"an escaped comment start", "<\\!--x><y>", {{7, "y"}}, 10},
      {"an escaped \"<\" in a word does not", "x\\<>y\\<z<a>", {{8, "a"}}, 11},
      {"code 26 ends the input", std::string("<a>\x1A<b>", 7), {{0, "a"}}, 3},
      {"also inside a tag",
       std::string("<ab\x1A"
                   "cd>",
                   7),
       {{0, "ab"}},
       3},
  };
  for (const Case& c : cases) {
    std::uint64_t end = 0;
    EXPECT_EQ(AllTags(c.text, &end), c.tags) << c.what;
    EXPECT_EQ(end, c.end) << c.what;
  }
}

// What a search finds at such a place can name no element: a delimiter, or
// nothing at the end of the input.
TEST(TagScanner, TagsThatCanNameNothing) {
  struct Case {
    const char* what;
    std::string text;
    Tag tag;
  } cases[] = {
      {"a delimiter right after \"<\"", "<<a>", {0, "<"}},
      {"a \"<\" at the end", "ab <", {3, ""}},
      {"an escaped \"<\" alone", "x>\\<>y", {2, ">"}},
      {"an escaped \"<\" alone at the end", "x>\\<", {2, ""}},
      {"the same before a lone backslash", "\\<\\", {0, ""}},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    TagScanner scanner(in);
    // Next is called once and nothing is consumed, because these cases are about the first find
    // alone; AllTags would drop the finds with empty text.
    const ScannedTag& tag = scanner.Next();
    EXPECT_EQ((Tag{tag.start, tag.text}), c.tag) << c.what;
  }
}

TEST(TagScanner, KeepsTheBeginningOfALongTagAndConsumesItWhole) {
  // Far longer than kKeptTagText, so the kept text has to be cut. The second tag's start shows
  // that the whole name was consumed: one "<", 5000 letters and one ">" put it at 5002.
  const std::string name(5000, 'n');
  const std::vector<Tag> tags = AllTags("<" + name + "><b>");
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(tags[0].text, name.substr(0, TagScanner::kKeptTagText));
  EXPECT_EQ(tags[1], (Tag{5002, "b"}));
}

TEST(TagScanner, OffsetsOfTheTextLeaveOutTheBackslashes) {
  std::istringstream in("  <a\\\"b\\\\c>");
  TagScanner scanner(in);
  const ScannedTag& tag = scanner.Next();
  ASSERT_EQ(tag.text, "a\"b\\c");
  // The tag's "<" stands at 2 and a at 3; the backslash at 4 is passed over, so the quote is at 5.
  // The escaped backslash is at 8, its own place and not that of the one before it at 7.
  const std::uint64_t offsets[] = {3, 5, 6, 8, 9, 10};  // the last: one past the text
  for (std::size_t i = 0; i < std::size(offsets); ++i) EXPECT_EQ(tag.OffsetOf(i), offsets[i]) << i;
  EXPECT_EQ(tag.startPosition.column, 3u);
}

// An unbuffered input that counts the bytes taken from it.
class CountingBuf : public std::streambuf {
 public:
  // No get area is ever set, so each character extracted goes through uflow, which counts it,
  // while underflow only peeks. With a buffered block the count would show the block's size and
  // not what the scanner asked for.
  explicit CountingBuf(std::string text) : text_(std::move(text)) {}
  std::size_t taken() const { return next_; }

 protected:
  int_type underflow() override {
    return next_ < text_.size() ? traits_type::to_int_type(text_[next_]) : traits_type::eof();
  }
  int_type uflow() override {
    const int_type c = underflow();
    if (c != traits_type::eof()) ++next_;
    return c;
  }

 private:
  std::string text_;
  std::size_t next_ = 0;
};

TEST(TagScanner, GivesTheSameTagUntilItIsConsumed) {
  CountingBuf buf("<!-- c --> text <car name=\"x\"> more");
  std::istream in(&buf);
  TagScanner scanner(in);
  const ScannedTag& first = scanner.Next();
  // Noted before the repeated calls: the same count afterwards proves that they were answered
  // without touching the input.
  const std::size_t taken = buf.taken();
  EXPECT_EQ(first.text, "car name=\"x\"");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(scanner.Next().start, 16u);
  EXPECT_EQ(buf.taken(), taken);
  scanner.Consume();
  EXPECT_TRUE(scanner.Next().text.empty());
}

// Endless input: the text of `head`, then `fill` forever.
class EndlessBuf : public std::streambuf {
 public:
  // The get area points into the member head_, not the parameter, because the characters must
  // outlive the constructor.
  EndlessBuf(std::string head, char fill) : head_(std::move(head)), fill_(fill) {
    setg(head_.data(), head_.data(), head_.data() + head_.size());
  }

 protected:
  int_type underflow() override {
    // Reached when the head or the block before is used up. The same block is filled and offered
    // again, so the input never ends, yet costs just kBlock bytes.
    block_.assign(kBlock, fill_);
    setg(block_.data(), block_.data(), block_.data() + block_.size());
    return traits_type::to_int_type(fill_);
  }

 private:
  static constexpr std::size_t kBlock = 4096;
  std::string head_;
  std::string block_;
  char fill_;
};

TEST(TagScanner, HoldsNoMoreThanTheLimitOfEndlessText) {
  constexpr std::size_t kLimit = 1 << 20;
  EndlessBuf buf("<a>", 'x');
  std::istream in(&buf);
  TagScanner scanner(in);
  scanner.SetHeldLimit(kLimit);
  ASSERT_EQ(scanner.Next().text, "a");
  scanner.Consume();
  const ScannedTag& end = scanner.Next();
  EXPECT_TRUE(end.text.empty());
  // The count restarts after "<a>", which is 3 bytes long, so the search gives up exactly kLimit
  // characters later. Without the limit this call would not return.
  EXPECT_EQ(end.start, 3 + kLimit);
  EXPECT_TRUE(scanner.Input().HeldLimitReached());
  EXPECT_LE(scanner.Input().Held(), 3 * kLimit);
}

TEST(TagScanner, TheLimitCountsFromWhatWasConsumed) {
  // "<b>" ends 3 + 40 + 3 bytes in: within a limit of 43 after "<a>", cut
  // short by one of 42.
  const std::string text = "<a>" + std::string(40, 'x') + "<b>";
  for (const std::size_t limit : {std::size_t{43}, std::size_t{42}}) {
    std::istringstream in(text);
    TagScanner scanner(in);
    scanner.SetHeldLimit(limit);
    ASSERT_EQ(scanner.Next().text, "a");
    scanner.Consume();
    const ScannedTag& b = scanner.Next();
    EXPECT_EQ(b.text, "b") << limit;
    // With 42, the 40 x's, the "<" and the b use up the limit. The text is therefore already
    // complete, but its ">" would be the 43rd character and is not read.
    EXPECT_EQ(b.closed, limit == 43) << limit;
    // Cut short by the limit, not by a delimiter: no tag the reader takes.
    EXPECT_EQ(b.overLimit, limit == 42) << limit;
    EXPECT_EQ(scanner.Input().HeldLimitReached(), limit == 42) << limit;
  }
}

TEST(TagScanner, CommentsAreNeverHeld) {
  constexpr std::size_t kLimit = 1 << 16;
  // The comment is eight times the limit, so the tag behind it can be reached only if the
  // comment's text is released while it is being skipped.
  const std::string text = "<!--" + std::string(8 * kLimit, 'c') + "--><race>";
  std::istringstream in(text);
  TagScanner scanner(in);
  scanner.SetHeldLimit(kLimit);
  EXPECT_EQ(scanner.Next().text, "race");
  EXPECT_FALSE(scanner.Input().HeldLimitReached());
}

}  // namespace
