// The real program's messages for the mistakes a new user makes first: a
// track without its ramp, a race without a track, a misspelt attribute,
// keyword or option, a file name that begins with "-", and options beside
// --example. Each case a race file and a command line, with what the
// program prints and its exit status.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scratch.h"

namespace {

using scratch::Outcome;
using scratch::Scratch;
using scratch::WriteFile;

// It ends in a newline and draws no warning: the case with a ramp in a later track element races
// it under --check and expects status 0 and nothing on standard error. A change that makes it warn
// would break that case too.
const std::string kCar = "<car name=\"Blue\"><wheel kit=\"AWANA\"></wheel></car>\n";
// The option cases use this sound race, so what they expect on standard error can come only from
// the command line. It is built from kCar, which must stay defined above it.
const std::string kGoodRace = "<race><track><ramp /></track>" + kCar + "</race>\n";
// The track element on line 2, and no ramp in it.
const std::string kNoRamp = "<race>\n<track length=\"300\">\n</track>\n" + kCar + "</race>\n";
// The race element on line 2, and no track in it.
const std::string kNoTrack = "<!-- heat 1 -->\n<race>\n" + kCar + "</race>\n";
// What a race on a track without a ramp reports, as it always has.
const std::string kNoRampAccident =
    "Race Accident Report\nTrack not ready.\n"
    "Ramp angle  0.0000000000E+00 is zero or greater -> uphill!\n";
// The same text is expected whether the race is run (status 0) or checked (status 3). The position
// 2:1 comes from the newline after the race tag in kNoRamp, and the ramp's figures are defaults,
// so a changed default has to be changed here as well.
const std::string kNoRampReason =
    "race: race.xml:2:1: the track cannot be raced on: the track has no \"ramp\" element (Ramp "
    "angle  0.0000000000E+00 is zero or greater -> uphill!); <ramp /> in the track makes a ramp "
    "that starts 39.9 in high, runs 72 in and ends 14.2 in high\n";
const std::string kNoTrackReason =
    "race: race.xml:2:1: the track cannot be raced on: the race has no \"track\" element (Ramp "
    "angle  0.0000000000E+00 is zero or greater -> uphill!); <track><ramp /></track> in the race "
    "makes a track of 360 in whose ramp starts 39.9 in high, runs 72 in and ends 14.2 in high\n";

// The statuses follow a pattern: 0 for a race that is run, even to an accident report, 2 for a
// file that does not load or a wrong command line, and 3 when --check finds something to tell.
// Under --check standard output stays empty.
TEST(Messages, SayWhatIsWrongAndWhatToDo) {
  struct Case {
    const char* what;
    std::string race;  // written to race.xml first, unless empty
    // A shell command line, with $RACE for the program: one case redirects with > and joins two
    // runs with &&.
    const char* command;
    int status;
    std::string out;       // standard output
    // A case that expects text on standard error must spell this out, since it comes before err in
    // the list; one that expects none may stop after out.
    bool outWhole = true;  // else only its beginning
    std::string err = {};  // standard error, whole
  };
  // Columns count from 1 and depend on the exact text of each race. In the "heigth" case, <race>
  // and <track> take 13 characters and "<ramp " six more, so the attribute starts at column 20. A
  // wrong keyword is placed at its value instead: "rear" at 46, not "loc" at 41.
  const Case cases[] = {
      {"a track without a ramp", kNoRamp, "$RACE race.xml", 0, kNoRampAccident, true,
       kNoRampReason},
      {"a track without a ramp, checked", kNoRamp, "$RACE --check race.xml", 3, "", true,
       kNoRampReason},
      {"a race without a track", kNoTrack, "$RACE race.xml", 0, kNoRampAccident, true,
       kNoTrackReason},
      {"a race without a track, checked", kNoTrack, "$RACE --check race.xml", 3, "", true,
       kNoTrackReason},
      {"a ramp in a later track element",
       "<race><track length=\"300\"></track>" + kCar + "<track><ramp /></track></race>\n",
       "$RACE --check race.xml", 0, ""},
      {"a misspelt attribute", "<race><track><ramp heigth=\"30\" /></track>" + kCar + "</race>\n",
       "$RACE --check race.xml", 3, "", true,
       "race: race.xml:1:20: warning: \"ramp\" has no attribute \"heigth\" (did you mean "
       "\"height\"?); it is ignored, and without \"height\" the default 39.9 is used\n"},
      {"a misspelt attribute of a kit wheel",
       "<race><track><ramp /></track><car><wheel kit=\"BSA\" wieght=\"0.1\"></wheel></car>"
       "</race>\n",
       "$RACE --check race.xml", 3, "", true,
       "race: race.xml:1:52: warning: \"wheel\" has no attribute \"wieght\" (did you mean "
       "\"weight\"?); it is ignored, and without \"weight\" the kit's is kept (0 without a "
       "kit)\n"},
      {"a keyword in the wrong case",
       "<race><track><ramp /></track><car><axle loc=\"rear\" />"
       "<wheel kit=\"AWANA\"></wheel></car></race>\n",
       "$RACE --check race.xml", 3, "", true,
       "race: race.xml:1:46: warning: \"loc\" value \"rear\" is not one of Front, Rear or Both "
       "(did you mean Rear?); it sets both axles\n"},
      {"a misspelt element", "<race>\n<track><rmp /></track>" + kCar + "</race>\n",
       "$RACE race.xml", 2, "", true,
       "race: race.xml:2:8: error: in the \"track\" element, a \"rmp\" tag stands where a "
       "\"ramp\" or \"flat\" element or the closing \"track\" tag may stand (did you mean "
       "\"ramp\"?).\n"},
      {"a misspelt closing tag", "<race><track><ramp /></trak>" + kCar + "</race>\n",
       "$RACE race.xml", 2, "", true,
       "race: race.xml:1:22: error: in the \"track\" element, a closing \"trak\" tag stands "
       "where a \"ramp\" or \"flat\" element or the closing \"track\" tag may stand (did you "
       "mean the closing \"track\" tag?).\n"},
      {"a misspelt option", kGoodRace, "$RACE --cvs heat.csv race.xml", 2, "", true,
       "race: unknown option \"--cvs\" (did you mean \"--csv\"?); see race --help\n"},
      {"a misspelt option with its value", kGoodRace, "$RACE --reprot=r.txt race.xml", 2, "", true,
       "race: unknown option \"--reprot=r.txt\" (did you mean \"--report\"?); see race --help\n"},
      {"a long option with one dash", kGoodRace, "$RACE -check race.xml", 2, "", true,
       "race: unknown option \"-check\" (did you mean \"--check\"?); a race file whose name "
       "begins with \"-\" goes after \"--\" (race -- -check); see race --help\n"},
      {"a file name that begins with a dash", "", "$RACE -odd.xml", 2, "", true,
       "race: unknown option \"-odd.xml\"; a race file whose name begins with \"-\" goes after "
       "\"--\" (race -- -odd.xml); see race --help\n"},
      {"an option like none", kGoodRace, "$RACE --colour race.xml", 2, "", true,
       "race: unknown option \"--colour\"; see race --help\n"},
      {"the example raced at once", "", "$RACE --example > ex.xml && $RACE ex.xml", 0,
       "Race Report\n\nRace Specification File: ex.xml\n", false},
      {"an output beside --example", "", "$RACE --example --csv a.csv", 2, "", true,
       "race: --csv is not for --example, which prints a race file and nothing else; see race "
       "--help\n"},
      {"an option before --example", "", "$RACE --jobs 2 --example", 2, "", true,
       "race: --jobs is not for --example, which prints a race file and nothing else; see race "
       "--help\n"},
      {"a race file beside --example", "", "$RACE --example heat.xml", 2, "", true,
       "race: --example reads no race file, but \"heat.xml\" is given; it prints one on "
       "standard output (race --example > heat.xml writes it there); see race --help\n"},
      {"help beside --example", "", "$RACE --example --help", 0, "Usage: race", false},
  };
  for (const Case& c : cases) {
    // All cases share the checks below, so only this tells which one failed.
    SCOPED_TRACE(c.what);
    // Made anew for each case, so that no race.xml or ex.xml of an earlier one is at hand.
    Scratch s;
    if (!c.race.empty()) WriteFile(s / "race.xml", c.race);
    const Outcome o = s.Run(c.command);
    // EXPECT rather than ASSERT, so one failure still shows the other outputs and the remaining
    // cases run.
    EXPECT_EQ(o.status, c.status);
    if (c.outWhole) {
      EXPECT_EQ(o.out, c.out);
    } else {
      // An output shorter than the expected beginning is compared as it is and fails, since substr
      // stops at the end of the text. For the help only the 11 characters "Usage: race" count.
      EXPECT_EQ(o.out.substr(0, c.out.size()), c.out);
    }
    // Compared whole even where only the beginning of the output is, so the help and the example
    // must leave standard error empty.
    EXPECT_EQ(o.err, c.err);
  }
}

}  // namespace
