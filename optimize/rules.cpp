/*
 * Turns the text of a rules file into limits on a car, measures a car against them and eases one
 * of them. ReadRules goes through the tags in order and stops at the first mistake, giving either
 * a full Rules or an error that names the place. RuleMargins then takes those Rules and gives one
 * signed margin for each limit set, where above zero means broken. The kind carried by a margin is
 * what Relaxed needs to ease that same limit in a copy. Nothing is kept between calls.
 */
#include "optimize/rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>

#include "base/nearest_name.h"
#include "car/car.h"
#include "racefile/attribute_lookup.h"
#include "racefile/tag_scanner.h"

namespace {

// The rules a file may set, by the tag that sets each.
constexpr std::array<std::string_view, 9> kRuleNames{"weight",       "length",    "height",
                                                     "width",        "wheelbase", "front-share",
                                                     "raised-wheel", "lift-off",  "rules"};

// A rule that is a yes or no: the car may or may not do it.
bool IsPermission(std::string_view name) { return name == "raised-wheel" || name == "lift-off"; }

std::string Place(std::string_view fileName, const LineColumn& at) {
  return std::string(fileName) + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) +
         ": ";
}

// The tag's first word: the rule it sets.
std::string_view TagName(std::string_view text) {
  // Cutting at the slash as well as at white space makes "rules/" give "rules". With none of these
  // found, the whole text is the name. The view points into the caller's text, which has to
  // outlive it.
  const std::size_t end = text.find_first_of(" \t\r\n/");
  return text.substr(0, end);
}

// One limit of a tag: none when the tag does not give it; the error when
// it is given but is no finite number.
std::optional<double> Limit(std::string_view text, std::string_view name, std::string& error) {
  // An absent limit and a bad one both return none; only the error text tells them apart, so the
  // caller has to look at it before taking none as absent.
  if (text.find(std::string(name) + "=") == std::string_view::npos) return std::nullopt;
  const std::optional<double> value = ParseReal(AttrValue(text, name));
  if (!value || !std::isfinite(*value) || *value < 0) {
    error = std::string(name) + "=\"" + AttrValue(text, name) + "\" is not a number of at least 0";
    return std::nullopt;
  }
  return value;
}

// The lift-off margin is measured against the car's weight, or this much
// for a car of next to none.
constexpr double kLeastLiftScaleOz = 0.1;

