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

// One attribute of an element. Every field has a default, so that a rule
// names only what it needs.
struct AttributeRule {
  std::string_view name{};
  AttributeKind kind = AttributeKind::kNumber;
  // The default of a number; unused when `keepsValue`.
  double number = 0;
  // The default of a text or keyword.
  std::string_view text{};
  // The words of a keyword attribute.
  std::span<const std::string_view> keywords{};
  // A number whose default is the value held before the element is read
  // (a wheel's stock data, an earlier "geo"), not a fixed number.
  bool keepsValue = false;
  // The unit of a number ("in", "oz", ...); empty for a pure number.
  std::string_view unit{};
  // What it means, in a few words.
  std::string_view meaning{};
  // What the program does when the attribute is absent (or empty, or not
  // a number), when that is more than taking the default: "the probe is
  // ignored". Empty: the default is used.
  std::string_view whenAbsent{};
  // What a word that is none of the keywords makes: "a Rectangle is raced".
  std::string_view otherWord{};
  // The value the example race writes; empty: the default.
  std::string_view example{};
  // The example race leaves the attribute out and says so in its comment,
  // for one whose every value would change what the example does when it
  // is raced (a report file would take its report off standard output).
  bool leftOutOfExample = false;
};

// One element kind.
struct ElementRule {
  std::string_view name{};
  // A leaf has no closing tag (it may end in " /").
  bool leaf = false;
  // The elements that may stand inside it, in any order and number.
  std::span<const std::string_view> children{};
  // A child that may stand there only once ("" when there is none).
  std::string_view singleChild{};
  std::span<const AttributeRule* const> attributes{};
  // What it is, in a few words.
  std::string_view meaning{};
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
    .name = "step",
    .number = 1,
    .unit = "in",
    .meaning = "distance the centre of mass travels between two samples of a car's path"};
inline constexpr AttributeRule kRaceTrack{
    .name = "track",
    .kind = AttributeKind::kKeyword,
    .text = "Catenary",
    .keywords = kTrackKinds,
    .meaning =
        "Catenary: the ramp runs into the flat through a curve; any other word: a straight "
        "ramp meets the flat",
    .otherWord = "a straight ramp is raced"};

// "track"
inline constexpr AttributeRule kTrackName{.name = "name",
                                          .kind = AttributeKind::kText,
                                          .text = "Grand Prix Race Track",
                                          .meaning = "the track's name"};
inline constexpr AttributeRule kTrackLength{.name = "length",
                                            .number = 360,
                                            .unit = "in",
                                            .meaning = "length along the surface, start to finish"};

// "ramp"
inline constexpr AttributeRule kRampHeight{.name = "height",
                                           .number = 39.9,
                                           .unit = "in",
                                           .meaning = "height of the start line above the flat"};
inline constexpr AttributeRule kRampLength{
    .name = "length",
    .number = 72,
    .unit = "in",
    .meaning = "length of the straight ramp along its surface"};
inline constexpr AttributeRule kRampDrop{
    .name = "drop",
    .number = 14.2,
    .unit = "in",
    .meaning = "height above the flat where the straight ramp ends"};

// "flat"
inline constexpr AttributeRule kFlatLength{
    .name = "length",
    .number = 232.5,
    .unit = "in",
    .meaning = "length of the flat; the track's length decides it, so it has no effect"};

// "car"
inline constexpr AttributeRule kCarName{.name = "name",
                                        .kind = AttributeKind::kText,
                                        .text = "Custom Car",
                                        .meaning = "the car's name"};
inline constexpr AttributeRule kCarWeight{
    .name = "weight", .number = 5, .unit = "oz", .meaning = "total weight, wheels included"};
// The builder's weight of the car before any ballast goes in; its centre of
// mass is taken to be the car's own, at "CMx", so that a search that moves
// the weight or the balance point can say how much ballast goes where.
inline constexpr AttributeRule kCarUnballasted{
    .name = "unballasted",
    .unit = "oz",
    .meaning = "weight without ballast, wheels included, its centre of mass at CMx",
    .whenAbsent = "none: no ballast is worked out",
    .leftOutOfExample = true};

