/*
 * Pins down the syntax that the race file reader accepts, by running short in-memory texts through
 * it and comparing tag texts, positions, the stack of open elements and warnings. Searches depend
 * on order: a search looks only at the next tag, so a failed one must leave that tag for the
 * following call, and many tests fail a search on purpose before a matching one. The tests on
 * pieces cut an element out of a text, read it with a second reader and demand the same results as
 * reading in place. The last tests call the attribute and number functions directly, without a
 * reader.
 */
#include "racefile/element_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/text_reader.h"

namespace {

using Reader = TextReader;

// Opens "race", then reads its "step" like the race loader, and checks
// that "race" closes.
std::optional<double> RaceStep(const std::string& text) {
  Reader reader(text);
  const std::string attrs = reader->OpenElement("race");
  // A found tag can't give an empty text, because the text begins with the name: "<race>" gives
  // "race". Empty therefore means that the tag was not found.
  if (attrs.empty()) return std::nullopt;
  // The -1 marks a race that loads but whose step can't be read, which the cases keep apart from a
  // race that doesn't load at all.
  const double step = RealAttr(attrs, "step", -1);
  // The closing tag is looked for straight after the opening one, so only plain text and comments
  // may stand between them.
  if (!reader->CloseElement("race")) return std::nullopt;
  return step;
}

TEST(ElementReader, FileSyntax) {
  struct Case {
    const char* what;
    std::string text;
    std::optional<double> step;  // none: the race does not load
  };
  // Rows that expect -1 did find the tag and failed only in the attribute lookup. In title="step"
  // step="2" the first "step" is the title's value and is followed by a quote, not by "=", so the
  // lookup gives up without trying the second.
  const std::vector<Case> cases = {
      {"plain", "<race step=\"2\"></race>", 2},
      {"text around tags", "junk\n<race step=\"2\">\n text \n</race>\n", 2},
      {"comment first", "<!-- a race -->\n<race step=\"2\"></race>", 2},
      {"comment needs no dashes at its end", "<!-- a race ><race step=\"2\"></race>", 2},
      {"comment inside", "<race step=\"2\"><!-- <\\/race\\> --></race>", 2},
      {"xml declaration first", "<?xml version=\"1.0\"?><race step=\"2\"></race>", std::nullopt},
      {"blank before the name", "< race step=\"2\"></race>", std::nullopt},
      {"line break after the name", "<race\nstep=\"2\"></race>", std::nullopt},
      {"tab after the name", "<race\tstep=\"2\"></race>", std::nullopt},
      {"name alone", "<race></race>", -1},
      {"case matters", "<Race step=\"2\"></Race>", std::nullopt},
      {"longer name", "<races step=\"2\"></races>", std::nullopt},
      {"closing tag with a blank", "<race step=\"2\"></race >", 2},
      {"closing tag with more", "<race step=\"2\"></race of cars>", 2},
      {"closing tag misspelt", "<race step=\"2\"></rac>", std::nullopt},
      {"escaped brackets in a value", "<race step=\"2\" title=\"a\\>b\\<c\"></race>", 2},
      {"attribute hidden by another name", "<race title=\"step\" step=\"2\"></race>", -1},
      {"blank before the equals", "<race step =\"2\"></race>", -1},
      {"unclosed tag at the end", "<race step=\"2\"", std::nullopt},
      {"nothing", "", std::nullopt},
      {"no tag at all", "race step=\"2\" /race", std::nullopt},
      {"a lone bracket", "<", std::nullopt},
  };
  for (const Case& c : cases) {
    // An empty optional equals only another empty one, so a race that doesn't load can't pass for
    // one that loads with -1.
    EXPECT_EQ(RaceStep(c.text), c.step) << c.what;
  }
}

TEST(ElementReader, TagTextIsWholeTextCutTo255) {
  Reader reader("<race step=\"0.5\" track=\"Model\">");
  EXPECT_EQ(reader->OpenElement("race"), "race step=\"0.5\" track=\"Model\"");

  // Attributes past the 255th character of the tag text are not seen.
  const std::string filler(240, 'x');
  // The opening part up to the filler has 8 characters and the filler 240, so the quote after it
  // is the 249th and the "=" of step the 255th. The cut text ends in "step=" with the value just
  // outside, and the lookup falls back to -1.
  Reader longTag("<race a=\"" + filler + "\" step=\"2\"><!--" + std::string(600, '-') +
                 "--></race>");
  const std::string attrs = longTag->OpenElement("race");
  EXPECT_EQ(attrs.size(), kMaxTagText);
  EXPECT_EQ(RealAttr(attrs, "step", -1), -1);
  // Only the returned text is cut. The reader must still have consumed the whole long tag, and now
  // skips a comment of over 600 characters to get here.
  EXPECT_TRUE(longTag->CloseElement("race"));
}

TEST(ElementReader, FailedSearchLeavesInputUnchanged) {
  Reader reader("<race>\n<track>\n<ramp/>\n</track></race>");
  ASSERT_FALSE(reader->OpenElement("race").empty());
  // Loaders try the children they accept one after the other.
  EXPECT_EQ(reader->OpenElement("car"), "");
  // This fails because "<track>" is the next tag, although "race" is open. The search must not
  // consume "<track>", or the following line would fail.
  EXPECT_FALSE(reader->CloseElement("race"));
  ASSERT_FALSE(reader->OpenElement("track").empty());
  EXPECT_EQ(reader->OpenLeaf("flat"), "");
  // A leaf needs a blank between its name and a "/".
  EXPECT_EQ(reader->OpenLeaf("ramp"), "");
  // "<ramp/>" has the text "ramp/", where the name is followed by neither a blank nor the end, so
  // no search for "ramp" takes it. It stays the next tag and blocks the closing of its parent as
  // well.
  EXPECT_FALSE(reader->CloseElement("track"));
  // The failed searches for "flat" and "ramp" stopped at the same tag, but the position kept is
  // the one from the latest failure, that of "/track".
  EXPECT_EQ(reader->LastMismatch().tagText, "ramp/");
}

TEST(ElementReader, LeafWrittenWithTrailingSlash) {
  Reader reader("<track><ramp /><ramp height=\"3\"/><flat length=\"9\" /></track>");
  ASSERT_FALSE(reader->OpenElement("track").empty());
  // The slash is part of the returned text. It does no harm to the attribute lookup, which needs
  // only the name, "=" and two quotes.
  EXPECT_EQ(reader->OpenLeaf("ramp"), "ramp /");
  EXPECT_EQ(RealAttr(reader->OpenLeaf("ramp"), "height", 0), 3);
  EXPECT_EQ(RealAttr(reader->OpenLeaf("flat"), "length", 0), 9);
  EXPECT_TRUE(reader->CloseElement("track"));
}

TEST(ElementReader, LeafWithClosingTagLeavesParentOpen) {
  Reader reader("<track><ramp height=\"3\"></ramp></track>");
  ASSERT_FALSE(reader->OpenElement("track").empty());
  EXPECT_FALSE(reader->OpenLeaf("ramp").empty());
  // The next tag is now "/ramp". It neither opens another ramp nor closes the track, so a loader
  // that treats ramp as a leaf can't get past it.
  EXPECT_EQ(reader->OpenLeaf("ramp"), "");
  EXPECT_FALSE(reader->CloseElement("track"));
}

TEST(ElementReader, EndOfInputFailsEverySearch) {
  // A file without "<", a long text, binary bytes, a tag that never closes.
  std::string binary;
  // 37 is odd, so the 4096 bytes run through all 256 values 16 times, with "<", ">", the
  // backslash, zero and the end-of-text character 0x1A among them.
  for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 37 + 11) % 256));
  for (const std::string& text : {std::string(70000, ' '), binary,
                                  std::string("<!-- never closes ") + std::string(70000, 'x')}) {
    Reader reader(text);
    // Repeating the searches checks that a reader already at the end goes on failing in the same
    // way.
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(reader->OpenElement("race"), "");
      EXPECT_FALSE(reader->CloseElement("race"));
    }
    // Running out of input is not a read error; a loader has to be able to tell the two apart.
    EXPECT_FALSE(reader->ReadFailed());
  }
}

