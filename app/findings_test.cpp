// What the program says beside the report. The warnings about race files
// that race otherwise than their writers most likely meant: each small race
// file below holds one mistake, the warning must name it at its line and
// column and say what the program does instead, and the race must give,
// byte for byte, the report of the race written as the program reads it;
// under --no-warnings nothing is said. And the reasons why the track or a
// car cannot race, with the car's name and lane or the track's geometry.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace {

using in_memory::Outcome;
using in_memory::RunOnInput;

// Each "^" in a case's race file marks where its next warning points; the
// marks are taken out before the race runs.
constexpr char kMark = '^';

// The result of taking the marks out of a case's race file: the text to hand to the program, and
// the places its warnings must name. Kept together because the places hold for this stripped text
// and not for the marked one.
struct Marked {
  std::string text;
  std::vector<std::string> places;  // "LINE:COLUMN" of each mark, in file order
};

Marked TakeMarks(const std::string& marked) {
  Marked m;
  // The position of the next character that will be copied, not of the next one in the marked
  // text. A mark therefore points at the character that follows it.
  std::size_t line = 1, column = 1;
  for (const char c : marked) {
    if (c == kMark) {
      m.places.push_back(std::to_string(line) + ":" + std::to_string(column));
      // A mark must not advance the column, or each later mark on the same line would come out one
      // column too far right. It also means that no case can hold a literal "^" in its race file.
      continue;
    }
    m.text += c;
    // The line feed itself still belongs to the line it ends; only what follows it counts from
    // column 1 of the next line. The case with an attribute on a later line of its tag depends on
    // this.
    if (c == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return m;
}

const std::string kTrack = "<track><ramp /></track>\n";
// A kit wheel raises no warning of its own and lets the car race, so a case about another element
// can use it and see only the warning it is about.
const std::string kWheels = "<wheel kit=\"AWANA\"></wheel>";

// A race on the default track with `rest` as its cars and report.
std::string RaceWith(const std::string& rest) { return "<race>\n" + kTrack + rest + "\n</race>\n"; }
// `tag` is the car's opening tag, but may go on with child elements such as "<car><body ... />".
// Pass `inside` to replace the wheels when the case is about a wheel or the lack of one; the
// closing tag is added here, so neither part may hold it.
std::string CarWith(const std::string& tag, const std::string& inside = kWheels) {
  return RaceWith(tag + inside + "</car>");
}
std::string ReportWith(const std::string& inside, const std::string& tag = "<report>") {
  return RaceWith("<car name=\"Blue\">" + kWheels + "</car>\n" + tag + inside + "</report>");
}

// One mistake in a race file. The test ties the fields together: the marks in `race` pair up in
// order with `messages`, and `asRead` must give the same report without a warning.
struct Case {
  const char* what;
  std::string race;  // with a mark for each warning
  // The same race written as the program reads it; empty when the warning
  // changes nothing of what a fix could say (the car races as written).
  std::string asRead;
  // Needs as many entries as `race` has marks, each the whole sentence, since standard error is
  // compared exactly. A mistake that raises two warnings needs two marks, as with "^<probe
  // ^valeu=\"60\" />", where the element and its attribute are each named.
  std::vector<std::string> messages;  // after "warning: ", in file order
};

// Builds the table on each call, because some rows need texts of an exact length. The lengths
// count a tag's text from just after its "<", which is how the 255 characters in the messages are
// counted here.
std::vector<Case> Cases() {
  // The text up to the title's opening quote, report title=", takes 14 characters; 14 + 238 = 252,
  // the closing quote is the 253rd and the blank the 254th. Only the "f" of "file" is then within
  // the limit, so a change of this length moves the case off the boundary.
  const std::string longTitle(238, 'T');  // "file" begins at the 255th character
  // 1 + 250 + 10 = 261 characters, longer than the limit by itself. Here the attribute's name and
  // opening quote lie well inside the 255 characters and only its value runs out, which gives
  // another message than a name that stands at the limit.
  const std::string longPath = std::string("/").append(250, 'x').append("/heat1.txt");
  // A car whose tag goes on past what the reader examines: the mark stands
  // at the 256th character of the tag's text.
  const std::string longName(1100, 'x');
  // The index, from 0, of the name's first character in the tag's text: 10. It turns a position in
  // the tag into one in the name.
  const std::size_t nameStart = std::string("car name=\"").size();
  // The tag is 10 + 1100 + 1 = 1111 characters long, past both the 255 that are read and the 1024
  // named in the second message. The first mark, at the opening quote, is for the value that runs
  // out.
  std::string longCar = "<car name=^\"" + longName + "\">";
  // The second mark goes in after 245 characters of the name: 10 + 245 = 255 characters then stand
  // before it, so it points at the first one that is not read. The offset is measured from a
  // prefix that includes the "<" and the first mark, because both are already in the string being
  // changed.
  longCar.insert(std::string("<car name=^\"").size() + (255 - nameStart), 1, kMark);
  // The rest of a wheel after its opening tag, closing tag included. The row can then write
  // "<wheel>" for the mistake and "<wheel moment=\"0\">" for how it is read, with the same
  // geometry in both.
  const std::string noMoment = "<geo radius=\"0.59\" bore=\"0.049\" width=\"0.315\"></geo></wheel>";
  // Also a wheel without its opening tag. The cylinder has dimensions but the weight must come
  // from the wheel, so a plain "<wheel>" warns while "<wheel weight=\"0\">" says the same thing
  // openly and does not.
  const std::string cylinders =
      "<geo bore=\"0.05\"><cylinder inner=\"0.05\" outer=\"0.59\" width=\"0.3\" /></geo></wheel>";
  // Each row reads: name, marked race, race as read, messages. The third can be surprising: in
  // name='Blue Lightning' weight="5" the first double-quoted text is "5", so the car is expected
  // to be named 5 and still to weigh 5. A row with an empty third field is one whose odd value is
  // raced as written, or whose fix would race the same.
  return {
      {"a comma for the decimal point",
       CarWith("<car weight=\"^4,9\">"),
       CarWith("<car weight=\"5\">"),
       {"\"weight\" value \"4,9\" is not a number (the decimal point is \".\"); the default 5 is "
        "used"}},
      {"a unit after the number",
       CarWith("<car weight=\"^4.9oz\">"),
       CarWith("<car>"),
       {"\"weight\" value \"4.9oz\" is not a number (write the number alone; it is in oz); the "
        "default 5 is used"}},
      {"an empty value",
       CarWith("<car weight=\"^\">"),
       CarWith("<car>"),
       {"\"weight\" value is empty; the default 5 is used"}},
      {"an empty name",
       CarWith("<car name=\"^\">"),
       CarWith("<car>"),
       {"\"name\" value is empty; the default \"Custom Car\" is used"}},
      {"a misspelt attribute",
       CarWith("<car ^wieght=\"4.9\">"),
       CarWith("<car>"),
       {"\"car\" has no attribute \"wieght\" (did you mean \"weight\"?); it is ignored, and "
        "without \"weight\" the default 5 is used"}},
      {"a misspelt attribute beside the right one",
       CarWith("<car weight=\"4\" ^wieght=\"4.9\">"),
       CarWith("<car weight=\"4\">"),
       {"\"car\" has no attribute \"wieght\" (did you mean \"weight\"?); it is ignored"}},
      {"an attribute like none of the element's",
       CarWith("<car ^colour=\"red\">"),
       CarWith("<car>"),
       {"\"car\" has no attribute \"colour\" (its attributes are name, weight and unballasted); it "
        "is "
        "ignored"}},
      {"a misspelt attribute that a probe needs",
       ReportWith("^<probe ^valeu=\"60\" />"),
       ReportWith(""),
       {"the probe has no \"value\"; it is ignored",
        "\"probe\" has no attribute \"valeu\" (did you mean \"value\"?); it is ignored, and "
        "without \"value\" the probe is ignored"}},
      {"a name that hides the weight",
       CarWith("<car name=\"weight_4oz\" ^weight=\"4\">"),
       CarWith("<car name=\"weight_4oz\">"),
       {"\"weight\" is hidden by the \"weight\" inside the value of \"name\"; the default 5 is "
        "used"}},
      {"a title that hides the report file",
       ReportWith("", "<report title=\"Heat 1 profile\" ^file=\"heat1.txt\">"),
       ReportWith("", "<report title=\"Heat 1 profile\">"),
       {"\"file\" is hidden by the \"file\" inside the value of \"title\"; the report goes to "
        "standard output"}},
      {"single quotes",
       CarWith("<car name=^'Blue Lightning' weight=\"5\">"),
       CarWith("<car name=\"5\" weight=\"5\">"),
       {"\"name\" value 'Blue Lightning' is in single quotes, which are not read as quotes; "
        "\"5\" is read as its value"}},
      {"a value without quotes",
       CarWith("<car weight=^4 name=\"A\">"),
       CarWith("<car name=\"A\">"),
       {"\"weight\" value 4 is not in double quotes; \"A\" is read, which is not a number, so "
        "the default 5 is used"}},
      {"a blank before the equals sign",
       CarWith("<car ^weight =\"4\">"),
       CarWith("<car>"),
       {"no blank may stand between \"weight\" and its \"=\"; the default 5 is used"}},
      {"an attribute given twice",
       CarWith("<car weight=\"4\" ^weight=\"6\">"),
       CarWith("<car weight=\"4\">"),
       {"\"weight\" is given again; only the first one is read, so this one is ignored"}},
      {"a word that is no attribute",
       CarWith("<car name=\"A\" ^heavy>"),
       CarWith("<car name=\"A\">"),
       {"\"heavy\" is not written name=\"value\"; it is ignored"}},
      {"a double quote inside a value",
       CarWith("<car name=\"A\\\"^B\">"),
       CarWith("<car name=\"A\">"),
       {"\"name\" value \"A\" ends at a double quote, and \"B\"\" follows it; a value cannot "
        "hold a double quote, so that is ignored"}},
      {"a place after an escape",
       CarWith("<car name=\"A\\>B\" ^wieght=\"4\">"),
       CarWith("<car name=\"A\\>B\">"),
       {"\"car\" has no attribute \"wieght\" (did you mean \"weight\"?); it is ignored, and "
        "without \"weight\" the default 5 is used"}},
      {"a place on a later line of the tag",
       CarWith("<car name=\"A\"\n     ^wieght=\"4\">"),
       CarWith("<car name=\"A\">"),
       {"\"car\" has no attribute \"wieght\" (did you mean \"weight\"?); it is ignored, and "
        "without \"weight\" the default 5 is used"}},
      {"an unknown contour",
       CarWith("<car><body><shape contour=\"^Round\" /></body>"),
       CarWith("<car><body><shape contour=\"Rectangle\" /></body>"),
       {"\"contour\" value \"Round\" is not one of Square, Rectangle, Circle or Triangle; a "
        "Rectangle is raced"}},
      {"a track kind in lower case",
       "<race track=\"^catenary\">\n" + kTrack + "<car>" + kWheels + "</car>\n</race>\n",
       "<race track=\"Model\">\n" + kTrack + "<car>" + kWheels + "</car>\n</race>\n",
       {"\"track\" value \"catenary\" is not one of Catenary, Model, Circlular or Spline (did "
        "you mean Catenary?); a straight ramp is raced"}},
      {"an axle location that is no keyword",
       CarWith("<car><axle loc=\"^Middle\" friction=\"0.2\" />"),
       CarWith("<car><axle friction=\"0.2\" />"),
       {"\"loc\" value \"Middle\" is not one of Front, Rear or Both; it sets both axles"}},
      {"a side that is no keyword",
       CarWith("<car>", "<wheel kit=\"AWANA\" side=\"^up\"></wheel>"),
       CarWith("<car>"),
       {"\"side\" value \"up\" is not one of Right, Left or Both; both wheels of the pair touch "
        "the track"}},
      {"a kit name in lower case",
       CarWith("<car>", "<wheel kit=\"^awana\"></wheel>"),
       "",
       {"\"kit\" value \"awana\" is not one of AWANA, BSA or none (did you mean AWANA?); the "
        "AWANA wheel is raced, as an unknown kit"}},
      {"a wheel weight that is not a number",
       CarWith("<car>", "<wheel kit=\"AWANA\" weight=\"^0.1oz\"></wheel>"),
       CarWith("<car>"),
       {"\"weight\" value \"0.1oz\" is not a number (write the number alone; it is in oz); the "
        "kit's is kept (0 without a kit)"}},
      {"a wheel without a moment of inertia",
       CarWith("<car>", "^<wheel>" + noMoment),
       CarWith("<car>", "<wheel moment=\"0\">" + noMoment),
       {"the wheel has no moment of inertia: no kit, \"moment\" or \"cylinder\" gives it one; "
        "it is raced with none, which makes the car look faster than it is"}},
      {"cylinders without a weight",
       CarWith("<car>", "^<wheel>" + cylinders),
       CarWith("<car>", "<wheel weight=\"0\">" + cylinders),
       {"the wheel's cylinders give it no moment of inertia, for it has no \"weight\"; it is "
        "raced with none, which makes the car look faster than it is"}},
      {"a centre of mass ahead of the front axle",
       CarWith("<car><body base=\"3.8\" CMx=\"^4.5\"></body>"),
       "",
       {"the centre of mass lies ahead of the front axle: \"CMx\" is 4.5 in and the wheelbase "
        "\"base\" 3.8 in; the car is raced as written"}},
      {"a centre of mass behind the rear axle",
       CarWith("<car><body CMx=\"^-0.5\"></body>"),
       "",
       {"the centre of mass lies behind the rear axle: \"CMx\" is -0.5 in; the car is raced as "
        "written"}},
      {"a trigger in lower case",
       ReportWith("<probe value=\"60\" trigger=\"^speed\" />"),
       ReportWith("<probe value=\"60\" />"),
       {"\"trigger\" value \"speed\" is not one of Position, Time, Speed or Acceleration (did "
        "you mean Speed?); a position probe is made"}},
      {"a probe beyond the finish",
       ReportWith("<probe value=\"100\" /><probe value=\"^400\" />"),
       ReportWith("<probe value=\"100\" />"),
       {"probe at 400 in lies beyond the finish line at 360 in; it records nothing"}},
      {"a probe after a later one",
       ReportWith("<probe value=\"200\" /><probe value=\"^100\" />"),
       ReportWith("<probe value=\"200\" />"),
       {"probe at 100 in comes after the probe at 200 in, farther along the track; between the "
        "ramp and the flat probes are taken in file order, so it records a later place or "
        "nothing"}},
      {"a time probe",
       ReportWith("<probe value=\"100\" /><probe value=\"2\" trigger=\"^Time\" />"),
       ReportWith("<probe value=\"100\" />"),
       {"a \"Time\" probe records nothing (only \"Position\" probes do), so it gives no block in "
        "the report"}},
      {"a ramp probe after a speed probe",
       ReportWith("<probe value=\"80\" trigger=\"^Speed\" /><probe value=\"^50\" />"),
       ReportWith(""),
       {"a \"Speed\" probe records nothing (only \"Position\" probes do), so it gives no block in "
        "the report",
        "probe at 50 in on the ramp comes after a \"Speed\" probe; the ramp's probes count only "
        "up to the first probe that is not on the ramp, so it records nothing"}},
      {"a probe behind the start line",
       ReportWith("<probe value=\"^-5\" />"),
       "",
       {"probe at -5 in lies behind the start line; it records the cars at rest on the start "
        "line"}},
      {"a probe without a value",
       ReportWith("^<probe trigger=\"Position\" />"),
       ReportWith(""),
       {"the probe has no \"value\"; it is ignored"}},
      {"a probe value that is not a number",
       ReportWith("<probe value=\"^1O0\" />"),
       ReportWith(""),
       {"\"value\" value \"1O0\" is not a number; the probe is ignored"}},
      {"the value that marks an unused probe",
       ReportWith("<probe value=\"^-10000\" />"),
       ReportWith(""),
       {"\"value\" -10000 marks a probe as unused; the probe is ignored"}},
      {"a report path past the 255th character",
       ReportWith("", "<report title=\"Heat 1\" file=^\"" + longPath + "\">"),
       ReportWith("", "<report title=\"Heat 1\">"),
       {"\"file\" value runs past the tag's 255th character, where reading stops; the report "
        "goes to standard output"}},
      {"an attribute past the 255th character",
       ReportWith("", "<report title=\"" + longTitle + "\" ^file=\"heat1.txt\">"),
       ReportWith("", "<report title=\"" + longTitle + "\">"),
       {"\"file\" stands past the tag's 255th character, where reading stops; the report goes "
        "to standard output"}},
      {"a tag longer than the reader examines",
       CarWith(longCar),
       CarWith("<car>"),
       {"\"name\" value runs past the tag's 255th character, where reading stops; the default "
        "\"Custom Car\" is used",
        "the tag goes on past 1024 characters, and only its first 255 are read; the rest is "
        "ignored"}},
  };
}

// Runs each row up to three ways: as written, as the program reads it, and with --no-warnings. The
// first shows the messages, the second proves that they describe the reading truthfully, and the
// third that silence changes nothing in the report.
TEST(Warnings, SayWhereAndWhatIsRaceInsteadAndTheReportStaysAsRead) {
  for (const Case& c : Cases()) {
    // Adds the row's name to each failure below, since the line of the check is the same for all
    // rows.
    SCOPED_TRACE(c.what);
    const Marked race = TakeMarks(c.race);
    // Must be fatal, as the loop below indexes `places` by the message's number. It ends the whole
    // test, so the rows after a miscounted one are not run.
    ASSERT_EQ(race.places.size(), c.messages.size());
    std::string expected;
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
      // The input comes on standard input, so that is the file name shown in front of the place.
      expected += "race: (standard input):" + race.places[i] + ": warning: " + c.messages[i] + "\n";
    }
    const Outcome warned = RunOnInput(race.text);
    EXPECT_EQ(warned.status, kExitOk);
    // Compares all of standard error, so a missing warning, an additional one or a change of order
    // fails too.
    EXPECT_EQ(warned.err, expected);
    // Without this, two runs that both print nothing would pass the comparison with `asRead`
    // below.
    EXPECT_NE(warned.out, "");

    // The race as the program reads it, written so, races the same and
    // raises no warning.
    const Outcome asRead = RunOnInput(
        c.asRead.empty() ? race.text : c.asRead,
        c.asRead.empty() ? std::vector<std::string>{"--no-warnings"} : std::vector<std::string>{});
    // Where a row has an `asRead` text, that run has no options, so the empty output proves the
    // text raises no warning. For a row without one the same race runs again under --no-warnings,
    // and the line only shows that the option works.
    EXPECT_EQ(asRead.err, "");
    EXPECT_EQ(warned.out, asRead.out);
    // Matters for the report path rows: the warning says that the report goes to standard output,
    // so neither run may differ in the files it leaves.
    EXPECT_EQ(warned.files, asRead.files);

    const Outcome quiet = RunOnInput(race.text, {"--no-warnings"});
    EXPECT_EQ(quiet.status, kExitOk);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out, warned.out);
  }
}