// "body"
inline constexpr AttributeRule kBodyNose{
    .name = "nose", .number = 1.5, .unit = "in", .meaning = "nose tip ahead of the front axle"};
inline constexpr AttributeRule kBodyBase{
    .name = "base", .number = 3.8, .unit = "in", .meaning = "wheelbase, front axle to rear axle"};
inline constexpr AttributeRule kBodyLength{
    .name = "length", .number = 7, .unit = "in", .meaning = "overall length of the body"};
inline constexpr AttributeRule kBodyCMx{
    .name = "CMx", .number = 1.5, .unit = "in", .meaning = "centre of mass ahead of the rear axle"};
inline constexpr AttributeRule kBodyCMh{
    .name = "CMh",
    .number = 0.5,
    .unit = "in",
    .meaning = "centre of mass above the line through the axles"};

// "shape"
inline constexpr AttributeRule kShapeHeight{.name = "height",
                                            .number = 1.25,
                                            .unit = "in",
                                            .meaning = "height of the body's cross-section"};
inline constexpr AttributeRule kShapeAero{
    .name = "aero", .number = 0.7, .meaning = "drag coefficient"};
inline constexpr AttributeRule kShapeContour{.name = "contour",
                                             .kind = AttributeKind::kKeyword,
                                             .text = "Rectangle",
                                             .keywords = kContours,
                                             .meaning = "outline of the body's cross-section",
                                             .otherWord = "a Rectangle is raced"};
// -1 asks for the cross-section to be derived from the wheels and the body.
inline constexpr double kDerivedCross = -1;
inline constexpr AttributeRule kShapeCross{
    .name = "cross",
    .number = kDerivedCross,
    .unit = "in^2",
    .meaning = "frontal area; -1 asks for it to be derived",
    .whenAbsent = "it is derived from the wheels and the body",
    .example = "2.93"};
inline constexpr AttributeRule kShapeWidth{
    .name = "width",
    .number = 1.75,
    .unit = "in",
    .meaning = "width of the body; the axle separation is used instead, so it has no effect"};

// "axle"
inline constexpr AttributeRule kAxleLoc{.name = "loc",
                                        .kind = AttributeKind::kKeyword,
                                        .text = "Both",
                                        .keywords = kLocations,
                                        .meaning = "which axle: Front, Rear or Both",
                                        .otherWord = "it sets both axles"};
inline constexpr AttributeRule kAxleFriction{
    .name = "friction", .number = 0.3, .meaning = "friction coefficient of the axle"};
inline constexpr AttributeRule kAxleSeparation{
    .name = "separation",
    .number = 1.75,
    .unit = "in",
    .meaning = "free space between the inner faces of the axle's two wheels"};
// A drag that does not grow with the load on the axle: the wheels rubbing
// the guide rail and the axle heads, and their wobble. Its work depends on
// the distance alone, so a heavier car loses a smaller part of its energy
// to it.
inline constexpr AttributeRule kAxleRub{
    .name = "rub",
    .number = 0,
    .unit = "oz",
    .meaning =
        "retarding force on the axle's wheel pair that does not depend on its load (rubbing "
        "the guide rail and the axle heads, wobble), while the pair touches the track"};

// "wheel"
inline constexpr AttributeRule kWheelLoc{.name = "loc",
                                         .kind = AttributeKind::kKeyword,
                                         .text = "Both",
                                         .keywords = kLocations,
                                         .meaning = "which axle the pair sits on",
                                         .otherWord = "the pair sits on both axles"};
inline constexpr AttributeRule kWheelSide{
    .name = "side",
    .kind = AttributeKind::kKeyword,
    .text = "Both",
    .keywords = kSides,
    .meaning = "which wheel of the pair touches the track: Right, Left or Both",
    .otherWord = "both wheels of the pair touch the track"};