TEST(ElementReader, EndOfTextCharacterEndsInput) {
  // The character 0x1A stands before the closing tag and hides it. The hex escape ends at "<" only
  // because that is no hex digit; a letter from a to f written there would become part of the
  // escape.
  EXPECT_EQ(RaceStep("<race step=\"2\">\x1A</race>"), std::nullopt);
  // Here the race is already closed when the end character comes, so what follows it has no
  // effect.
  EXPECT_EQ(RaceStep("<race step=\"2\"></race>\x1A<junk"), 2);
}

TEST(ElementReader, LongCommentIsSkippedWhole) {
  // Longer than any 16-bit length, with a ">" escaped near its end.
  EXPECT_EQ(RaceStep("<!--" + std::string(70000, 'c') + "\\>x--><race step=\"3\"></race>"), 3);
}

TEST(ElementReader, UnopenedFileFindsNothing) {
  // Built straight from a file name, since the failed opening is what is tested here.
  ElementReader reader(std::string("/nonexistent/dir/Race.xml"));
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_EQ(reader.OpenElement("race"), "");
  EXPECT_FALSE(reader.CloseElement("race"));
  // To the searches an unopened file looks like an empty one; only IsOpen tells them apart.
  EXPECT_TRUE(reader.LastMismatch().atEnd);
}