// Each case's reasons must be all that standard error holds, and the report must be the accident
// one, yet the program still ends with kExitOk: a race that cannot be run is a result and not a
// failure of the program.
TEST(Reasons, NameTheLaneAndTheCarOrTheTrackAndSayWhy) {
  const std::string kit = "<wheel kit=\"AWANA\"></wheel>";
  // Completes a car whose front wheel is at fault. Without a rear wheel the car would have a
  // second cause, and the case could not show that the front one is found.
  const std::string rear = "<wheel loc=\"Rear\" kit=\"AWANA\"></wheel>";
  struct ReasonCase {
    const char* what;
    std::string race;
    std::vector<std::string> reasons;  // after "race: (standard input): "
  };
  // Some numbers are related. 150 in is just past the flat's start at 148.94 in, and 100 in short
  // of it, so the two short tracks get different reasons. The 288 in past the ramp is 360 - 72.
  // The ramp that rises climbs 14.2 - 10 = 4.2 in over 72 in, and asin(4.2 / 72) is the 0.0583665
  // in the message. A step of 0 belongs to the race but is told once for each lane.
  const ReasonCase cases[] = {
      {"no weight",
       CarWith("<car name=\"Brick House\" weight=\"0\">"),
       {"lane 1 \"Brick House\" cannot be set on the track: its weight is 0 oz"}},
      {"no rear wheel",
       CarWith("<car name=\"A\">", "<wheel loc=\"Front\" kit=\"BSA\"></wheel>"),
       {"lane 1 \"A\" cannot be set on the track: it has no wheel at the rear"}},
      {"no wheel at all",
       CarWith("<car name=\"A\">", ""),
       {"lane 1 \"A\" cannot be set on the track: it has no wheels"}},
      {"a front wheel without radius",
       CarWith("<car name=\"A\">",
               "<wheel loc=\"Front\" moment=\"0.00004\"><geo radius=\"0\" bore=\"0.05\"></geo>"
               "</wheel>" +
                   rear),
       {"lane 1 \"A\" cannot be set on the track: its front wheel's radius is 0 in"}},
      {"a negative axle friction",
       CarWith("<car name=\"A\"><axle loc=\"Rear\" friction=\"-0.1\" />"),
       {"lane 1 \"A\" cannot be set on the track: its rear axle's friction is -0.1"}},
      {"a negative moment of inertia",
       CarWith("<car name=\"A\">", "<wheel kit=\"BSA\" moment=\"-0.001\"></wheel>"),
       {"lane 1 \"A\" cannot be set on the track: its wheels' moment of inertia is -0.001 "
        "oz*in*s^2"}},
      {"a step of 0",
       "<race step=\"0\">" + kTrack + "<car name=\"A\">" + kit + "</car><car name=\"B\">" + kit +
           "</car></race>",
       {"lane 1 \"A\" cannot be set on the track: the race's \"step\" of 0 in is not a positive "
        "length",
        "lane 2 \"B\" cannot be set on the track: the race's \"step\" of 0 in is not a positive "
        "length"}},
      {"a track too short for the car",
       "<race><track length=\"150\"><ramp /></track><car name=\"A\">" + kit + "</car></race>",
       {"lane 1 \"A\" cannot be traced: the track of 150 in is too short for the car: its nose "
        "passes the finish before its rear wheels reach the flat, which begins at 148.94 in"}},
      {"a track that ends before its flat",
       "<race><track length=\"100\"><ramp /></track><car name=\"A\">" + kit + "</car></race>",
       {"lane 1 \"A\" cannot be traced: the track of 100 in ends before its flat, which would "
        "begin at 148.94 in, so no car reaches the flat"}},
      {"a step longer than the track past the ramp",
       "<race step=\"400\">" + kTrack + "<car name=\"A\">" + kit + "</car></race>",
       {"lane 1 \"A\" cannot be traced: the race's step of 400 in is longer than the track past "
        "the foot of its ramp, 288 in"}},
      {"a ramp that rises",
       "<race><track><ramp height=\"10\" drop=\"14.2\" /></track><car name=\"A\">" + kit +
           "</car></race>",
       {"the track cannot be raced on: Ramp angle  5.8366466656E-02 is zero or greater -> uphill! "
        "(a track of 360 in whose ramp starts 10 in high, runs 72 in and ends 14.2 in high)"}},
      {"lanes upward, each with its own reason",
       RaceWith("<car name=\"Fine\">" + kit + "</car><car name=\"Light\" weight=\"0\">" + kit +
                "</car><car name=\"Tab\tName\">" +
                "<wheel loc=\"Front\" kit=\"BSA\"></wheel></car>"),
       {"lane 2 \"Light\" cannot be set on the track: its weight is 0 oz",
        "lane 3 \"Tab\\tName\" cannot be set on the track: it has no wheel at the rear"}},
  };
  for (const ReasonCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string expected;
    for (const std::string& reason : c.reasons)
      expected += "race: (standard input): " + reason + "\n";
    // The reasons are no warnings: --no-warnings keeps them.
    const Outcome o = RunOnInput(c.race, {"--no-warnings"});
    // Holds even where no lane could race at all.
    EXPECT_EQ(o.status, kExitOk);
    EXPECT_EQ(o.err, expected);
    // rfind with position 0 can match only at the start, so this asks whether the report begins
    // with the accident heading. The report is printed on failure because the position alone says
    // little.
    EXPECT_EQ(o.out.rfind("Race Accident Report\n", 0), 0u) << o.out;
  }
}

}  // namespace

