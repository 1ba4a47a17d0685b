/*
 * Tests the command-line parser and the help text against the option table and against fixed
 * command lines. Some tests walk OptionTable(), so that a new entry is tried with no test written
 * for it: WordsOf makes a command line of the entry, ParseOptions reads it, and the plan and the
 * error text are looked at. The others list words with the mode, port or message they must give.
 * The tests share only constant data, so they may run in any order.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// A good argument for each kind of argument the help names.
std::string SampleArgument(std::string_view argument) {
  // The text compared is the argument as the table spells it, not the option's name. A kind not
  // listed here gets a file name, so a new kind that refuses "file.out" needs a line of its own.
  if (argument == "N") return "2";
  if (argument == "NAME") return "Car";
  if (argument == "ATTRIBUTE=FROM:TO:STEP") return "weight=3:5:1";
  if (argument == "P") return "axle.friction";
  if (argument == "name|number") return "number";
  if (argument == "S") return "9.9";
  return "file.out";
}

// The option's words on a command line, with a good argument.
std::vector<std::string> WordsOf(const OptionEntry& entry) {
  // The first word stands for the program's name, as in argv; options begin at the second.
  std::vector<std::string> words{"race", OptionFlag(entry.id)};
  if (!entry.argument.empty()) words.push_back(SampleArgument(entry.argument));
  return words;
}

// The options that choose each run, so that an option is tried in all of
// them.
const std::vector<std::vector<std::string>> kRuns = {
    {}, {"--vary", "weight=3:5:1"}, {"--sensitivity"}, {"--check"}, {"--fit", "t.csv"}};

TEST(OptionTable, EveryEntryIsKnownToTheParserWithItsArgument) {
  for (const OptionEntry& entry : OptionTable()) {
    SCOPED_TRACE(OptionFlag(entry.id));
    // An error is allowed here, since some options are refused alone: --port needs --serve. The
    // plan must tell that the option was given even then, and the error must not be that it is
    // unknown.
    const ParsedOptions parsed = ParseOptions(WordsOf(entry));
    EXPECT_TRUE(parsed.plan.Gives(entry.id));
    EXPECT_EQ(parsed.error.find("unknown option"), std::string::npos) << parsed.error;
    // An argument the option did not take would be left over as the race file's name.
    EXPECT_EQ(parsed.plan.raceFile, std::nullopt) << "the argument was not taken";
    // A letter of 0 means that the option has no short form.
    if (entry.letter != 0) {
      EXPECT_TRUE(ParseOptions({"race", std::string("-") + entry.letter}).plan.Gives(entry.id));
    }
    const ParsedOptions bare = ParseOptions({"race", OptionFlag(entry.id)});
    if (entry.argument.empty()) {
      // An option without an argument does not split at "=": the whole word, "=x" included, is
      // reported as unknown.
      EXPECT_EQ(ParseOptions({"race", OptionFlag(entry.id) + "=x"}).error,
                "unknown option \"" + OptionFlag(entry.id) + "=x\"; see race --help");
    } else {
      // With nothing after it, an option that takes an argument must say what it needs, in the
      // table's own words.
      EXPECT_EQ(bare.error, "option \"" + OptionFlag(entry.id) + "\" needs " +
                                std::string(entry.argumentMeaning) + "; see race --help");
    }
  }
}

TEST(OptionTable, AMisspeltOptionNamesTheOneMeant) {
  for (const OptionEntry& entry : OptionTable()) {
    SCOPED_TRACE(OptionFlag(entry.id));
    // Built by appending: g++ 12 takes a text added before a temporary for
    // an overlapping copy and warns.
    std::string meant = "(did you mean \"";
    meant += OptionFlag(entry.id);
    meant += "\"?)";
    // The first two letters swapped, as a quick hand types them.
    std::string swapped = "--";
    swapped += entry.name;
    // Places 0 and 1 are the dashes, so "--csv" becomes "--scv". This needs names whose first two
    // letters differ: with equal ones the word would stay right and no hint would come.
    std::swap(swapped[2], swapped[3]);
    EXPECT_NE(ParseOptions({"race", swapped}).error.find(meant), std::string::npos);
    // A long option with one dash.
    std::string oneDash = "-";
    oneDash += entry.name;
    EXPECT_NE(ParseOptions({"race", oneDash}).error.find(meant), std::string::npos);
  }
}

TEST(OptionTable, EveryEntryHasItsLineInTheHelp) {
  const std::string help = UsageText();
  for (const OptionEntry& entry : OptionTable()) {
    // Built by appending: g++ 12 takes a text added before a temporary for
    // an overlapping copy and warns.
    std::string head = entry.letter != 0 ? "\n  -" : "\n      ";
    // The letter's form, two spaces and then "-x, ", fills six columns, as many as the spaces used
    // without a letter, so the long names line up. The newline in front ties the match to the
    // start of a line.
    if (entry.letter != 0) {
      head += entry.letter;
      head += ", ";
    }
    head += OptionFlag(entry.id);
    if (!entry.argument.empty()) {
      head += ' ';
      head += entry.argument;
    }
    const std::size_t at = help.find(head);
    // The test must end here when nothing is found: npos plus the head's length would wrap round
    // to a meaningless place in the help.
    ASSERT_NE(at, std::string::npos) << head;
    // The help's line follows in its column, or on the next line.
    const std::string after = help.substr(at + head.size(), 2);
    // The gap also shows that the head is a whole one, not the beginning of a longer option's
    // name.
    EXPECT_TRUE(after == "  " || after.front() == '\n') << head;
    // Without a newline find gives npos, and substr then takes the whole text.
    const std::string firstLine(entry.help.substr(0, entry.help.find('\n')));
    EXPECT_NE(help.find(firstLine, at + head.size()), std::string::npos) << head;
  }
}

TEST(OptionTable, AnOptionARunDoesNotTakeIsRefusedWithItsReason) {
  for (const OptionEntry& entry : OptionTable()) {
    for (const std::vector<std::string>& run : kRuns) {
      std::vector<std::string> words = WordsOf(entry);
      // The run's words go in right after the program's name, as in "race --vary weight=3:5:1
      // --jobs 2". Where the entry is the run's own option it stands there twice, which may be
      // refused like any other pair.
      words.insert(words.begin() + 1, run.begin(), run.end());
      const ParsedOptions parsed = ParseOptions(words);
      // The first run has no words, and front() of an empty vector is undefined.
      SCOPED_TRACE(OptionFlag(entry.id) + " " + (run.empty() ? "" : run.front()));
      // The message says why, after the option's name.
      EXPECT_EQ(parsed.error.find(" ; "), std::string::npos) << parsed.error;
      // Only an accepted line is held against the table. The mode asked about is the one the
      // parser settled on, not the one in kRuns, as the entry may itself choose the run: --serve
      // after no words gives the designer.
      if (parsed.error.empty()) {
        EXPECT_TRUE(entry.modes.Has(parsed.plan.mode));
      }
    }
  }
}

TEST(OptionTable, TheRunIsResolvedOnce) {
  struct Case {
    std::vector<std::string> words;
    Mode mode;
  };
  // The words after a run's own option are ones that run takes, so an error here means an option
  // refused where it belongs. Port 0 is the lowest accepted; the next test tries the other end.
  const std::vector<Case> cases = {
      {{"race", "Race.xml"}, Mode::kRace},
      {{"race", "--check", "--jobs", "2"}, Mode::kCheck},
      {{"race", "--vary", "weight=3:5:1", "--html", "p.html", "--car", "A"}, Mode::kVary},
      {{"race", "--sensitivity", "--csv", "s.csv"}, Mode::kSensitivity},
      {{"race", "--serve", "--port", "0", "--jobs", "2", "Race.xml"}, Mode::kServe},
      {{"race", "--fit", "t.csv", "--fit-param", "lane.offset", "--match", "number", "--html",
        "f.html", "--write-race", "f.xml", "--jobs", "1"},
       Mode::kFit},
  };
  for (const Case& c : cases) {
    const ParsedOptions parsed = ParseOptions(c.words);
    EXPECT_EQ(parsed.error, "") << c.words[1];
    EXPECT_EQ(parsed.plan.mode, c.mode) << c.words[1];
  }
}

TEST(OptionTable, TheDesignerTakesAPortAndNoOtherRun) {
  struct Case {
    std::vector<std::string> words;
    std::string error;  // a part of it; empty for none
    int port;
  };
  // 65535 is the last port accepted and 65536 the first refused. "-1" shows that a word with a
  // dash is still read as the port, and "80x" that the whole word must be a number.
  const std::vector<Case> cases = {
      {{"race", "--serve", "Race.xml"}, "", kDefaultServePort},
      {{"race", "--serve", "--port", "65535", "Race.xml"}, "", 65535},
      {{"race", "--serve", "--port", "65536"}, "--port takes a port number", 0},
      {{"race", "--serve", "--port", "-1"}, "--port takes a port number", 0},
      {{"race", "--serve", "--port", "80x"}, "--port takes a port number", 0},
      {{"race", "--port", "8000"}, "--port is the designer's port; give --serve", 0},
      {{"race", "--serve", "--sensitivity"}, "--serve runs the designer", 0},
      {{"race", "--serve", "--check"}, "--serve runs the designer", 0},
      {{"race", "--serve", "--csv", "a.csv"}, "--csv is not for --serve", 0},
      {{"race", "--serve", "--keep-going"}, "--keep-going is not for --serve", 0},
  };
  for (const Case& c : cases) {
    const ParsedOptions parsed = ParseOptions(c.words);
    // The third word tells the cases apart in a failure; each case must have at least three.
    SCOPED_TRACE(c.words[2]);
    // The port is compared only for accepted lines; the 0 beside an expected error is not looked
    // at.
    if (c.error.empty()) {
      EXPECT_EQ(parsed.error, "");
      EXPECT_EQ(parsed.plan.port, c.port);
    } else {
      EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
    }
  }
}

TEST(OptionTable, AFitTakesItsOwnOptionsAndGoesWithNoStudy) {
  const ParsedOptions parsed =
      ParseOptions({"race", "--fit", "t.csv", "--fit-param", "axle.friction", "--fit-param",
                    "lane.offset", "--match", "number", "--no-finish", "8.5", "heat.xml"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.plan.fitTimes, "t.csv");
  // The size is asserted because the lines below index both entries, which must keep the order of
  // the command line.
  ASSERT_EQ(parsed.plan.fitParameters.size(), 2u);
  EXPECT_EQ(FitParameterName(parsed.plan.fitParameters[0]), "axle.friction");
  EXPECT_EQ(FitParameterName(parsed.plan.fitParameters[1]), "lane.offset");
  EXPECT_EQ(parsed.plan.Reading().match, CarMatch::kNumber);
  // 8.5 has an exact binary form, so comparing for equality is sound.
  EXPECT_EQ(parsed.plan.Reading().noFinishS, 8.5);
  EXPECT_EQ(ParseOptions({"race", "--fit", "t.csv"}).plan.Reading().noFinishS, kDefaultNoFinishS);
  struct Case {
    std::vector<std::string> words;
    std::string error;
  };
  // Each case holds the words that follow "race --fit t.csv", with part of the message they must
  // give. The no-finish times try 0, a value that is no number, a trailing unit and one beyond the
  // upper limit.
  const std::vector<Case> cases = {
      {{"--check"}, "--check races nothing, and --fit races"},
      {{"--vary", "weight=3:5:1"}, "--fit and --vary cannot go together"},
      {{"--sensitivity"}, "--fit and --sensitivity cannot go together"},
      {{"--trace", "t.txt"},
       "--trace writes the runs of a race's cars, and --fit races them "
       "only to fit them"},
      {{"--report", "r.txt"},
       "--report names the race report's file, and --fit writes its "
       "table instead"},
      {{"--car", "A"}, "--car names the car of a study, and --fit fits every car"},
      {{"--fit", "u.csv"}, "--fit is given twice"},
      {{"--match", "id"}, "--match takes name or number, not \"id\""},
      {{"--fit-param", "weight"}, "--fit-param: \"weight\" is not a parameter a fit can set"},
      {{"--match", "name", "--match", "name"}, "--match is given twice"},
      {{"--no-finish", "0"}, "--no-finish takes a time in seconds above 0"},
      {{"--no-finish", "nan"}, "--no-finish takes a time in seconds above 0"},
      {{"--no-finish", "9s"}, "--no-finish takes a time in seconds above 0"},
      {{"--no-finish", "1e9"}, "and up to 1000000, not \"1e9\""},
      {{"-", "-"}, "--fit - and the race file - both read standard input"},
  };
  for (const Case& c : cases) {
    // A case that begins with "-" gives the times file itself: its first word replaces "t.csv" and
    // is skipped below, so {"-", "-"} becomes "race --fit - -", the second dash being the race
    // file.
    std::vector<std::string> words = {"race", "--fit", c.words.front() == "-" ? "-" : "t.csv"};
    words.insert(words.end(), c.words.begin() + (c.words.front() == "-" ? 1 : 0), c.words.end());
    // The word at 3 is the first after the times file, so a case needs at least one there.
    SCOPED_TRACE(words[3]);
    EXPECT_NE(ParseOptions(words).error.find(c.error), std::string::npos)
        << ParseOptions(words).error;
  }
  EXPECT_EQ(ParseOptions({"race", "--no-finish", "5"}).error,
            "--no-finish is the no-finish time of --fit's times, and --fit is not given; see "
            "race --help");
}

}  // namespace