// std::to_string gives six decimals, so 5.5 comes as "5.500000" and is cut to "5.5". The point
// stops the cutting of zeros, so 100 goes from "100.000000" to "100." and then "100", not to "1".
std::string Number(double value) {
  std::string text = std::to_string(value);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

// Reads every tag up to the end of the input. Limits that no tag sets stay empty in the result,
// and RuleMargins passes over them.
std::variant<Rules, RulesError> ReadRules(std::istream& in, std::string_view fileName) {
  TagScanner scanner(in);
  Rules rules;
  std::array<bool, kRuleNames.size()> seen{};
  bool any = false;
  for (;;) {
    const ScannedTag& tag = scanner.Next();
    if (tag.text.empty() && !tag.closed) break;
    // The place and the text are copied out before Consume moves the scanner on, since tag is only
    // a reference.
    const std::string where = Place(fileName, tag.startPosition);
    const std::string text = tag.text;
    scanner.Consume();
    // The closing tag has to be passed over here: TagName would cut it at its leading slash to an
    // empty name, which no rule has.
    if (text == "/rules" || text.starts_with("?xml")) continue;
    const std::string_view name = TagName(text);
    // The index found also picks the rule's slot in seen; reaching the end of the table means the
    // name is unknown.
    std::size_t index = 0;
    while (index < kRuleNames.size() && kRuleNames[index] != name) ++index;
    if (index == kRuleNames.size()) {
      std::string message = where + "unknown rule \"" + std::string(name) + "\"";
      if (const auto nearest = NearestName(name, kRuleNames))
        message += "; did you mean \"" + std::string(*nearest) + "\"?";
      return RulesError{message};
    }
    if (name == "rules") continue;
    if (seen[index])
      return RulesError{where + "the rule \"" + std::string(name) + "\" is set twice"};
    seen[index] = true;
    if (IsPermission(name)) {
      const std::string allowed = AttrValue(text, "allowed");
      if (allowed != "yes" && allowed != "no")
        return RulesError{where + "the rule \"" + std::string(name) +
                          "\" takes allowed=\"yes\" or allowed=\"no\""};
      // A permission of "yes" bans nothing but still counts as a rule set, so a file with only
      // that is accepted.
      any = true;
      const bool banned = allowed == "no";
      if (name == "raised-wheel") rules.raisedWheelBanned = banned;
      if (name == "lift-off") rules.liftOffBanned = banned;
      continue;
    }
    std::string error;
    const std::optional<double> least = Limit(text, "least", error);
    const std::optional<double> most = Limit(text, "most", error);
    // This comes before the test for no limit, as a malformed limit is also none and would
    // otherwise be reported as missing.
    if (!error.empty()) return RulesError{where + error};
    if (!least && !most)
      return RulesError{where + "the rule \"" + std::string(name) +
                        "\" gives no limit: least=\"...\" or most=\"...\""};
    if (least && most && *least > *most)
      return RulesError{where + "no car keeps the rule \"" + std::string(name) + "\": least " +
                        Number(*least) + " is above most " + Number(*most)};
    const bool wheelbase = name == "wheelbase";
    const bool frontShare = name == "front-share";
    // Past this test only a wheelbase can have both limits, front-share has just a least, and the
    // others have just a most. That is why the least can be read below without asking whether it
    // is there.
    if ((least && !wheelbase && !frontShare) || (most && frontShare))
      return RulesError{where + "the rule \"" + std::string(name) + "\" takes " +
                        (frontShare ? "least=\"...\" only" : "most=\"...\" only")};
    if (frontShare && *least > 1)
      return RulesError{where + "no car keeps the rule \"front-share\": its least " +
                        Number(*least) + " is above the whole weight, 1"};
    any = true;
    if (name == "weight") rules.weightMostOz = most;
    if (name == "length") rules.lengthMostIn = most;
    if (name == "height") rules.heightMostIn = most;
    if (name == "width") rules.widthMostIn = most;
    if (wheelbase) {
      rules.wheelbaseLeastIn = least;
      rules.wheelbaseMostIn = most;
    }
    if (frontShare) rules.frontShareLeast = least;
  }
  // Asked before the test for an empty set of rules, so that a failed read is not reported as a
  // file that sets none.
  if (scanner.Input().ReadFailed()) return RulesError{std::string(fileName) + ": cannot be read"};
  if (!any) return RulesError{std::string(fileName) + ": sets no rule"};
  return rules;
}

// CMx is measured ahead of the rear axle: 1.14 in on a 3.8 in wheelbase puts 0.3 of the weight in
// front. It is negative with the centre of mass behind that axle, and 0 without a positive
// wheelbase, which avoids the division.
double FrontShare(const Car& car) {
  const BodyProfile body = car.GetBodyProfile();
  return body.base > 0 ? body.CMx / body.base : 0;
}

// Each margin holds how far the car is past the limit, then a scale for it. A 5.75 oz car under a
// 5.5 oz limit has an excess of 0.25 and a scale of 5.5; at the limit the excess is 0, which still
// keeps the rule. The scale is never below 1 for sizes and weight, so a limit near 0 stays usable
// as a divisor. Without leastNormalOz a lift-off ban gives no margin at all, so its absence does
// not show that the ban is kept.
std::vector<RuleMargin> RuleMargins(const Rules& rules, const Car& car,
                                    std::optional<double> leastNormalOz) {
  std::vector<RuleMargin> margins;
  const BodyProfile body = car.GetBodyProfile();
  const BoxSize box = car.Box();
  const auto most = [&](RuleKind kind, const std::optional<double>& limit, std::string_view what,
                        std::string_view unit, double value) {
    if (limit)
      margins.push_back({kind,
                         std::string(what) + " at most " + Number(*limit) + " " + std::string(unit),
                         value - *limit, std::max(*limit, 1.0)});
  };
  most(RuleKind::kWeight, rules.weightMostOz, "weight", "oz", car.Weight());
  most(RuleKind::kLength, rules.lengthMostIn, "length", "in", box.length);
  most(RuleKind::kHeight, rules.heightMostIn, "height", "in", box.height);
  most(RuleKind::kWidth, rules.widthMostIn, "width", "in", box.width);
  if (rules.wheelbaseLeastIn)
    margins.push_back(
        {RuleKind::kWheelbaseLeast, "wheelbase at least " + Number(*rules.wheelbaseLeastIn) + " in",
         *rules.wheelbaseLeastIn - body.base, std::max(*rules.wheelbaseLeastIn, 1.0)});
  most(RuleKind::kWheelbaseMost, rules.wheelbaseMostIn, "wheelbase", "in", body.base);
  if (rules.frontShareLeast)
    margins.push_back({RuleKind::kFrontShare,
                       "front share at least " + Number(*rules.frontShareLeast),
                       *rules.frontShareLeast - FrontShare(car), 1.0});
  if (rules.raisedWheelBanned) {
    const bool raised =
        car.FrontWheel().Side() != kBothSides || car.RearWheel().Side() != kBothSides;
    // A wheel is either raised or not, so the excess jumps between 1 and -1 and is never 0.
    margins.push_back({RuleKind::kRaisedWheel, "no raised wheel", raised ? 1.0 : -1.0, 1.0});
  }
  // How hard an axle would have had to pull on the track, as a share of the
  // weight: it goes through 0 as the car begins to lift off, which lets a
  // search feel its way to the edge.
  if (rules.liftOffBanned && leastNormalOz)
    margins.push_back({RuleKind::kLiftOff, "no lift-off", -*leastNormalOz,
                       std::max(car.Weight(), kLeastLiftScaleOz)});
  return margins;
}

namespace {

// How far each limit is eased to tell what it costs: steps a club might
// well take.
constexpr double kRelaxWeightOz = 1;
constexpr double kRelaxSizeIn = 0.25;
constexpr double kRelaxFrontShare = 0.05;

}  // namespace

// The kind must be that of a limit that is set, as the margins from RuleMargins ensure, because
// the optional limits are read unchecked. The caller's rules stay as they were. A most goes up and
// a least goes down, stopping at 0: a front share of 0.03 eased by 0.05 becomes 0.
RelaxedRules Relaxed(const Rules& rules, RuleKind kind) {
  RelaxedRules relaxed{rules, {}};
  Rules& r = relaxed.rules;
  const std::string size = Number(kRelaxSizeIn) + " in ";
  switch (kind) {
    case RuleKind::kWeight:
      *r.weightMostOz += kRelaxWeightOz;
      relaxed.change = Number(kRelaxWeightOz) + " oz more allowed";
      break;
    case RuleKind::kLength:
      *r.lengthMostIn += kRelaxSizeIn;
      relaxed.change = size + "longer allowed";
      break;
    case RuleKind::kHeight:
      *r.heightMostIn += kRelaxSizeIn;
      relaxed.change = size + "higher allowed";
      break;
    case RuleKind::kWidth:
      *r.widthMostIn += kRelaxSizeIn;
      relaxed.change = size + "wider allowed";
      break;
    case RuleKind::kWheelbaseLeast:
      *r.wheelbaseLeastIn = std::max(0.0, *r.wheelbaseLeastIn - kRelaxSizeIn);
      relaxed.change = size + "shorter wheelbase allowed";
      break;
    case RuleKind::kWheelbaseMost:
      *r.wheelbaseMostIn += kRelaxSizeIn;
      relaxed.change = size + "longer wheelbase allowed";
      break;
    case RuleKind::kFrontShare:
      *r.frontShareLeast = std::max(0.0, *r.frontShareLeast - kRelaxFrontShare);
      relaxed.change = Number(kRelaxFrontShare) + " less of the weight on the front allowed";
      break;
    case RuleKind::kRaisedWheel:
      // A ban has no amount to ease, so it is dropped whole.
      r.raisedWheelBanned = false;
      relaxed.change = "a raised wheel allowed";
      break;
    case RuleKind::kLiftOff:
      r.liftOffBanned = false;
      relaxed.change = "lift-off allowed";
      break;
  }
  return relaxed;
}