namespace {

// Three cars that race, with a car of weight 0 put in at lane `bad` (from
// 1; 0 for none).
std::string HeatWithBadCarAt(std::size_t bad) {
  // All three can race, and they differ in weight, wheels or friction, so that their names and
  // results can be told apart in the report.
  const std::vector<std::string> good = {
      "<car name=\"Arrow\" weight=\"5\"><wheel kit=\"AWANA\"></wheel></car>\n",
      "<car name=\"Bolt\" weight=\"4.5\"><axle friction=\"0.2\" /><wheel kit=\"BSA\"></wheel>"
      "</car>\n",
      "<car name=\"Comet\" weight=\"4\"><wheel kit=\"AWANA\"></wheel></car>\n"};
  std::string race = "<race><track><ramp /></track>\n";
  // `lane` counts the lanes and `next` the good cars, which moves on only when one is used. With
  // `bad` 2 the order is Arrow, Brick, Bolt, Comet on lanes 1 to 4. `bad` must be 0 to 4: a larger
  // one matches no lane, and the loop would ask for a fourth good car.
  for (std::size_t lane = 1, next = 0; lane <= good.size() + (bad > 0 ? 1 : 0); ++lane) {
    race += lane == bad ? "<car name=\"Brick\" weight=\"0\"><wheel kit=\"AWANA\"></wheel></car>\n"
                        : good[next++];
  }
  return race + "<report title=\"Heat\"><probe value=\"100\" /></report></race>\n";
}

// The same words are expected on standard error after the lane and name, and in the report's
// block, so both places are checked against one text.
constexpr const char* kBrickReason = "cannot be set on the track: its weight is 0 oz";

}  // namespace

