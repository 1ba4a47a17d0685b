#ifndef RACE_RACEFILE_GRAMMAR_H_
#define RACE_RACEFILE_GRAMMAR_H_

#include <array>
#include <span>
#include <string_view>

// The grammar of the race file: which elements there are, which may stand
// inside which, which have no closing tag, and the attributes each element
// knows with their defaults. The loaders read the file by these rules, the
// diagnosis of a file that does not load explains them, and every default
// of the file format is defined here once.

enum class AttributeKind {
  kNumber,   // a decimal number
  kText,     // any text (a name, a title, a file name)
  kKeyword,  // one word of a fixed list; any other word takes a fallback
};

// One attribute of an element.
struct AttributeRule {
  std::string_view name;
  AttributeKind kind = AttributeKind::kNumber;
  // The default of a number; unused when `keepsValue`.
  double number = 0;
  // The default of a text or keyword.
  std::string_view text;
  // The words of a keyword attribute.
  std::span<const std::string_view> keywords;
  // A number whose default is the value held before the element is read
  // (a wheel's stock data, an earlier "geo"), not a fixed number.
  bool keepsValue = false;
  // The unit of a number ("in", "oz", ...); empty for a pure number.
  std::string_view unit;
  // What it means, in a few words.
  std::string_view meaning;
};

// One element kind.
struct ElementRule {
  std::string_view name;
  // A leaf has no closing tag (it may end in " /").
  bool leaf = false;
  // The elements that may stand inside it, in any order and number.
  std::span<const std::string_view> children;
  // A child that may stand there only once ("" when there is none).
  std::string_view singleChild;
  std::span<const AttributeRule* const> attributes;
  // What it is, in a few words.
  std::string_view meaning;
};

