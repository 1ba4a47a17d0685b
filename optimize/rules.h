#ifndef RACE_OPTIMIZE_RULES_H_
#define RACE_OPTIMIZE_RULES_H_

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class Car;

// The limits a club sets on the cars it races. Each is absent when the
// rules leave it free. Ground clearance is not among them: the car model
// has no underside, so nothing it races could be checked against one.
struct Rules {
  std::optional<double> weightMostOz;
  std::optional<double> lengthMostIn;  // the body's length, nose to tail
  std::optional<double> heightMostIn;  // the larger wheel with the body on it
  std::optional<double> widthMostIn;   // the axle separation and both wheels' widths
  std::optional<double> wheelbaseLeastIn;
  std::optional<double> wheelbaseMostIn;
  // The least share of the weight on the front axle, from 0 to 1: a car
  // with too light a front end wobbles.
  std::optional<double> frontShareLeast;
  // A pair with one wheel off the track, so that the car rolls on three.
  bool raisedWheelBanned = false;
  // An axle whose wheels leave the track anywhere on it: over a crest, or
  // where the centre of mass lies outside the wheelbase.
  bool liftOffBanned = false;
};

// A rules file that cannot be used: the message, beginning with
// "FILE:LINE:COL: " where a place is known.
struct RulesError {
  std::string message;
};

// Reads a rules file: leaf tags in the race file's tag format, one a limit,
// such as <weight most="5" /> or <wheelbase least="4" most="4.75" />, or a
// yes or no, <raised-wheel allowed="no" />, with comments anywhere. A rule named twice, a limit
// that is no number, a rule without a limit and a least above its most are errors.
std::variant<Rules, RulesError> ReadRules(std::istream& in, std::string_view fileName);

// How far a car is from one rule's limit, in the rule's unit: positive when
// it breaks the rule.
enum class RuleKind {
  kWeight,
  kLength,
  kHeight,
  kWidth,
  kWheelbaseLeast,
  kWheelbaseMost,
  kFrontShare,
  kRaisedWheel,
  kLiftOff
};

struct RuleMargin {
  RuleKind kind = RuleKind::kWeight;
  std::string rule;   // "weight at most 5 oz"
  double excess = 0;  // the car's value past the limit
  double scale = 1;   // the limit's size, which makes excesses comparable
};

// Every rule the rules set, measured on `car`, in a fixed order. The rule
// against lift-off is measured on a run of the car: it is among them when
// `leastNormalOz`, the least normal force of an axle over the run, is given
// (negative where the axle lifted off).
std::vector<RuleMargin> RuleMargins(const Rules& rules, const Car& car,
                                    std::optional<double> leastNormalOz = std::nullopt);

// The share of the car's weight that rests on its front axle, standing on
// a level floor: the centre of mass's distance ahead of the rear axle over
// the wheelbase.
double FrontShare(const Car& car);

// The rules with one limit eased by its step (RelaxStep), and the words
// that say so: "1 oz more allowed".
struct RelaxedRules {
  Rules rules;
  std::string change;
};
RelaxedRules Relaxed(const Rules& rules, RuleKind kind);

#endif  // RACE_OPTIMIZE_RULES_H_