// A car that cannot race loses the whole race, as it always has; with
// --keep-going the others race as they would without it, and the report
// names it and why in a block of its own.
TEST(KeepGoing, RacesTheCarsThatCanRaceAndNamesTheOthers) {
  // Without the option one bad car is enough: the output is the accident alone, with nothing about
  // the three cars before it. This run also supplies the standard error that the --keep-going run
  // must repeat.
  const Outcome stopped = RunOnInput(HeatWithBadCarAt(4));
  EXPECT_EQ(stopped.status, 0);
  EXPECT_EQ(stopped.out, "Race Accident Report\nCar on lane 4 could not be set on the track.\n");
  EXPECT_EQ(stopped.err,
            std::string("race: (standard input): lane 4 \"Brick\" ") + kBrickReason + "\n");

  // The bad car last: the report is the three cars' own, with the block.
  const Outcome alone = RunOnInput(HeatWithBadCarAt(0));
  // Fatal, because this report becomes the expected text below.
  ASSERT_EQ(alone.status, 0);
  const Outcome kept = RunOnInput(HeatWithBadCarAt(4), {"--keep-going"});
  EXPECT_EQ(kept.status, 0);
  EXPECT_EQ(kept.err, stopped.err);
  std::string expected = alone.out;
  // The block belongs right before the track's profile. Inserting it into the report of the three
  // good cars, and comparing the whole, proves that nothing else in their report moves when the
  // bad car is on the last lane.
  const std::size_t profile = expected.find("=============================== Track Profile");
  ASSERT_NE(profile, std::string::npos);
  expected.insert(profile,
                  "================================= Not Raced =================================="
                  "\nCar Name                    Lane  Reason\n"
                  "                     Brick     4  " +
                      std::string(kBrickReason) + "\n");
  EXPECT_EQ(kept.out, expected);

  // The bad car among the others: they keep their lanes, place 1 to 3,
  // and it has no place and no section, on one thread or several.
  const Outcome between = RunOnInput(HeatWithBadCarAt(2), {"--keep-going", "--jobs", "1"});
  EXPECT_EQ(between.status, 0);
  // The probe at 360 in is the finish line of the default track, so its summary lists the cars
  // that raced.
  const std::size_t finish = between.out.find("Probe 360.00 Summary");
  ASSERT_NE(finish, std::string::npos);
  // Cuts out the text from there to the next run of equals signs, so that Brick in the "Not Raced"
  // block is not taken for a car in the summary. If no such run follows, the length is larger than
  // what is left and substr takes the rest.
  const std::string block = between.out.substr(finish, between.out.find("=====", finish) - finish);
  for (const char* name : {"Arrow", "Bolt", "Comet"}) {
    EXPECT_NE(block.find(name), std::string::npos) << name;
  }
  EXPECT_EQ(block.find("Brick"), std::string::npos) << block;
  // The blanks on both sides make the digit a column of its own, so the 3 in a time such as 3.41
  // does not count as a lane.
  for (const char* lane : {"1 ", "3 ", "4 "}) {
    EXPECT_NE(block.find(std::string("     ") + lane), std::string::npos) << lane;
  }
  EXPECT_NE(between.out.find("                     Brick     2  " + std::string(kBrickReason)),
            std::string::npos);
  // Sections go by lane and not by the count of cars that raced: lane 2 has none, and the third
  // car to race is still Car 4.
  EXPECT_EQ(between.out.find("Car 2 Profile"), std::string::npos);
  EXPECT_NE(between.out.find("Car 4 Profile"), std::string::npos);
  // The number of threads must not show in the outcome, neither in the order of the lanes nor in
  // the reasons.
  EXPECT_EQ(RunOnInput(HeatWithBadCarAt(2), {"--keep-going", "--jobs", "3"}), between);

  // With no car that can race, or a track that cannot be raced on, there is
  // nothing to report but the accident.
  const std::string onlyBrick =
      "<race><track><ramp /></track><car weight=\"0\"><wheel kit=\"AWANA\"></wheel></car></race>";
  // Compared with the run without the option instead of a fixed text, since the point is that
  // --keep-going makes no difference once no car is left to race.
  EXPECT_EQ(RunOnInput(onlyBrick, {"--keep-going"}), RunOnInput(onlyBrick));
  const std::string uphill =
      "<race><track><ramp height=\"-10\" /></track><car><wheel kit=\"AWANA\"></wheel></car></race>";
  // Here the car is sound and the track is to blame, so leaving cars out cannot help either.
  EXPECT_EQ(RunOnInput(uphill, {"--keep-going"}), RunOnInput(uphill));
}