inline constexpr AttributeRule kWheelKit{
    .name = "kit",
    .kind = AttributeKind::kKeyword,
    .text = "none",
    .keywords = kKits,
    .meaning = "stock wheel whose data the pair starts from; none for a custom wheel",
    .otherWord = "the AWANA wheel is raced, as an unknown kit",
    .example = "AWANA"};
inline constexpr AttributeRule kWheelWeight{.name = "weight",
                                            .keepsValue = true,
                                            .unit = "oz",
                                            .meaning = "weight of one wheel",
                                            .whenAbsent = "the kit's is kept (0 without a kit)",
                                            .example = "0.08333"};
inline constexpr AttributeRule kWheelMoment{
    .name = "moment",
    .keepsValue = true,
    .unit = "oz*in*s^2",
    .meaning = "moment of inertia of one wheel about its axle; cylinders replace it",
    .whenAbsent = "the kit's is kept (0 without a kit)",
    .example = "0.000049"};

// "geo"
inline constexpr AttributeRule kGeoRadius{
    .name = "radius",
    .keepsValue = true,
    .unit = "in",
    .meaning = "outer radius of the wheel",
    .whenAbsent = "the one held before is kept (the kit's, an earlier \"geo\"'s, or 0)",
    .example = "0.59"};
inline constexpr AttributeRule kGeoBore{
    .name = "bore",
    .keepsValue = true,
    .unit = "in",
    .meaning = "radius of the axle bore",
    .whenAbsent =
        "the one held before is kept (the kit's, an earlier \"geo\"'s, or none, which no axle "
        "fits)",
    .example = "0.049"};
inline constexpr AttributeRule kGeoWidth{
    .name = "width",
    .keepsValue = true,
    .unit = "in",
    .meaning = "width of the wheel along its axle",
    .whenAbsent = "the one held before is kept (the kit's, an earlier \"geo\"'s, or 0)",
    .example = "0.315"};

// "cylinder"
inline constexpr AttributeRule kCylinderInner{.name = "inner",
                                              .unit = "in",
                                              .meaning = "inner radius of a ring of the wheel",
                                              .example = "0.049"};
inline constexpr AttributeRule kCylinderOuter{
    .name = "outer", .unit = "in", .meaning = "outer radius of the ring", .example = "0.59"};
inline constexpr AttributeRule kCylinderWidth{.name = "width",
                                              .unit = "in",
                                              .meaning = "width of the ring along the axle",
                                              .example = "0.315"};

// "friction"
inline constexpr AttributeRule kFrictionTread{.name = "tread",
                                              .keepsValue = true,
                                              .meaning = "tread friction coefficient of one wheel",
                                              .whenAbsent = "the kit's is kept (0 without a kit)",
                                              .example = "0.01"};

// "report"
inline constexpr AttributeRule kReportTitle{.name = "title",
                                            .kind = AttributeKind::kText,
                                            .text = "Race Report",
                                            .meaning = "first line of the report"};
inline constexpr AttributeRule kReportStep{
    .name = "step",
    .number = 10000,
    .unit = "in",
    .meaning = "kept for older race files; it has no effect"};
inline constexpr AttributeRule kReportFile{.name = "file",
                                           .kind = AttributeKind::kText,
                                           .meaning = "file the report is written to",
                                           .whenAbsent = "the report goes to standard output",
                                           .leftOutOfExample = true};

// "probe"
// A probe whose value reads as this is not a probe: it has no usable value.
inline constexpr double kNoProbeValue = -10000;
inline constexpr AttributeRule kProbeValue{
    .name = "value",
    .number = kNoProbeValue,
    .meaning =
        "when the car's state is recorded: a nose position along the track (in), a time "
        "(s), a speed (in/s) or an acceleration (in/s^2), as the trigger says",
    .whenAbsent = "the probe is ignored",
    .example = "72"};
inline constexpr AttributeRule kProbeTrigger{
    .name = "trigger",
    .kind = AttributeKind::kKeyword,
    .text = "Position",
    .keywords = kTriggers,
    .meaning = "what the value measures; only Position probes record a car's state",
    .otherWord = "a position probe is made"};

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
