/*
 * Holds the race file's grammar as constant tables and hands out read-only views of them. One row
 * per element ties its name and leaf flag to a list of child names and a list of pointers to the
 * attribute rules defined in the header. Callers reach a row by enumerator, by name as it stands
 * in a tag, or by walking the whole table. Everything is built at compile time and never changes,
 * so references, pointers and spans into it stay valid for the whole run.
 */
#include "racefile/grammar.h"

namespace {

using namespace grammar;

// Children are plain names that nothing ties to the rows below, so a name changed here must change
// in its row too. The array sizes are written out: a size larger than its list compiles and leaves
// empty names at the end.
constexpr std::array<std::string_view, 3> kRaceChildren{"car", "track", "report"};
constexpr std::array<std::string_view, 2> kTrackChildren{"ramp", "flat"};
constexpr std::array<std::string_view, 3> kCarChildren{"body", "axle", "wheel"};
constexpr std::array<std::string_view, 1> kBodyChildren{"shape"};
constexpr std::array<std::string_view, 2> kWheelChildren{"geo", "friction"};
constexpr std::array<std::string_view, 1> kGeoChildren{"cylinder"};
constexpr std::array<std::string_view, 1> kReportChildren{"probe"};

// A size larger than its list would leave null pointers here, which a reader of the rule would
// then follow.
constexpr std::array<const AttributeRule*, 2> kRaceAttributes{&kRaceStep, &kRaceTrack};
constexpr std::array<const AttributeRule*, 2> kTrackAttributes{&kTrackName, &kTrackLength};
// Attribute names are unique only within an element: "length" defaults to 72 here, but to 360 in
// "track" and 232.5 in "flat".
constexpr std::array<const AttributeRule*, 3> kRampAttributes{&kRampHeight, &kRampLength,
                                                              &kRampDrop};
constexpr std::array<const AttributeRule*, 1> kFlatAttributes{&kFlatLength};
constexpr std::array<const AttributeRule*, 3> kCarAttributes{&kCarName, &kCarWeight,
                                                             &kCarUnballasted};
constexpr std::array<const AttributeRule*, 5> kBodyAttributes{&kBodyNose, &kBodyBase, &kBodyLength,
                                                              &kBodyCMx, &kBodyCMh};
constexpr std::array<const AttributeRule*, 5> kShapeAttributes{
    &kShapeHeight, &kShapeAero, &kShapeContour, &kShapeCross, &kShapeWidth};
constexpr std::array<const AttributeRule*, 4> kAxleAttributes{&kAxleLoc, &kAxleFriction,
                                                              &kAxleSeparation, &kAxleRub};
constexpr std::array<const AttributeRule*, 5> kWheelAttributes{&kWheelLoc, &kWheelSide, &kWheelKit,
                                                               &kWheelWeight, &kWheelMoment};
constexpr std::array<const AttributeRule*, 3> kGeoAttributes{&kGeoRadius, &kGeoBore, &kGeoWidth};
constexpr std::array<const AttributeRule*, 3> kCylinderAttributes{&kCylinderInner, &kCylinderOuter,
                                                                  &kCylinderWidth};
constexpr std::array<const AttributeRule*, 1> kFrictionAttributes{&kFrictionTread};
constexpr std::array<const AttributeRule*, 3> kReportAttributes{&kReportTitle, &kReportStep,
                                                                &kReportFile};
constexpr std::array<const AttributeRule*, 2> kProbeAttributes{&kProbeValue, &kProbeTrigger};

// In the order of the Element enumeration.
constexpr std::array<ElementRule, 14> kRules{{
    {"race", false, kRaceChildren, "", kRaceAttributes,
     "the whole race: its track, cars and report"},
    {"track", false, kTrackChildren, "", kTrackAttributes, "the track's side profile"},
    {"ramp", true, {}, "", kRampAttributes, "the straight ramp from the start line"},
    {"flat", true, {}, "", kFlatAttributes, "the level run to the finish"},
    {"car", false, kCarChildren, "", kCarAttributes, "one car, raced on the next lane"},
    {"body", false, kBodyChildren, "shape", kBodyAttributes,
     "the side profile of the body and its centre of mass"},
    {"shape", true, {}, "", kShapeAttributes, "the body's cross-section and air drag"},
    {"axle", true, {}, "", kAxleAttributes, "one axle or both"},
    {"wheel", false, kWheelChildren, "", kWheelAttributes, "one pair of wheels or both"},
    {"geo", false, kGeoChildren, "", kGeoAttributes,
     "the wheel's dimensions, or the rings it is made of"},
    {"cylinder",
     true,
     {},
     "",
     kCylinderAttributes,
     "one ring of the wheel; its weight is spread over the rings by volume"},
    {"friction", true, {}, "", kFrictionAttributes, "the tread's friction"},
    {"report", false, kReportChildren, "", kReportAttributes, "the report and its probes"},
    {"probe", true, {}, "", kProbeAttributes, "a place where every car's state is recorded"},
}};

}  // namespace

// The enumerator is the row index, unchecked: Element::kRamp is 2 and so picks the third row. A
// new element must go into the enumeration and the table at the same position.
const ElementRule& RuleOf(Element element) { return kRules[static_cast<std::size_t>(element)]; }

// Compares the exact name, case included, so "Ramp" finds nothing. The element reader takes a tag
// without checking its attributes when this returns null.
const ElementRule* FindRule(std::string_view name) {
  for (const ElementRule& rule : kRules) {
    if (rule.name == name) return &rule;
  }
  return nullptr;
}

std::span<const ElementRule> AllRules() { return kRules; }
