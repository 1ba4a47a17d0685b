#include "app/designer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>

#include "app/exit_status.h"
#include "app/program.h"
#include "app/race.h"
#include "base/limits.h"
#include "base/mutex.h"
#include "base/text.h"
#include "car/car_attribute.h"
#include "fit/fit.h"
#include "racefile/element_reader.h"
#include "racefile/grammar.h"
#include "report/designer_page.h"
#include "report/energy_parts.h"
#include "report/race_file.h"
#include "track/track_kind.h"

namespace {

using Json = nlohmann::json;

// The name a car of the file keeps beside its edited self, as its ghost.
constexpr std::string_view kGhostSuffix = " (as in the file)";

std::unique_ptr<Race> LoadRaceText(const std::string& text) {
  std::istringstream in(text);
  ElementReader reader(in);
  auto race = std::make_unique<Race>();
  if (!race->Load(reader) || race->LimitExceeded() || !race->PrepareTrack()) return nullptr;
  return race;
}

// Every attribute the editor offers: those of the car and its body by
// their names, and those of an axle or wheel pair for each pair, so that a
// car whose pairs differ keeps them apart.
std::vector<CarAttribute> EditedAttributes() {
  std::vector<CarAttribute> attributes;
  for (const std::string& name : CarAttributeNames()) {
    const std::optional<CarAttribute> attribute = ParseCarAttribute(name);
    if (!attribute) continue;
    if (!attribute->PerPair()) {
      attributes.push_back(*attribute);
      continue;
    }
    attributes.push_back({attribute->property, Pairs::kFront});
    attributes.push_back({attribute->property, Pairs::kRear});
  }
  return attributes;
}

// Where a slider of the editor runs from and to, in the number's unit.
struct SliderRange {
  double low = 0;
  double high = 1;
  // This range, or a wider one that holds `value` too.
  constexpr SliderRange Taking(double value) const {
    return {std::min(low, value), std::max(high, value)};
  }
};

// A number of the track that the editor offers: its name there (the
// element's and the attribute's), its rule in the grammar (unit, meaning)
// and where the track's dimensions hold it.
struct TrackNumber {
  std::string_view name;
  const AttributeRule* rule;
  double TrackDimensions::*field;
  SliderRange slider;
};

// The flat's length is left out: the track's length decides it. The
// sliders span the tracks clubs build, from a short hallway track to a
// long one, in in.
constexpr TrackNumber kTrackNumbers[] = {
    {"track.length", &grammar::kTrackLength, &TrackDimensions::length, {100, 600}},
    {"ramp.height", &grammar::kRampHeight, &TrackDimensions::rampHeight, {10, 60}},
    {"ramp.length", &grammar::kRampLength, &TrackDimensions::rampLength, {24, 120}},
    {"ramp.drop", &grammar::kRampDrop, &TrackDimensions::drop, {0, 30}},
};

// A car attribute's slider range, in the attribute's unit.
struct CarSlider {
  CarProperty property;
  SliderRange range;
};

// What a kit car's builder may make of each attribute: the body within a
// club car's usual 7 in by 2.75 in and 5 oz, with room beyond for a rule
// of its own; the axle and wheel sizes of the kits and their turned-down
// wheels. The friction and drag numbers are the plausible ranges a fit
// keeps its numbers to (FitRangeOf), which say where they come from.
constexpr CarSlider kCarSliders[] = {
    {CarProperty::kWeight, {1, 8}},
    {CarProperty::kNose, {0, 4}},
    {CarProperty::kBase, {2, 6}},
    {CarProperty::kLength, {3, 9}},
    {CarProperty::kCMx, {-1, 6}},
    {CarProperty::kCMh, {0, 2}},
    {CarProperty::kShapeHeight, {0.25, 3}},
    {CarProperty::kCross, {0, 6}},
    {CarProperty::kAxleSeparation, {1, 2.75}},
    {CarProperty::kWheelWeight, {0, 0.5}},
    {CarProperty::kWheelMoment, {0, 2e-4}},
    {CarProperty::kRadius, {0.4, 0.8}},
    {CarProperty::kBore, {0.02, 0.1}},
    {CarProperty::kWidth, {0.1, 0.6}},
};

// The slider of a car attribute, widened to take the value the file has.
SliderRange CarSliderOf(CarProperty property, double fileValue) {
  SliderRange range;
  if (const std::optional<FitAttributeRange> fit = FitRangeOf(property)) {
    range = {fit->plausibleLow, fit->plausibleHigh};
  }
  for (const CarSlider& slider : kCarSliders) {
    if (slider.property == property) range = slider.range;
  }
  return range.Taking(fileValue);
}

std::vector<Car> FileCars(const Race& race) {
  std::vector<Car> cars;
  for (std::size_t n = 1; n <= race.Lanes().Count(); ++n) {
    cars.push_back(*race.Lanes().NodeAt(n)->run->GetCar());
  }
  return cars;
}

ServeResponse JsonAnswer(const Json& body, int status = 200) {
  return {status, "application/json", body.dump()};
}

ServeResponse BadRequest(const std::string& reason) {
  return JsonAnswer(Json{{"error", reason}}, 400);
}

// What the program gave for one command line on a race file's text: the
// status, standard output and error, and the files it wrote, by name.
struct ProgramRun {
  int status = 0;
  std::string out;
  std::string err;
  std::map<std::string, std::string> files;
};

// The race file is read from standard input, and every output is kept in
// memory, so that the designer writes nothing the user did not ask for.
ProgramRun RunOnText(std::vector<std::string> args, const std::string& text,
                     const std::string& shownName) {
  ProgramRun run;
  auto files = std::make_shared<std::map<std::string, std::string>>();
  ProgramSettings settings;
  settings.inputShown = shownName;
  settings.opener = [files](const std::string& name, std::string&) -> std::unique_ptr<Output> {
    return std::make_unique<StringOutput>((*files)[name]);
  };
  args.insert(args.begin(), "race");
  args.push_back("-");
  std::istringstream in(text);
  std::ostringstream out;
  std::ostringstream err;
  run.status = RunProgram(args, in, out, err, settings);
  run.out = out.str();
  run.err = err.str();
  run.files = *files;
  return run;
}

// A record of a car's run: where and when, how fast, and where its energy
// has gone, in oz*in by part, as the trace's columns name them.
Json RecordJson(const ProbeResult& record) {
  Json energy = Json::object();
  for (const EnergyPart& part : kEnergyParts) {
    energy[std::string(part.amountColumn)] = record.energy.*part.amount;
  }
  return {{"position", record.position},
          {"time", record.time},
          {"speed", record.speed},
          {"energy", energy}};
}

// Each lane's car: its finish time in s (null for one that did not
// finish), and its record at each probe.
Json RaceResults(const Race& race) {
  Json cars = Json::array();
  for (std::size_t n = 1; n <= race.Lanes().Count(); ++n) {
    const LaneNode& lane = *race.Lanes().NodeAt(n);
    Json records = Json::array();
    for (std::size_t r = 1; r <= lane.resultCount; ++r)
      records.push_back(RecordJson(lane.results[r]));
    const bool finished =
        !lane.failed && lane.resultCount > 0 && lane.resultCount == race.Report().Probes().Count();
    cars.push_back({{"name", lane.run->GetCar()->Name()},
                    {"finish", finished ? Json(lane.results[lane.resultCount].time) : Json()},
                    {"records", records}});
  }
  return cars;
}

// The place a message of the program names in the race file it was
// given: "race: NAME:LINE:COL: ...", NAME as RunOnText was given it.
std::string PlacePrefix(const std::string& shownName) {
  return "race: " + Printable(shownName) + ":";
}

// Reads the number at the front of `text` and what follows its ':'.
std::optional<std::size_t> TakeNumber(std::string_view& text) {
  std::size_t number = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (ec != std::errc() || end == text.data() + text.size() || *end != ':') return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
  return number;
}

// The attribute a message is about, as the editor names it, from where it
// stands in the race file the designer wrote: one car's element a line
// (a wheel's geo and friction on the wheel's), the pair in its "loc".
struct MessageSubject {
  std::size_t car = 0;  // from 1; 0 for the track or the race
  std::string attribute;
};

MessageSubject SubjectAt(const std::vector<std::string_view>& lines, std::size_t line,
                         std::size_t column) {
  MessageSubject subject;
  for (std::size_t i = 0; i < line && i < lines.size(); ++i) {
    if (lines[i].find("<car") != std::string_view::npos) ++subject.car;
  }
  if (line == 0 || line > lines.size()) return subject;
  const std::string_view text = lines[line - 1].substr(0, column > 0 ? column - 1 : 0);
  const std::size_t equals = text.rfind("=\"");
  const std::size_t tag = text.rfind('<');
  if (equals == std::string_view::npos || tag == std::string_view::npos || equals < tag) {
    return subject;
  }
  std::size_t nameStart = text.rfind(' ', equals);
  nameStart = nameStart == std::string_view::npos ? equals : nameStart + 1;
  const std::string attribute(text.substr(nameStart, equals - nameStart));
  std::string element(text.substr(tag + 1, text.find(' ', tag) - tag - 1));
  const std::string_view whole = lines[line - 1];
  std::string name = element == "car" ? attribute : element + "." + attribute;
  if (element != "car" && element != "body" && element != "shape") {
    if (whole.find("loc=\"Front\"") != std::string_view::npos) name = "front." + name;
    if (whole.find("loc=\"Rear\"") != std::string_view::npos) name = "rear." + name;
  }
  if (ParseCarAttribute(name)) subject.attribute = name;
  return subject;
}

// The program's messages about the race file it was given, each with the
// car (its name; empty for the race) and the attribute it is about where
// the editor has that attribute.
Json PlacedMessages(const std::string& messages, const std::string& text,
                    const std::vector<Car>& cars, const std::string& shownName) {
  const std::string prefix = PlacePrefix(shownName);
  std::vector<std::string_view> lines;
  for (std::string_view rest = text; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    lines.push_back(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  Json placed = Json::array();
  std::istringstream in(messages);
  for (std::string line; std::getline(in, line);) {
    Json entry{{"message", line}, {"car", ""}, {"attribute", ""}};
    std::string_view rest = line;
    if (rest.starts_with(prefix)) {
      rest.remove_prefix(prefix.size());
      const std::optional<std::size_t> row = TakeNumber(rest);
      const std::optional<std::size_t> column = row ? TakeNumber(rest) : std::nullopt;
      if (column) {
        const MessageSubject subject = SubjectAt(lines, *row, *column);
        if (subject.car >= 1 && subject.car <= cars.size()) {
          entry["car"] = cars[subject.car - 1].Name();
        }
        entry["attribute"] = subject.attribute;
        entry["message"] = std::string(rest.substr(rest.find_first_not_of(' ')));
      }
    }
    placed.push_back(std::move(entry));
  }
  return placed;
}

// The attribute of the editor that a rule is mostly about, for showing it
// there.
std::string_view RuleAttribute(RuleKind kind) {
  switch (kind) {
    case RuleKind::kWeight:
      return "weight";
    case RuleKind::kLength:
      return "body.length";
    case RuleKind::kHeight:
      return "shape.height";
    case RuleKind::kWidth:
      return "front.axle.separation";
    case RuleKind::kWheelbaseLeast:
    case RuleKind::kWheelbaseMost:
      return "body.base";
    case RuleKind::kFrontShare:
    case RuleKind::kLiftOff:
      return "body.CMx";
    case RuleKind::kRaisedWheel:
      // A raised wheel is a wheel's side, which the editor does not hold:
      // the rule is shown with the car's.
      return "";
  }
  return "";
}

// Every rule measured on each car: the rule, by how much the car is past
// it (positive: broken) and the attribute it is shown beside.
Json RulesJson(const std::optional<Rules>& rules, const std::vector<Car>& cars) {
  Json all = Json::array();
  if (!rules) return all;
  for (const Car& car : cars) {
    for (const RuleMargin& margin : RuleMargins(*rules, car)) {
      all.push_back({{"car", car.Name()},
                     {"rule", margin.rule},
                     {"excess", margin.excess},
                     {"broken", margin.excess > 0},
                     {"attribute", std::string(RuleAttribute(margin.kind))}});
    }
  }
  return all;
}

class Designer {
 public:
  Designer(std::string raceFile, std::unique_ptr<Race> race, OutputOpener opener,
           std::optional<Rules> rules)
      : raceFile_(std::move(raceFile)),
        race_(std::move(race)),
        fileCars_(FileCars(*race_)),
        opener_(std::move(opener)),
        rules_(std::move(rules)) {}

  ServeResponse Cars() const {
    Json track = Json::array();
    const TrackDimensions dimensions = race_->GetTrack()->LoadedDimensions();
    for (const TrackNumber& number : kTrackNumbers) {
      track.push_back({{"name", std::string(number.name)},
                       {"unit", std::string(number.rule->unit)},
                       {"meaning", std::string(number.rule->meaning)},
                       {"value", dimensions.*number.field},
                       {"low", number.slider.Taking(dimensions.*number.field).low},
                       {"high", number.slider.Taking(dimensions.*number.field).high}});
    }
    Json attributes = Json::array();
    for (const CarAttribute& attribute : EditedAttributes()) {
      const CarAttributeRow& row = CarAttributeRowOf(attribute.property);
      attributes.push_back({{"name", CarAttributeName(attribute)},
                            {"unit", std::string(CarAttributeUnit(attribute.property))},
                            {"meaning", std::string(row.rule->meaning)}});
    }
    Json cars = Json::array();
    for (const Car& car : fileCars_) {
      Json values = Json::object();
      Json sliders = Json::object();
      for (const CarAttribute& attribute : EditedAttributes()) {
        values[CarAttributeName(attribute)] = car.Get(attribute);
        const SliderRange range = CarSliderOf(attribute.property, car.Get(attribute));
        sliders[CarAttributeName(attribute)] = Json::array({range.low, range.high});
      }
      cars.push_back({{"name", car.Name()}, {"values", values}, {"sliders", sliders}});
    }
    return JsonAnswer({{"title", race_->Report().Title()},
                       {"file", std::filesystem::path(raceFile_).filename().string()},
                       {"attributes", attributes},
                       {"track", track},
                       {"cars", cars}});
  }

  ServeResponse RaceEdited(const ServeRequest& request) {
    std::string problem;
    const std::optional<Json> body = BodyOf(request, problem);
    if (!body) return BadRequest(problem);
    const std::optional<EditedRace> edited = EditedRaceOf(*body, problem);
    if (!edited) return BadRequest(problem);
    std::vector<Car> shown = edited->cars;
    for (const std::size_t lane : edited->changed) {
      Car ghost = fileCars_[lane];
      ghost.SetName(ghost.Name() + std::string(kGhostSuffix));
      shown.push_back(std::move(ghost));
    }
    const std::optional<std::string> shownText = RaceFileText(shown, edited->track, problem);
    if (!shownText) return BadRequest(problem);

    const MutexLock lock(mutex_);
    // The times of the edited cars and, after them, of their ghosts.
    const std::unique_ptr<Race> race = LoadRaceText(*shownText);
    if (!race) return BadRequest("the edited cars and track do not make a race that loads");
    race->Run();
    const ProgramRun files =
        RunOnText({"--report", "-", "--csv", "csv", "--keep-going"}, edited->text, ShownName());
    const ProgramRun page = RunOnText({"--report", "/dev/null", "--html", "page", "--keep-going"},
                                      *shownText, ShownName());
    return JsonAnswer(
        {{"times", RaceResults(*race)},
         {"changed", edited->changed},
         {"messages", PlacedMessages(files.err, edited->text, edited->cars, ShownName())},
         {"rules", RulesJson(rules_, edited->cars)},
         {"report", files.out},
         {"csv", files.files.count("csv") ? files.files.at("csv") : ""},
         {"page", page.files.count("page") ? page.files.at("page") : ""},
         {"raceFile", edited->text}});
  }

  // A study of one attribute of one car (--vary), or the worth of every
  // change to it (--sensitivity), on the edited cars.
  ServeResponse Study(const ServeRequest& request, bool sensitivity) {
    std::string problem;
    const std::optional<Json> body = BodyOf(request, problem);
    if (!body) return BadRequest(problem);
    const std::optional<EditedRace> edited = EditedRaceOf(*body, problem);
    if (!edited) return BadRequest(problem);
    const Json* car = Field(*body, "car");
    if (car == nullptr || !car->is_string()) return BadRequest("a study names its car");
    std::vector<std::string> args{"--car", car->get<std::string>()};
    if (sensitivity) {
      args.emplace_back("--sensitivity");
    } else {
      const Json* vary = Field(*body, "vary");
      if (vary == nullptr || !vary->is_string()) {
        return BadRequest("a study gives ATTRIBUTE=FROM:TO:STEP");
      }
      args.insert(args.end(), {"--vary", vary->get<std::string>(), "--html", "page"});
    }
    const MutexLock lock(mutex_);
    const ProgramRun run = RunOnText(args, edited->text, ShownName());
    return JsonAnswer({{"status", run.status},
                       {"table", run.out},
                       {"messages", run.err},
                       {"page", run.files.count("page") ? run.files.at("page") : ""}});
  }

  ServeResponse Save(const ServeRequest& request) {
    std::string problem;
    const std::optional<Json> body = BodyOf(request, problem);
    if (!body) return BadRequest(problem);
    const Json* name = Field(*body, "name");
    if (name == nullptr || !name->is_string()) return BadRequest("\"Save as\" needs a name");
    if (std::string why = SavedNameProblem(name->get<std::string>(), raceFile_); !why.empty()) {
      return BadRequest(why);
    }
    const std::optional<EditedRace> edited = EditedRaceOf(*body, problem);
    if (!edited) return BadRequest(problem);
    const std::string path =
        (std::filesystem::path(raceFile_).parent_path() / name->get<std::string>()).string();
    const MutexLock lock(mutex_);
    std::string error;
    std::unique_ptr<Output> output = opener_(path, error);
    if (!output || !output->Write(edited->text) || !output->Commit()) {
      if (output) error = output->Error();
      return JsonAnswer({{"error", "cannot write " + path + ": " + error}}, 500);
    }
    return JsonAnswer({{"saved", path}});
  }

 private:
  // The race file's own name, without its folder, as the page shows it.
  std::string ShownName() const { return std::filesystem::path(raceFile_).filename().string(); }

  static const Json* Field(const Json& object, const char* name) {
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
  }

  static std::optional<Json> BodyOf(const ServeRequest& request, std::string& problem) {
    Json body = Json::parse(request.body, nullptr, /*allow_exceptions=*/false);
    if (body.is_discarded() || !body.is_object()) {
      problem = "the request's body is not a JSON object";
      return std::nullopt;
    }
    return body;
  }

  // The file's cars with the changes of the body's "cars": an object from
  // a car's name to an object from an attribute's name to its number. The
  // lanes whose cars changed go to `changed`.
  std::optional<std::vector<Car>> EditedCars(const Json& body, std::vector<std::size_t>& changed,
                                             std::string& problem) const {
    std::vector<Car> cars = fileCars_;
    const Json* edits = Field(body, "cars");
    if (edits == nullptr) return cars;
    if (!edits->is_object()) {
      problem = "\"cars\" is an object from a car's name to its changes";
      return std::nullopt;
    }
    for (const auto& [carName, values] : edits->items()) {
      std::size_t lane = 0;
      while (lane < cars.size() && cars[lane].Name() != carName) ++lane;
      if (lane == cars.size()) {
        problem = "the race has no car named \"" + carName + "\"";
        return std::nullopt;
      }
      if (!values.is_object()) {
        problem = "the changes of \"" + carName + "\" are an object";
        return std::nullopt;
      }
      bool differs = false;
      for (const auto& [attributeName, value] : values.items()) {
        const std::optional<CarAttribute> attribute = ParseCarAttribute(attributeName);
        if (!attribute) {
          problem = "no car attribute is named \"" + attributeName + "\"";
          return std::nullopt;
        }
        if (!value.is_number() || !std::isfinite(value.get<double>())) {
          problem = attributeName + " takes a number";
          return std::nullopt;
        }
        const double number = value.get<double>();
        if (number == cars[lane].Get(*attribute)) continue;
        cars[lane].Set(*attribute, number);
        differs = true;
      }
      if (differs) changed.push_back(lane);
    }
    return cars;
  }

  // The file's track with the changes of the body's "track": an object
  // from a track number's name to its number.
  std::optional<TrackDimensions> EditedTrack(const Json& body, std::string& problem) const {
    TrackDimensions dimensions = race_->GetTrack()->LoadedDimensions();
    const Json* edits = Field(body, "track");
    if (edits == nullptr) return dimensions;
    if (!edits->is_object()) {
      problem = "\"track\" is an object from a track number's name to its value";
      return std::nullopt;
    }
    for (const auto& [name, value] : edits->items()) {
      const TrackNumber* number = nullptr;
      for (const TrackNumber& candidate : kTrackNumbers) {
        if (candidate.name == name) number = &candidate;
      }
      if (number == nullptr) {
        problem = "the track has no number named \"" + name + "\"";
        return std::nullopt;
      }
      if (!value.is_number() || !std::isfinite(value.get<double>())) {
        problem = name + " takes a number";
        return std::nullopt;
      }
      dimensions.*number->field = value.get<double>();
    }
    return dimensions;
  }

  // The cars and track of a request as edited, and the race file they make.
  struct EditedRace {
    std::vector<std::size_t> changed;  // the lanes of the cars edited
    std::vector<Car> cars;
    TrackDimensions track;
    std::string text;
  };

  std::optional<EditedRace> EditedRaceOf(const Json& body, std::string& problem) const {
    EditedRace edited;
    std::optional<std::vector<Car>> cars = EditedCars(body, edited.changed, problem);
    if (!cars) return std::nullopt;
    const std::optional<TrackDimensions> track = EditedTrack(body, problem);
    if (!track) return std::nullopt;
    std::optional<std::string> text = RaceFileText(*cars, *track, problem);
    if (!text) return std::nullopt;
    edited.cars = std::move(*cars);
    edited.track = *track;
    edited.text = std::move(*text);
    return edited;
  }

  std::optional<std::string> RaceFileText(const std::vector<Car>& cars,
                                          const TrackDimensions& dimensions,
                                          std::string& problem) const {
    RaceFileFrame frame = RaceFileFrameOf(*race_);
    const std::unique_ptr<Track> track = MakeTrack(race_->TrackKind());
    track->SetLoaded(race_->GetTrack()->Name(), dimensions);
    frame.track = track.get();
    if (const std::optional<std::string> why = RaceFileProblem(frame, cars)) {
      problem = *why;
      return std::nullopt;
    }
    std::ostringstream text;
    WriteRaceFile(text, frame, cars);
    return text.str();
  }

  const std::string raceFile_;
  const std::unique_ptr<Race> race_;
  const std::vector<Car> fileCars_;
  const OutputOpener opener_;
  const std::optional<Rules> rules_;
  // The program's command line is read by one thread at a time.
  Mutex mutex_;
};

}  // namespace

std::string SavedNameProblem(const std::string& name, const std::string& raceFile) {
  if (name.empty()) return "the name is empty";
  if (name.size() > kMaxSavedNameBytes) {
    return "the name is longer than " + std::to_string(kMaxSavedNameBytes) + " bytes";
  }
  if (name.find('/') != std::string::npos) return "the name has a folder part";
  if (name.front() == '.') return "the name begins with a dot";
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < ' ' || c == '\x7f')
      return "the name has a control character";
  }
  const std::filesystem::path path = std::filesystem::path(raceFile).parent_path() / name;
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return {};
  if (S_ISLNK(status.st_mode)) return "\"" + name + "\" is a link";
  if (!S_ISREG(status.st_mode)) return "\"" + name + "\" is not a plain file";
  if ((status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) {
    return "\"" + name + "\" is an executable";
  }
  if (IdentityOf(path.string()) == IdentityOf(raceFile)) return "\"" + name + "\" is the race file";
  return {};
}

std::vector<ServeRoute> DesignerRoutes(const std::string& raceFile, const std::string& text,
                                       const OutputOpener& opener, std::string& error,
                                       const std::optional<Rules>& rules) {
  std::unique_ptr<Race> race = LoadRaceText(text);
  if (!race) {
    error = "the designer needs a race that loads and whose track can be raced on";
    return {};
  }
  auto designer = std::make_shared<Designer>(raceFile, std::move(race), opener, rules);
  return {
      {"GET", "/",
       [](const ServeRequest&) {
         return ServeResponse{200, "text/html; charset=utf-8", DesignerPage()};
       }},
      {"GET", "/api/cars", [designer](const ServeRequest&) { return designer->Cars(); }},
      {"POST", "/api/race", [designer](const ServeRequest& r) { return designer->RaceEdited(r); }},
      {"POST", "/api/vary",
       [designer](const ServeRequest& r) { return designer->Study(r, false); }},
      {"POST", "/api/sensitivity",
       [designer](const ServeRequest& r) { return designer->Study(r, true); }},
      {"POST", "/api/save", [designer](const ServeRequest& r) { return designer->Save(r); }},
  };
}

int RunDesigner(const DesignerSettings& settings, std::ostream& out, std::ostream& err) {
  std::ifstream file(settings.raceFile, std::ios::binary);
  if (!file) {
    err << "race: cannot open the race file " << settings.raceFile << ": " << std::strerror(errno)
        << "\n";
    return kExitIoFailure;
  }
  std::ostringstream text;
  text << file.rdbuf();
  std::string error;
  std::vector<ServeRoute> routes =
      DesignerRoutes(settings.raceFile, text.str(), settings.opener, error, settings.rules);
  if (routes.empty()) {
    // The program's own check says why, at the place in the file.
    std::istringstream none;
    std::ostringstream report;
    RunProgram({"race", "--check", settings.raceFile}, none, report, err);
    err << "race: " << error << "\n";
    return kExitLoadFailed;
  }
  std::unique_ptr<LoopbackServer> server =
      LoopbackServer::Bind(settings.port, NewToken(), std::move(routes), error);
  if (!server) {
    err << "race: " << error << "\n";
    return kExitIoFailure;
  }
  // Taken before the address is shown: a Ctrl-C as soon as it shows stops
  // the server as any later one does.
  if (settings.onStopSignal) {
    settings.onStopSignal([&server] { server->Stop(); });
  }
  out << "The designer of " << settings.raceFile << " is at\n  "
      << PageAddress(server->Port(), server->Token()) << "\n(Ctrl-C ends it)" << std::endl;
  if (settings.started) settings.started(*server);
  server->Run();
  if (settings.onStopSignal) settings.onStopSignal(nullptr);
  out << "The designer has stopped." << std::endl;
  return kExitOk;
}
