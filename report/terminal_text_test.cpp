#include "report/terminal_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>

namespace {

// What reaches the terminal of `text` written in pieces of `piece` bytes.
std::string Shown(const std::string& text, std::size_t piece) {
  std::ostringstream terminal;
  {
    TerminalTextBuf buffer(*terminal.rdbuf());
    std::ostream out(&buffer);
    for (std::size_t at = 0; at < text.size(); at += piece) out << text.substr(at, piece);
    out.flush();
  }
  return terminal.str();
}

}  // namespace

TEST(TerminalTextBuf, EscapesControlsAndKeepsLineEndsAndText) {
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"Red Baron 2.947\n", "Red Baron 2.947\n"},
      {"a,b\r\n", "a,b\r\n"},
      {"\x1b]0;owned\x07title", "\\x1b]0;owned\\x07title"},
      {"\x1b[2J", "\\x1b[2J"},
      {"over\rwritten\n", "over\\rwritten\n"},
      {"tab\there", "tab\\there"},
      {"Fa\u00e7ade \u20ac", "Fa\u00e7ade \u20ac"},
      {"\xff\xc2\x9b", "\\xff\\xc2\\x9b"},  // not UTF-8; a C1 control
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Shown(c.text, 1), c.shown) << c.text;
    EXPECT_EQ(Shown(c.text, 64), c.shown) << c.text;
  }
}

TEST(TerminalTextBuf, SequencesCutBetweenBlocksStayWhole) {
  // A long text passes on in blocks; the pattern's odd length puts every
  // part of a UTF-8 sequence and of a CR LF at some block's end.
  std::string text;
  std::string shown;
  for (int i = 0; i < 40000; ++i) {
    text += "\xe2\x82\xac\r\n\xc3\xa9\x1b";
    shown += "\xe2\x82\xac\r\n\xc3\xa9\\x1b";
  }
  EXPECT_EQ(Shown(text, 1), shown);
  EXPECT_EQ(Shown(text, 5), shown);
}

TEST(TerminalTextBuf, AFailingTerminalFailsTheStream) {
  // A terminal that takes nothing, as a closed one.
  struct Refusing : std::stringbuf {
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
  } refusing;
  TerminalTextBuf buffer(refusing);
  std::ostream out(&buffer);
  out << "text\n" << std::flush;
  EXPECT_TRUE(out.bad());
}