TEST(ElementReader, OpenElementsFollowsOpeningAndClosing) {
  using Names = std::vector<std::string>;
  Reader reader("<race><car><axle /><wheel><geo></geo></wheel></car></race>");
  reader->OpenElement("race");
  reader->OpenElement("car");
  reader->OpenLeaf("axle");
  // The axle was opened as a leaf, so it leaves no entry on the stack.
  EXPECT_EQ(reader->OpenElements(), (Names{"race", "car"}));
  reader->OpenElement("wheel");
  reader->OpenElement("geo");
  EXPECT_EQ(reader->OpenElement("cylinder"), "");
  // What decides is the next tag in the text, "/geo", not the stack. A failed search, whether for
  // an opening or a closing tag, must leave the stack as it was.
  EXPECT_FALSE(reader->CloseElement("wheel"));
  EXPECT_EQ(reader->OpenElements(), (Names{"race", "car", "wheel", "geo"}));
  EXPECT_TRUE(reader->CloseElement("geo"));
  EXPECT_TRUE(reader->CloseElement("wheel"));
  EXPECT_EQ(reader->OpenElements(), (Names{"race", "car"}));
  EXPECT_TRUE(reader->CloseElement("car"));
  EXPECT_TRUE(reader->CloseElement("race"));
  EXPECT_TRUE(reader->OpenElements().empty());
}

TEST(ElementReader, ClosingAnOuterElementClosesThoseInside) {
  // The car is never closed in the text. "</race>" is the next tag, so the search succeeds and
  // takes the car off the stack together with the race.
  Reader reader("<race><car></race>");
  reader->OpenElement("race");
  reader->OpenElement("car");
  EXPECT_TRUE(reader->CloseElement("race"));
  EXPECT_TRUE(reader->OpenElements().empty());
}