namespace grammar {

inline constexpr std::array<std::string_view, 4> kTrackKinds{"Catenary", "Model", "Circlular",
                                                             "Spline"};
inline constexpr std::array<std::string_view, 4> kContours{"Square", "Rectangle", "Circle",
                                                           "Triangle"};
inline constexpr std::array<std::string_view, 3> kLocations{"Front", "Rear", "Both"};
inline constexpr std::array<std::string_view, 3> kSides{"Right", "Left", "Both"};
inline constexpr std::array<std::string_view, 3> kKits{"AWANA", "BSA", "none"};
inline constexpr std::array<std::string_view, 4> kTriggers{"Position", "Time", "Speed",
                                                           "Acceleration"};

// "race"
inline constexpr AttributeRule kRaceStep{
    "step", AttributeKind::kNumber,
    1,      {},
    {},     false,
    "in",   "distance the centre of mass travels between two samples of a car's path"};
inline constexpr AttributeRule kRaceTrack{
    "track",
    AttributeKind::kKeyword,
    0,
    "Catenary",
    kTrackKinds,
    false,
    "",
    "Catenary: the ramp runs into the flat through a curve; any other word: a straight ramp "
    "meets the flat"};

// "track"
inline constexpr AttributeRule kTrackName{
    "name", AttributeKind::kText, 0, "Grand Prix Race Track", {}, false, "", "the track's name"};
inline constexpr AttributeRule kTrackLength{"length", AttributeKind::kNumber,
                                            360,      {},
                                            {},       false,
                                            "in",     "length along the surface, start to finish"};

// "ramp"
inline constexpr AttributeRule kRampHeight{"height", AttributeKind::kNumber,
                                           39.9,     {},
                                           {},       false,
                                           "in",     "height of the start line above the flat"};
inline constexpr AttributeRule kRampLength{
    "length", AttributeKind::kNumber,
    72,       {},
    {},       false,
    "in",     "length of the straight ramp along its surface"};
inline constexpr AttributeRule kRampDrop{
    "drop", AttributeKind::kNumber,
    14.2,   {},
    {},     false,
    "in",   "height above the flat where the straight ramp ends"};

// "flat"
inline constexpr AttributeRule kFlatLength{
    "length", AttributeKind::kNumber,
    232.5,    {},
    {},       false,
    "in",     "length of the flat; the track's length decides it, so it has no effect"};

// "car"
inline constexpr AttributeRule kCarName{"name", AttributeKind::kText, 0, "Custom Car", {}, false,
                                        "",     "the car's name"};
inline constexpr AttributeRule kCarWeight{
    "weight", AttributeKind::kNumber, 5, {}, {}, false, "oz", "total weight, wheels included"};

// "body"
inline constexpr AttributeRule kBodyNose{
    "nose", AttributeKind::kNumber, 1.5, {}, {}, false, "in", "nose tip ahead of the front axle"};
inline constexpr AttributeRule kBodyBase{
    "base", AttributeKind::kNumber, 3.8, {}, {}, false, "in", "wheelbase, front axle to rear axle"};
inline constexpr AttributeRule kBodyLength{"length", AttributeKind::kNumber,      7, {}, {}, false,
                                           "in",     "overall length of the body"};
inline constexpr AttributeRule kBodyCMx{"CMx", AttributeKind::kNumber,
                                        1.5,   {},
                                        {},    false,
                                        "in",  "centre of mass ahead of the rear axle"};
inline constexpr AttributeRule kBodyCMh{"CMh", AttributeKind::kNumber,
                                        0.5,   {},
                                        {},    false,
                                        "in",  "centre of mass above the line through the axles"};

// "shape"
inline constexpr AttributeRule kShapeHeight{"height", AttributeKind::kNumber,
                                            1.25,     {},
                                            {},       false,
                                            "in",     "height of the body's cross-section"};
inline constexpr AttributeRule kShapeAero{"aero", AttributeKind::kNumber, 0.7, {}, {}, false,
                                          "",     "drag coefficient"};
inline constexpr AttributeRule kShapeContour{"contour", AttributeKind::kKeyword,
                                             0,         "Rectangle",
                                             kContours, false,
                                             "",        "outline of the body's cross-section"};
// -1 asks for the cross-section to be derived from the wheels and the body.
inline constexpr double kDerivedCross = -1;
inline constexpr AttributeRule kShapeCross{
    "cross",
    AttributeKind::kNumber,
    kDerivedCross,
    {},
    {},
    false,
    "in^2",
    "frontal area; derived from the wheels and the body when not given"};
inline constexpr AttributeRule kShapeWidth{
    "width", AttributeKind::kNumber,
    1.75,    {},
    {},      false,
    "in",    "width of the body; the axle separation is used instead, so it has no effect"};

// "axle"
inline constexpr AttributeRule kAxleLoc{
    "loc", AttributeKind::kKeyword,          0, "Both", kLocations, false,
    "",    "which axle: Front, Rear or Both"};
inline constexpr AttributeRule kAxleFriction{
    "friction", AttributeKind::kNumber, 0.3, {}, {}, false, "", "friction coefficient of the axle"};
inline constexpr AttributeRule kAxleSeparation{
    "separation", AttributeKind::kNumber,
    1.75,         {},
    {},           false,
    "in",         "free space between the inner faces of the axle's two wheels"};

// "wheel"
inline constexpr AttributeRule kWheelLoc{
    "loc", AttributeKind::kKeyword,      0, "Both", kLocations, false,
    "",    "which axle the pair sits on"};
inline constexpr AttributeRule kWheelSide{
    "side", AttributeKind::kKeyword,
    0,      "Both",
    kSides, false,
    "",     "which wheel of the pair touches the track: Right, Left or Both"};
inline constexpr AttributeRule kWheelKit{
    "kit", AttributeKind::kKeyword,
    0,     "none",
    kKits, false,
    "",    "stock wheel whose data the pair starts from; none for a custom wheel"};
inline constexpr AttributeRule kWheelWeight{
    "weight", AttributeKind::kNumber,
    0,        {},
    {},       true,
    "oz",     "weight of one wheel; the kit's when not given"};
inline constexpr AttributeRule kWheelMoment{
    "moment",    AttributeKind::kNumber,
    0,           {},
    {},          true,
    "oz*in*s^2", "moment of inertia of one wheel about its axle; the kit's when not given"};

// "geo"
inline constexpr AttributeRule kGeoRadius{"radius", AttributeKind::kNumber,     0, {}, {}, true,
                                          "in",     "outer radius of the wheel"};
inline constexpr AttributeRule kGeoBore{"bore", AttributeKind::kNumber,   0, {}, {}, true,
                                        "in",   "radius of the axle bore"};
inline constexpr AttributeRule kGeoWidth{
    "width", AttributeKind::kNumber, 0, {}, {}, true, "in", "width of the wheel along its axle"};

// "cylinder"
inline constexpr AttributeRule kCylinderInner{
    "inner", AttributeKind::kNumber, 0, {}, {}, false, "in", "inner radius of a ring of the wheel"};
inline constexpr AttributeRule kCylinderOuter{"outer", AttributeKind::kNumber,    0, {}, {}, false,
                                              "in",    "outer radius of the ring"};
inline constexpr AttributeRule kCylinderWidth{
    "width", AttributeKind::kNumber, 0, {}, {}, false, "in", "width of the ring along the axle"};

// "friction"
inline constexpr AttributeRule kFrictionTread{
    "tread", AttributeKind::kNumber,
    0,       {},
    {},      true,
    "",      "tread friction coefficient of one wheel; the kit's when not given"};

// "report"
inline constexpr AttributeRule kReportTitle{
    "title", AttributeKind::kText, 0, "Race Report", {}, false, "", "first line of the report"};
inline constexpr AttributeRule kReportStep{"step", AttributeKind::kNumber,
                                           10000,  {},
                                           {},     false,
                                           "in",   "kept for older race files; it has no effect"};
inline constexpr AttributeRule kReportFile{
    "file", AttributeKind::kText,
    0,      "",
    {},     false,
    "",     "file the report is written to; standard output when not given"};

// "probe"
// A probe whose value reads as this is not a probe: it has no usable value.
inline constexpr double kNoProbeValue = -10000;
inline constexpr AttributeRule kProbeValue{
    "value",
    AttributeKind::kNumber,
    kNoProbeValue,
    {},
    {},
    false,
    "",
    "when the car's state is recorded: a nose position along the track (in), a time (s), a "
    "speed (in/s) or an acceleration (in/s^2), as the trigger says"};
inline constexpr AttributeRule kProbeTrigger{
    "trigger", AttributeKind::kKeyword,  0, "Position", kTriggers, false,
    "",        "what the value measures"};

}  // namespace grammar

// The element kinds, in the order of the table.
enum class Element {
  kRace,
  kTrack,
  kRamp,
  kFlat,
  kCar,
  kBody,
  kShape,
  kAxle,
  kWheel,
  kGeo,
  kCylinder,
  kFriction,
  kReport,
  kProbe,
};

// The rule of one element kind.
const ElementRule& RuleOf(Element element);
// The rule of the element of that name; none for a name the file does not know.
const ElementRule* FindRule(std::string_view name);
// Every element rule, the root "race" first.
std::span<const ElementRule> AllRules();

#endif  // RACE_RACEFILE_GRAMMAR_H_
