/*
 * Checks how a Tokenizer cuts a stream into tokens and what it reports about positions, marks and
 * failed reads. Each test sets up a tokenizer with a set of separators, which vanish, and a set of
 * delimiters, which come back as tokens of their own; either set may be empty. An empty token
 * means the end, so loops run until they get one. Offsets count input characters, escaping
 * backslashes included, not the characters of the returned tokens. Two small stream buffers serve
 * as inputs that count what is taken or fail partway.
 */
#include "racefile/tokenizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Collects tokens up to the first empty one, which is not added. Runs of separators must therefore
// not yield empty tokens, or the loop would stop early.
std::vector<std::string> AllTokens(Tokenizer& tokenizer) {
  std::vector<std::string> tokens;
  for (std::string t = tokenizer.NextToken(); !t.empty(); t = tokenizer.NextToken()) {
    tokens.push_back(t);
  }
  return tokens;
}

struct TokenCase {
  std::string input;
  std::string separators;
  std::string delimiters;
  std::vector<std::string> tokens;
};

TEST(Tokenizer, CutsInputByCharacterClass) {
  // In "  a b,,c=d " the blanks and commas only end tokens, while "=" is returned itself: a, b, c,
  // =, d. An escaping backslash drops out and keeps the next character in the token; one at the
  // very end just vanishes. The explicit length 4 is needed because that literal contains a zero
  // character.
  const std::vector<TokenCase> cases = {
      {"<race step=\"1\">\n", "", "<>", {"<", "race step=\"1\"", ">", "\n"}},
      {"><", "", "<>", {">", "<"}},
      {"a\\<b\\\\c\\>", "", "<>", {"a<b\\c>"}},
      {"\\<x", "", "<>", {"<x"}},
      {"ab\\", "", "<>", {"ab"}},
      {"\\", "", "<>", {}},
      {"", "", "<>", {}},
      {"a\r\nb", "", "<>", {"a\r\nb"}},
      {std::string("a\0\xff\x80", 4), "", "<>", {std::string("a\0\xff\x80", 4)}},
      {"  a b,,c=d ", " ,", "=", {"a", "b", "c", "=", "d"}},
      {"a\\ b", " ", "", {"a b"}},
      // Named in both sets, a character is a delimiter.
      {"axb", "x", "x", {"a", "x", "b"}},
      // A backslash named as a separator or delimiter escapes nothing.
      {"a\\b", "\\", "", {"a", "b"}},
      {"a\\b", "", "\\", {"a", "\\", "b"}},
      // Code 26 ends the input, also inside a token.
      {"ab\x1A<cd", "", "<>", {"ab"}},
      {"<\x1A>", "", "<>", {"<"}},
  };
  for (const TokenCase& c : cases) {
    std::istringstream in(c.input);
    Tokenizer tokenizer(in, c.separators, c.delimiters);
    EXPECT_EQ(AllTokens(tokenizer), c.tokens) << "input: " << c.input;
  }
}

TEST(Tokenizer, LongRunsComeBackWhole) {
  for (std::size_t length : {std::size_t{600}, std::size_t{70000}}) {
    std::string run;
    // The letters cycle, so a run put together from misplaced pieces can differ even when its
    // length is right.
    for (std::size_t i = 0; i < length; ++i) run.push_back(static_cast<char>('a' + i % 26));
    std::istringstream in(run + "<" + run);
    Tokenizer tokenizer(in, "", "<>");
    EXPECT_EQ(tokenizer.NextToken(), run);
    EXPECT_EQ(tokenizer.NextToken(), "<");
    EXPECT_EQ(tokenizer.NextToken(), run);
  }
}