TEST(ElementReader, MismatchPositions) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> opens;  // opened in turn before the failing search
    std::string search;              // "/name" searches the closing tag
    std::size_t line, column;
    bool atEnd;
    std::string tagText;
  };
  // Columns count bytes from 1. In the row with escapes the race tag takes columns 1 to 17,
  // backslashes included, the tab is the single column 18 and the comment takes 19 to 29, so
  // "<cat>" stands at 30. Lines are counted by "\n" alone: the carriage returns add none.
  const std::vector<Case> cases = {
      {"xml declaration",
       "<?xml version=\"1.0\"?>\n<race>",
       {},
       "race",
       1,
       1,
       false,
       "?xml version=\"1.0\"?"},
      {"after text", "  \n\n   <rase step=\"1\">", {}, "race", 3, 4, false, "rase step=\"1\""},
      {"misspelt child",
       "<race>\n<car>\n  <whel>\n",
       {"race", "car"},
       "wheel",
       3,
       3,
       false,
       "whel"},
      {"closing tag instead",
       "<race>\n<car>\n  <whel>\n",
       {"race", "car"},
       "/car",
       3,
       3,
       false,
       "whel"},
      {"multi-line comments",
       "<race>\n<!-- one\ntwo\n-->\n<!--\n\n--> <cat>",
       {"race"},
       "car",
       7,
       5,
       false,
       "cat"},
      {"escapes count as bytes",
       "<race t=\"\\>\\<\\\\\">\t<!-- \\> --><cat>",
       {"race"},
       "car",
       1,
       30,
       false,
       "cat"},
      {"carriage returns", "<race>\r\n\r\n<cat>", {"race"}, "car", 3, 1, false, "cat"},
      {"line break after name",
       "<race>\n<car\nname=\"x\">",
       {"race"},
       "car",
       2,
       1,
       false,
       "car\nname=\"x\""},
      {"end of input", "<race>\n<car>\n", {"race", "car"}, "/car", 3, 1, true, ""},
      {"end after a comment", "<race>\n<car><!--\n-->ab", {"race", "car"}, "/car", 3, 6, true, ""},
      {"lone bracket at end", "<race>\n  <", {"race"}, "car", 2, 3, true, ""},
  };
  for (const Case& c : cases) {
    Reader reader(c.text);
    for (const std::string& name : c.opens)
      ASSERT_FALSE(reader->OpenElement(name).empty()) << c.what;
    // The same failure twice: the second search replays what the first read.
    for (int round = 0; round < 2; ++round) {
      // CloseElement takes the bare name, so the slash that marks a closing search in the table is
      // removed.
      if (c.search.starts_with("/")) {
        EXPECT_FALSE(reader->CloseElement(c.search.substr(1))) << c.what;
      } else {
        EXPECT_EQ(reader->OpenElement(c.search), "") << c.what;
      }
      // This refers to the reader's own record, which the next failed search overwrites, so it is
      // fetched anew in each round.
      const ReadPosition& at = reader->LastMismatch();
      EXPECT_EQ(at.line, c.line) << c.what;
      EXPECT_EQ(at.column, c.column) << c.what;
      EXPECT_EQ(at.atEnd, c.atEnd) << c.what;
      EXPECT_EQ(at.tagText, c.tagText) << c.what;
    }
  }
}

TEST(ElementReader, MismatchTagTextIsCut) {
  // The text between the brackets has 300 characters; a mismatch reports it with the same cut to
  // 255 that a found tag gets.
  Reader reader(std::string("<").append(300, 'w').append(">"));
  EXPECT_EQ(reader->OpenElement("race"), "");
  EXPECT_EQ(reader->LastMismatch().tagText, std::string(kMaxTagText, 'w'));
}

