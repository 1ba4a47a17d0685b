/*
 * Checks the designer by calling its route handlers directly, with no server or socket in between.
 * The route tests build their routes from the text of the sample race, find one by its path, hand
 * it a request body and look at the status and the JSON that comes back. A race that does not load
 * gives no routes, so the tests stop there with the reason before they look one up. The test of
 * saved names works on real files in a temporary folder instead, since links and permissions
 * decide some of its cases.
 */
#include "app/designer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <variant>

namespace {

// The path is relative, so the tests have to run from a folder whose parent holds Race.xml. A file
// that cannot be opened gives an empty string here, not an error.
std::string SampleRace() {
  std::ifstream file("../Race.xml");
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The result refers into `routes`, so the vector must outlive it and stay unchanged while it is in
// use.
const ServeHandler& Route(const std::vector<ServeRoute>& routes, const std::string& path) {
  for (const ServeRoute& route : routes) {
    if (route.path == path) return route.handler;
  }
  // Static, because the function returns a reference and a local handler would be gone by the time
  // the caller used it.
  static const ServeHandler none;
  return none;
}

TEST(DesignerTest, SaveAsTakesOnlyAPlainNameInTheRaceFilesFolder) {
  // The process number keeps test runs going on at the same time out of each other's folders.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("race-designer-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string race = (folder / "Race.xml").string();
  std::ofstream(race) << "<race/>";
  std::ofstream(folder / "old.xml") << "<race/>";
  std::ofstream(folder / "tool") << "#!/bin/sh\n";
  // The execute permission is what gets "tool" refused; "old.xml", an existing file without it,
  // may be overwritten.
  chmod((folder / "tool").c_str(), 0755);
  // A relative target is resolved from the link's own folder, so this points at the race file
  // beside it.
  std::filesystem::create_symlink("Race.xml", folder / "link.xml");
  // A hard link is the race file itself under a second name, so comparing names alone would let
  // "same.xml" overwrite it.
  std::filesystem::create_hard_link(race, folder / "same.xml");
  struct Case {
    std::string name;
    bool taken;
  };
  // The last name is 129 bytes, one over the limit of 128.
  const Case cases[] = {
      {"new.xml", true},
      {"old.xml", true},
      {"", false},
      {"../new.xml", false},
      {"sub/new.xml", false},
      {".new.xml", false},
      {"Race.xml", false},
      {"same.xml", false},
      {"link.xml", false},
      {"tool", false},
      {"new\n.xml", false},
      {std::string(kMaxSavedNameBytes + 1, 'a'), false},
  };
  for (const Case& c : cases) {
    // An empty problem means that the name may be used, so emptiness is compared with `taken`. A
    // failed expectation does not end the test, so the folder is still removed below.
    EXPECT_EQ(SavedNameProblem(c.name, race).empty(), c.taken) << c.name;
  }
  std::filesystem::remove_all(folder);
}

TEST(DesignerTest, ABadRequestGetsItsReasonAndAGoodOneTheTimes) {
  std::string error;
  const std::vector<ServeRoute> routes =
      DesignerRoutes("Race.xml", SampleRace(), OpenOutputFile, error);
  ASSERT_FALSE(routes.empty()) << error;
  const ServeHandler& race = Route(routes, "/api/race");
  struct Case {
    const char* body;
    int status;
  };
  // The refused bodies go from text that is not JSON, through JSON of the wrong shape, to unknown
  // names and unusable values. 1e400 is well-formed JSON but beyond the largest double, about
  // 1.8e308. A ramp height of 200 is a proper number and still refused, while 30.5 passes.
  const Case cases[] = {
      {"", 400},
      {"{", 400},
      {"[]", 400},
      {R"({"cars": 3})", 400},
      {R"({"cars": {"Nobody": {}}})", 400},
      {R"({"cars": {"Red Baron": {"colour": 2}}})", 400},
      {R"({"cars": {"Red Baron": {"weight": "x"}}})", 400},
      {R"({"cars": {"Red Baron": {"weight": 1e400}}})", 400},
      {R"({"cars": {"Red Baron": []}})", 400},
      {R"({"cars": {}})", 200},
      {R"({"cars": {"Red Baron": {"weight": 5.6, "rear.axle.friction": 0.1}}})", 200},
      {R"({"track": []})", 400},
      {R"({"track": {"ramp.colour": 2}})", 400},
      {R"({"track": {"ramp.height": "high"}})", 400},
      {R"({"track": {"ramp.height": 200}})", 400},
      {R"({"track": {"ramp.height": 30.5, "track.length": 300}})", 200},
  };
  for (const Case& c : cases) {
    const ServeResponse response = race(ServeRequest{c.body});
    EXPECT_EQ(response.status, c.status) << c.body << ": " << response.body;
    // The quotes belong to the text searched for, so the word "error" inside a message's prose
    // does not count as the member.
    EXPECT_NE(response.body.find(c.status == 200 ? "\"times\"" : "\"error\""), std::string::npos)
        << c.body;
  }
}

// Random bodies, some of them near-JSON, for every route that takes one:
// each is answered, never a crash (the sanitizers' build checks the rest).
TEST(DesignerTest, RandomBodiesAreAnswered) {
  std::string error;
  const std::vector<ServeRoute> routes =
      DesignerRoutes("Race.xml", SampleRace(), OpenOutputFile, error);
  ASSERT_FALSE(routes.empty()) << error;
  // The pieces include names that the sample race knows, so that some bodies can get past the JSON
  // parser and into the checks behind it.
  const std::string pieces[] = {"{",
                                "}",
                                "[",
                                "]",
                                "\"cars\"",
                                ":",
                                ",",
                                "\"Red Baron\"",
                                "\"weight\"",
                                "\"body.CMx\"",
                                "-1",
                                "0",
                                "1e308",
                                "null",
                                "\"car\"",
                                "\"vary\"",
                                "\"weight=1:9:0.001\"",
                                "\"name\""};
  // A fixed seed gives the same bodies on every run, so a failure can be repeated.
  std::mt19937 random(33);
  for (int i = 0; i < 300; ++i) {
    std::string body;
    // Between 0 and 11 pieces; none makes an empty body.
    const auto count = random() % 12;
    for (unsigned j = 0; j < count; ++j) body += pieces[random() % std::size(pieces)];
    for (const char* path : {"/api/race", "/api/vary", "/api/sensitivity"}) {
      const ServeResponse response = Route(routes, path)(ServeRequest{body});
      EXPECT_TRUE(response.status == 200 || response.status == 400) << path << " " << body;
    }
  }
}

// What the page draws comes from the engine's run: along each car's
// records time goes on, and the energy's parts never add up to more than
// the car had at the start, whatever the change.
TEST(DesignerTest, TheRecordsOfAnEditedRaceGainNoEnergy) {
  std::string error;
  const std::vector<ServeRoute> routes =
      DesignerRoutes("Race.xml", SampleRace(), OpenOutputFile, error);
  ASSERT_FALSE(routes.empty()) << error;
  const ServeResponse response = Route(routes, "/api/race")(
      ServeRequest{R"({"cars": {"Red Baron": {"weight": 5.6, "body.CMx": 0.7}}})"});
  ASSERT_EQ(response.status, 200) << response.body;
  const nlohmann::json answer = nlohmann::json::parse(response.body);
  // The four cars, and the changed one as the file has it after them.
  ASSERT_EQ(answer["times"].size(), 5u);
  EXPECT_EQ(answer["times"][4]["name"], "Red Baron (as in the file)");
  EXPECT_EQ(answer["changed"], nlohmann::json::array({1}));
  EXPECT_NE(answer["page"].get<std::string>().find("Red Baron (as in the file)"),
            std::string::npos);
  // The page names the file being edited, though the program read it
  // from memory.
  EXPECT_NE(answer["page"].get<std::string>().find("Race.xml"), std::string::npos);
  EXPECT_EQ(answer["page"].get<std::string>().find("(standard input)"), std::string::npos);
  for (const nlohmann::json& car : answer["times"]) {
    const nlohmann::json& records = car["records"];
    ASSERT_FALSE(records.empty()) << car["name"];
    // Zero also stands for "not set yet": the first record's total becomes the measure for the
    // rest of that car's records.
    double start = 0;
    double lastTime = 0;
    for (const nlohmann::json& record : records) {
      double total = 0;
      // Summing whatever members the object has counts a newly added part of the energy without a
      // change here.
      for (const auto& [part, amount] : record["energy"].items()) total += amount.get<double>();
      if (start == 0) start = total;
      // No energy comes from nowhere, and the parts account for nearly
      // all of it.
      EXPECT_LE(total, start * (1 + 1e-12)) << car["name"] << " at " << record["position"];
      // With a start of 100, a total may exceed it only by rounding, 1e-10, and must stay above
      // 99.
      EXPECT_GT(total, 0.99 * start) << car["name"] << " at " << record["position"];
      // Strictly later, so two records at the same time fail, as does a first record at time 0.
      EXPECT_GT(record["time"].get<double>(), lastTime) << car["name"];
      lastTime = record["time"].get<double>();
    }
    // Compared exactly: the finish time has to be the last record's own number, not one worked out
    // separately.
    EXPECT_EQ(car["finish"].get<double>(), lastTime) << car["name"];
  }
}

// A warning about an edited number names the car and the attribute as the
// editor knows them, so that the page shows it beside that attribute.
TEST(DesignerTest, AWarningNamesTheAttributeItIsAbout) {
  std::string error;
  const std::vector<ServeRoute> routes =
      DesignerRoutes("Race.xml", SampleRace(), OpenOutputFile, error);
  ASSERT_FALSE(routes.empty()) << error;
  struct Case {
    const char* body;
    const char* car;
    const char* attribute;
  };
  // At 9 the centre of mass lies past the front axle, for the rules test below expects no
  // wheelbase over 4.75. Such a car is raced as written, so the answer is a 200 with a message and
  // not a refusal.
  const Case cases[] = {
      {R"({"cars": {"Red Baron": {"body.CMx": 9}}})", "Red Baron", "body.CMx"},
  };
  for (const Case& c : cases) {
    const ServeResponse response = Route(routes, "/api/race")(ServeRequest{c.body});
    ASSERT_EQ(response.status, 200) << response.body;
    const nlohmann::json messages = nlohmann::json::parse(response.body)["messages"];
    bool found = false;
    // The whole list is searched, so other messages and their order do not matter.
    for (const nlohmann::json& m : messages) {
      found = found || (m["car"] == c.car && m["attribute"] == c.attribute);
    }
    EXPECT_TRUE(found) << c.body << ": " << messages.dump();
  }
}

// Under the club's rules each car is measured against every rule at each
// change, and a broken one is told beside the attribute it is about.
TEST(DesignerTest, TheRulesAreMeasuredOnTheEditedCars) {
  std::istringstream text(R"(<rules><weight most="5" /><wheelbase most="4.75" /></rules>)");
  std::variant<Rules, RulesError> read = ReadRules(text, "rules.xml");
  // Must come before std::get, which throws when the variant holds the error instead.
  ASSERT_TRUE(std::holds_alternative<Rules>(read));
  std::string error;
  // The race text and the optional made from the rules are temporaries that end with this
  // statement, so the handlers need copies of their own to answer later requests.
  const std::vector<ServeRoute> routes =
      DesignerRoutes("Race.xml", SampleRace(), OpenOutputFile, error, std::get<Rules>(read));
  ASSERT_FALSE(routes.empty()) << error;
  const ServeResponse response =
      Route(routes, "/api/race")(ServeRequest{R"({"cars": {"Red Baron": {"weight": 5.6}}})"});
  ASSERT_EQ(response.status, 200) << response.body;
  const nlohmann::json rules = nlohmann::json::parse(response.body)["rules"];
  ASSERT_EQ(rules.size(), 8u) << rules.dump();  // two rules for each of the four cars
  for (const nlohmann::json& rule : rules) {
    // Only the edited weight breaks a rule, 5.6 against 5; the other seven entries must come back
    // unbroken, which also shows that the edit stays with its car.
    const bool heavy = rule["car"] == "Red Baron" && rule["attribute"] == "weight";
    EXPECT_EQ(rule["broken"].get<bool>(), heavy) << rule.dump();
    if (heavy) {
      EXPECT_NEAR(rule["excess"].get<double>(), 5.6 - 5, 1e-12);
    }
  }
  const std::vector<ServeRoute> withoutRules =
      DesignerRoutes("Race.xml", SampleRace(), OpenOutputFile, error);
  const ServeResponse free = Route(withoutRules, "/api/race")(ServeRequest{"{}"});
  // A missing member would read as null, which differs from an empty array, so "rules" has to be
  // present even without rules.
  EXPECT_EQ(nlohmann::json::parse(free.body)["rules"], nlohmann::json::array());
}

// Each slider reaches the number the file has and spans more than it, for
// every car's attribute and every number of the track.
TEST(DesignerTest, EverySliderTakesTheFilesNumber) {
  std::string error;
  const std::vector<ServeRoute> routes =
      DesignerRoutes("Race.xml", SampleRace(), OpenOutputFile, error);
  ASSERT_FALSE(routes.empty()) << error;
  const ServeResponse response = Route(routes, "/api/cars")(ServeRequest{});
  const nlohmann::json answer = nlohmann::json::parse(response.body);
  for (const nlohmann::json& car : answer["cars"]) {
    for (const auto& [name, value] : car["values"].items()) {
      // The answer is const, and looking up a missing key in a const object is not allowed, so
      // each value needs a slider of the same name.
      const nlohmann::json& range = car["sliders"][name];
      EXPECT_LE(range[0].get<double>(), value.get<double>()) << car["name"] << " " << name;
      EXPECT_GE(range[1].get<double>(), value.get<double>()) << car["name"] << " " << name;
      // The number may sit at either end, but the ends must differ: 0 on a slider from 0 to 1
      // passes, from 0 to 0 it fails.
      EXPECT_LT(range[0].get<double>(), range[1].get<double>()) << car["name"] << " " << name;
    }
  }
  // Without this an empty list would pass, as the loop would check nothing.
  ASSERT_FALSE(answer["track"].empty());
  for (const nlohmann::json& number : answer["track"]) {
    EXPECT_LE(number["low"].get<double>(), number["value"].get<double>()) << number["name"];
    EXPECT_GE(number["high"].get<double>(), number["value"].get<double>()) << number["name"];
    EXPECT_LT(number["low"].get<double>(), number["high"].get<double>()) << number["name"];
  }
}

}  // namespace