TEST(Tokenizer, CutTokenIsConsumedWhole) {
  // Only the kept part is cut: the next token starts where the whole one
  // ended, and an escaped "<" still counts as a character of its token.
  const std::string run(600, 'r');
  // The first run fills offsets 0 to 599, "<" is at 600, the escaped "<x" runs from its backslash
  // at 601 to 603, "<" is at 604, and the second run follows.
  std::istringstream in(run + "<\\<x<" + run);
  Tokenizer tokenizer(in, "", "<>");
  EXPECT_EQ(tokenizer.NextToken(2), "rr");
  EXPECT_EQ(tokenizer.TokenStart(), 0u);
  EXPECT_EQ(tokenizer.Offset(), 600u);
  EXPECT_EQ(tokenizer.NextToken(2), "<");
  // The limit of 1 keeps just the "<" of "<x", so this is the escaped character and not a
  // delimiter, as the start at 601 confirms.
  EXPECT_EQ(tokenizer.NextToken(1), "<");
  EXPECT_EQ(tokenizer.TokenStart(), 601u);
  EXPECT_EQ(tokenizer.NextToken(2), "<");
  EXPECT_EQ(tokenizer.NextToken(1000), run);
  EXPECT_EQ(tokenizer.NextToken(1), "");
}

TEST(Tokenizer, EndOfInputGivesNothingEveryTime) {
  std::istringstream in("a<");
  Tokenizer tokenizer(in, "", "<>");
  EXPECT_EQ(AllTokens(tokenizer).size(), 2u);
  // Asking again after the end must neither return text nor move the offset beyond the 2
  // characters read.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(tokenizer.NextToken(), "");
  EXPECT_EQ(tokenizer.Offset(), 2u);
  EXPECT_FALSE(tokenizer.ReadFailed());
}

// An unbuffered input that counts the characters taken from it, to show that
// a replay does not read the input again.
class CountingBuf : public std::streambuf {
 public:
  explicit CountingBuf(std::string text) : text_(std::move(text)) {}
  std::size_t taken() const { return next_; }

 protected:
  // Looks at the next character without taking it; to_int_type keeps a byte such as 0xFF distinct
  // from eof.
  int_type underflow() override {
    return next_ < text_.size() ? traits_type::to_int_type(text_[next_]) : traits_type::eof();
  }
  // No get area is set, so the inherited uflow has nothing to step through and this one advances
  // instead. The end is not counted, which keeps taken() within the text size.
  int_type uflow() override {
    const int_type c = underflow();
    if (c != traits_type::eof()) ++next_;
    return c;
  }

 private:
  std::string text_;
  std::size_t next_ = 0;
};

TEST(Tokenizer, RestoreReplaysAcrossTheOldChunkBoundaryWithoutReadingAgain) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "ab\\<c";  // 300 characters
  text += "<tail>";
  CountingBuf buf(text);
  std::istream in(&buf);
  Tokenizer tokenizer(in, "", "<>");
  tokenizer.PushMark();
  const std::vector<std::string> first = AllTokens(tokenizer);
  // The four tokens are the 240 kept characters, "<", "tail" and ">".
  ASSERT_EQ(first.size(), 4u);
  EXPECT_EQ(first[0].size(), 240u);  // 60 escapes dropped
  EXPECT_EQ(buf.taken(), text.size());
  // The mark was pushed before the first read, so this goes back to offset 0, and the repeat has
  // to come from held characters: taken() stays at 306.
  tokenizer.RestoreMark();
  EXPECT_EQ(tokenizer.Offset(), 0u);
  EXPECT_EQ(AllTokens(tokenizer), first);
  EXPECT_EQ(buf.taken(), text.size());
}