// A car cut out of the file is the bytes from its "<" to the end of its
// closing tag, and the reader goes on after them; a car whose end cannot be
// told from its bytes alone stays where it is, to be read in place.
TEST(ElementReader, CutElement) {
  using Cut = ElementReader::Cut;
  struct Case {
    const char* what;
    std::string car;    // stands after "<race>\n  " and before "<track>"
    std::string piece;  // the bytes cut; none: the car is read in place
    std::size_t maxBytes = 1024;
  };
  const std::string wheel = "<car name=\"A\">\n<wheel kit=\"AWANA\"></wheel></car>";
  // An empty piece means that the car must be read in place. The last row is a car of 30 bytes
  // with a limit of 16, so its closing tag comes too late although it is there.
  const std::vector<Case> cases = {
      {"a car", wheel, wheel},
      {"a closing tag with a blank", "<car><axle /></car >", "<car><axle /></car >"},
      {"a closing tag with more after the blank", "<car></car x=\"1\">", "<car></car x=\"1\">"},
      {"another name that begins so", "<car></cars></car>", "<car></cars></car>"},
      {"a closing tag alone", "</car>", "</car>"},
      // The "<" that cuts the closing tag short goes with it, as ever.
      {"a closing tag cut short", "<car></car", "<car></car<"},
      {"a closing tag alone cut short", "</car", "</car<"},
      {"a comment inside", "<car><!-- </car> --></car>", ""},
      {"a backslash inside", "<car name=\"a\\>b\"></car>", ""},
      {"a closing tag broken by a line", "<car></car\n>", ""},
      {"no closing tag", "<car><body>", ""},
      {"longer than the most", "<car name=\"A long name\"></car>", "", 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reader reader("<race>\n  " + c.car + "<track>");
    ASSERT_FALSE(reader->OpenElement("race").empty());
    ElementPiece piece;
    const Cut cut = reader->CutElement("car", piece, c.maxBytes);
    if (c.piece.empty()) {
      // The input has to be untouched after this answer, because the caller goes on to read the
      // car with the ordinary searches.
      ASSERT_EQ(cut, Cut::kInPlace);
      // Nothing was consumed: the car is read where it stands.
      EXPECT_TRUE(reader->OpenElement("car") != "" || reader->CloseElement("car"));
      continue;
    }
    ASSERT_EQ(cut, Cut::kCut);
    EXPECT_EQ(piece.bytes, c.piece);
    EXPECT_EQ(piece.start, 9u);
    EXPECT_EQ(piece.place.line, 2u);
    EXPECT_EQ(piece.place.column, 3u);
    // The reader goes on after the piece, with the lines counted.
    if (c.piece == c.car) {
      EXPECT_FALSE(reader->OpenElement("track").empty());
      const auto lines = static_cast<std::size_t>(std::count(c.car.begin(), c.car.end(), '\n'));
      // The track follows the car directly, so its line is 2 plus the line breaks inside the car:
      // 3 for the row with the wheel. This shows that cutting counts the lines it passes over.
      EXPECT_EQ(reader->TagPlace().line, 2 + lines);
    } else {
      // The piece took the "<" of "<track>" as the end of the broken closing tag. What is left is
      // "track>", plain text without a "<", so the search runs to the end.
      EXPECT_EQ(reader->OpenElement("track"), "");
      EXPECT_EQ(reader->LastMismatch().atEnd, true);
    }
  }
  Reader other("<race><track></track>");
  ASSERT_FALSE(other->OpenElement("race").empty());
  ElementPiece piece;
  // The next tag has to do with another element, so nothing is cut and the track can still be
  // opened.
  EXPECT_EQ(other->CutElement("car", piece, 1024), Cut::kNone);
  EXPECT_FALSE(other->OpenElement("track").empty());
}

// The loader's reads of a car give the same tags, places and warnings from
// the car's piece as from the whole file; the piece tells whether they read
// it exactly, no less and no further.
TEST(ElementReader, APieceReadsAsTheWholeFile) {
  // The odd attributes are there to draw warnings, and the line breaks, one with a carriage
  // return, make the places depend on correct counting.
  const std::string car =
      "<car nmae=\"x\" weight=\"4,9\">\n   <body CMx='2'>\r\n<shape aero=\"\" />"
      "</body></car>";
  const std::string file = "<race step=\"1\">\n\n  " + car + "\n</race>\n";
  // Turns one fixed series of reads into strings, so that two readers can be compared at once. The
  // place is taken right after the shape is opened, because TagPlace tells only of the opening tag
  // taken last.
  const auto readCar = [](ElementReader& reader) {
    std::vector<std::string> seen;
    for (const char* name : {"car", "body"}) seen.push_back(reader.OpenElement(name));
    seen.push_back(reader.OpenLeaf("shape"));
    seen.push_back(std::to_string(reader.TagPlace().offset) + ":" +
                   std::to_string(reader.TagPlace().line) + ":" +
                   std::to_string(reader.TagPlace().column));
    for (const char* name : {"body", "car"}) seen.push_back(reader.CloseElement(name) ? "+" : "-");
    return seen;
  };
  const auto placed = [](const std::vector<FileWarning>& warnings) {
    std::vector<std::string> all;
    for (const FileWarning& w : warnings) {
      all.push_back(std::to_string(w.place.offset) + ":" + std::to_string(w.place.line) + ":" +
                    std::to_string(w.place.column) + " " + w.message);
    }
    return all;
  };
  Reader whole(file);
  ASSERT_FALSE(whole->OpenElement("race").empty());
  // The reader of the piece never sees the race tag, so the warnings from that tag, if there are
  // any, are counted here and dropped before the comparison.
  const std::size_t raceWarnings = whole->Warnings().size();
  Reader cutter(file);
  ASSERT_FALSE(cutter->OpenElement("race").empty());
  ElementPiece piece;
  ASSERT_EQ(cutter->CutElement("car", piece, 1024), ElementReader::Cut::kCut);
  ElementReader apart(piece);
  EXPECT_EQ(readCar(apart), readCar(*whole));
  // The reads end exactly with "</car>", and no search went past it.
  EXPECT_TRUE(apart.ReadWholeInput());
  std::vector<FileWarning> own = whole->Warnings();
  own.erase(own.begin(), own.begin() + static_cast<std::ptrdiff_t>(raceWarnings));
  // Without this the next check could pass by comparing two empty lists.
  EXPECT_FALSE(own.empty());
  EXPECT_EQ(placed(apart.Warnings()), placed(own));
  // Both readers go on at the same place.
  EXPECT_TRUE(cutter->CloseElement("race"));
  EXPECT_TRUE(whole->CloseElement("race"));

  ElementReader part(piece);
  part.OpenElement("car");
  EXPECT_FALSE(part.ReadWholeInput());  // tags left
  const ElementPiece unended{"<car><body>", 0, {}};
  ElementReader beyond(unended);
  beyond.OpenElement("car");
  beyond.OpenElement("body");
  // The search runs into the end of the piece. In the whole file another tag might follow there,
  // so this result does not count as a true reading of the file, and ReadWholeInput must say so.
  EXPECT_FALSE(beyond.CloseElement("body"));
  EXPECT_FALSE(beyond.ReadWholeInput());  // looked for a tag after the last
}

// Warnings found apart stand among the reader's own where they were placed.
TEST(ElementReader, InsertWarnings) {
  // No tag is needed, since the warnings are added by hand.
  Reader reader("");
  for (const char* own : {"a", "b", "c"}) reader->Warn({}, own);
  std::vector<PlacedWarnings> placed;
  // The number counts the reader's own warnings as they stood before the call: 0 goes before "a",
  // 2 after "b" and 3 after "c". Warnings inserted earlier don't shift it, and those of one group
  // keep their order.
  placed.push_back({0, {{{}, "0"}}});
  placed.push_back({2, {{{}, "2"}, {{}, "2'"}}});
  placed.push_back({3, {{{}, "3"}}});
  reader->InsertWarnings(std::move(placed));
  std::string order;
  for (const FileWarning& w : reader->Warnings()) order += w.message + " ";
  EXPECT_EQ(order, "0 a b 2 2' c 3 ");
}

TEST(AttrValue, LookupRules) {
  struct Case {
    std::string attrs, name, value;
  };
  // A missing attribute, a broken one and an empty value all give the empty text. In the row with
  // the cylinder the first "r" is the last letter of "cylinder", followed by a blank, so the later
  // r="2" is never reached.
  const std::vector<Case> cases = {
      {"car name=\"Blue\" weight=\"5\"", "weight", "5"},
      {"car name=\"Blue\" weight=\"5\"", "name", "Blue"},
      {"car name=\"Blue\"", "weight", ""},
      {"car name=\"\"", "name", ""},
      {"car name=\"Blue", "name", ""},
      {"car name=Blue", "name", ""},
      {"car name= x \"Blue\"", "name", "Blue"},
      {"car name =\"Blue\"", "name", ""},
      {"car name='Blue'", "name", ""},
      {"car name=", "name", ""},
      {"car name", "name", ""},
      // The first occurrence counts, wherever it is.
      {"report title=\"step by step\" step=\"2\"", "step", ""},
      {"wheel kit=\"BSA\" width=\"1\" widths=\"2\"", "width", "1"},
      {"cylinder radius=\"1\" r=\"2\"", "r", ""},
      {"Car Name=\"x\"", "name", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AttrValue(c.attrs, c.name), c.value) << c.attrs << " / " << c.name;
  }
  // Only the first 255 characters of a tag text are looked at.
  EXPECT_EQ(AttrValue(std::string(250, ' ') + "a=\"1\"", "a"), "1");
  // With 250 blanks the closing quote is the 255th character and still seen; one blank more pushes
  // it to the 256th, and a value without its second quote counts as missing.
  EXPECT_EQ(AttrValue(std::string(251, ' ') + "a=\"1\"", "a"), "");
  // An attribute written with an empty value gets the default, just as if it were not there.
  EXPECT_EQ(StrAttr("car name=\"\"", "name", "Car"), "Car");
  EXPECT_EQ(StrAttr("car name=\"Blue\"", "name", "Car"), "Blue");
  // A value that is no number as a whole gives the default; the leading "1" is not used.
  EXPECT_EQ(RealAttr("race step=\"1,5\"", "step", 0.5), 0.5);
  EXPECT_EQ(RealAttr("race", "step", 0.5), 0.5);
  EXPECT_EQ(RealAttr("race step=\"1e2\"", "step", 0.5), 100);
}

TEST(ParseReal, NumberSyntax) {
  struct Case {
    std::string text;
    std::optional<double> value;
  };
  // The exponent is limited by its value, not by its number of digits, so leading zeros are fine.
  // 400 nines are too large for a double, and even with "e-63" about 1e337 remains, above the
  // largest double of about 1.8e308, so there is no value. A number too small for a double reads
  // as 0 instead. Only the space counts as a blank: a tab is refused.
  const std::vector<Case> cases = {
      {"2", 2},
      {" 2", 2},
      {"   -2.5", -2.5},
      {"+3", 3},
      {"5.", 5},
      {".5", 0.5},
      {"-.5", -0.5},
      {".", 0},
      {"-.", 0},
      {"+.", 0},
      {"0007.250", 7.25},
      {"1e2", 100},
      {"1E2", 100},
      {"1e+2", 100},
      {"2.5e-1", 0.25},
      {"5.e1", 50},
      {".5E1", 5},
      {"1e63", 1e63},
      {"1e-63", 1e-63},
      {"1e063", 1e63},
      {"1e64", std::nullopt},
      {"1e-64", std::nullopt},
      {"1e0000000000000000000000000063", 1e63},
      {"1e99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {" -", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {"1e-", std::nullopt},
      {"e5", std::nullopt},
      {"2 ", std::nullopt},
      {"\t2", std::nullopt},
      {"- 2", std::nullopt},
      {"1,5", std::nullopt},
      {"1.2.3", std::nullopt},
      {"++1", std::nullopt},
      {"1e2.5", std::nullopt},
      {"0x10", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"1d2", std::nullopt},
      {std::string(400, '9'), std::nullopt},
      {std::string(400, '9') + "e-63", std::nullopt},
      {std::string(".").append(400, '0').append("1"), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseReal(c.text), c.value) << '"' << c.text << '"';
  }
  // No negative zero comes out of the file.
  for (const char* zero : {"-0", "-.", "-0e5", "-0.000"}) {
    const std::optional<double> value = ParseReal(zero);
    // The value is read on the next line, so an empty result has to end the test here.
    ASSERT_TRUE(value) << zero;
    // The table above can't check this, because -0.0 equals 0.0 in a comparison; only the sign bit
    // shows the difference.
    EXPECT_FALSE(std::signbit(*value)) << zero;
  }
}

}  // namespace