TEST(Tokenizer, TokenStartAndOffsetAreInputBytes) {
  // By offset: a 0, b 1, backslash 2, escaped "<" 3, c 4, "<" 5, backslash 6, x 7, ">" 8.
  std::istringstream in("ab\\<c<\\x>");
  Tokenizer tokenizer(in, "", "<>");
  tokenizer.PushMark();
  EXPECT_EQ(tokenizer.NextToken(), "ab<c");
  EXPECT_EQ(tokenizer.TokenStart(), 0u);
  EXPECT_EQ(tokenizer.Offset(), 5u);  // the "<" was given back
  EXPECT_EQ(tokenizer.NextToken(), "<");
  EXPECT_EQ(tokenizer.TokenStart(), 5u);
  EXPECT_EQ(tokenizer.NextToken(), "x");
  EXPECT_EQ(tokenizer.TokenStart(), 6u);  // the escaping backslash
  // Replayed characters have the same offsets.
  tokenizer.RestoreMark();
  tokenizer.NextToken();
  EXPECT_EQ(tokenizer.NextToken(), "<");
  EXPECT_EQ(tokenizer.TokenStart(), 5u);
}

TEST(Tokenizer, DroppingTheOnlyMarkKeepsOnlyPendingCharacters) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "<probe at=\"1\"> ";
  std::istringstream in(text);
  Tokenizer tokenizer(in, "", "<>");
  tokenizer.PushMark();
  std::size_t most = 0;
  // Consume tag by tag as the element reader does: the history stays small.
  while (!tokenizer.NextToken().empty()) {
    // Dropping before pushing leaves no older mark to hold the history; at most the one character
    // read ahead to end a token may remain.
    tokenizer.DropMark();
    tokenizer.PushMark();
    most = std::max(most, tokenizer.Held());
  }
  EXPECT_LE(most, 1u);
}

// An input whose device fails after some characters, as a file stream
// reports an unreadable disk.
class FailingBuf : public std::streambuf {
 public:
  explicit FailingBuf(std::string text) : text_(std::move(text)) {}

 protected:
  // Throws where CountingBuf returns eof. The input functions of std::istream catch such an
  // exception and set badbit.
  int_type underflow() override {
    if (next_ < text_.size()) return traits_type::to_int_type(text_[next_]);
    throw std::runtime_error("device failed");
  }
  int_type uflow() override {
    const int_type c = underflow();
    // Not reached when underflow throws, so each later attempt fails again.
    ++next_;
    return c;
  }

 private:
  std::string text_;
  std::size_t next_ = 0;
};

TEST(Tokenizer, ReadErrorEndsInputAndIsReported) {
  FailingBuf buf("<ra");
  std::istream in(&buf);
  Tokenizer tokenizer(in, "", "<>");
  EXPECT_EQ(tokenizer.NextToken(), "<");
  // The failure ends this token, yet the characters read before it are still returned.
  EXPECT_EQ(tokenizer.NextToken(), "ra");
  EXPECT_EQ(tokenizer.NextToken(), "");
  EXPECT_EQ(tokenizer.NextToken(), "");
  EXPECT_TRUE(tokenizer.ReadFailed());
}

TEST(Tokenizer, ReadsNamedFileOrStandardInput) {
  const std::string path = testing::TempDir() + "tokenizer_test_input.xml";
  {
    // Binary mode keeps "\r\n" as written on platforms that translate line ends.
    std::ofstream out(path, std::ios::binary);
    out << "<race>\r\n";
  }
  Tokenizer fromFile(path, "", "<>");
  ASSERT_TRUE(fromFile.IsOpen());
  EXPECT_EQ(AllTokens(fromFile), (std::vector<std::string>{"<", "race", ">", "\r\n"}));
  std::remove(path.c_str());

  Tokenizer missing(path, "", "<>");
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_EQ(missing.NextToken(), "");

  std::istringstream console("<car>");
  // An empty path selects standard input, fed here from a string.
  std::streambuf* saved = std::cin.rdbuf(console.rdbuf());
  Tokenizer fromConsole("", "", "<>");
  const std::vector<std::string> tokens = AllTokens(fromConsole);
  // Put back before console is destroyed, since std::cin would otherwise keep a pointer to a dead
  // buffer.
  std::cin.rdbuf(saved);
  EXPECT_EQ(tokens, (std::vector<std::string>{"<", "car", ">"}));
}

}  // namespace
