#ifndef RACE_CAR_WHEEL_H_
#define RACE_CAR_WHEEL_H_

#include <optional>
#include <string>
#include <vector>

#include "racefile/file_warning.h"

class ElementReader;

// Data of one wheel of a pair.
struct WheelData {
  double weight = 0;  // oz
  double moment = 0;  // oz*in*s^2, about the axle
  double tread = 0;   // tread friction coefficient
  double radius = 0;  // in, outer
  double bore = 0;    // in, radius of the axle bore
  double width = 0;   // in, axial
};

// One concentric cylinder of a custom wheel.
struct CylinderNode {
  double inner = 0;   // in, inner radius
  double outer = 0;   // in, outer radius
  double width = 0;   // in
  double volume = 0;  // in^3, derived
};

enum WheelLocation : int { kFrontWheel = 0, kRearWheel = 1, kBothWheels = 2 };
enum WheelSide : int { kRightSide = 0, kLeftSide = 1, kBothSides = 2 };

// How reading an element of the car ended: it was not next (nothing was
// consumed), it was read up to its closing tag, or its opening tag was read
// but its closing tag is missing, which makes the enclosing element fail.
enum class ElementLoad { kAbsent, kLoaded, kUnclosed };

// What is doubtful about a wheel that can roll: a moment of inertia of 0
// makes its wheels spin up for nothing, so the car looks faster than it is.
enum class WheelDoubt {
  kNone,
  kNoMoment,               // no kit, "moment" or cylinders gave it one
  kCylindersWithoutWeight  // its cylinders spread a weight of 0 that no "weight" gave
};

// Bore of a wheel before anything sets it: larger than any real bore, so
// that the cylinders of a custom wheel can lower it.
inline constexpr double kBorePlaceholder = 10000;

// One pair of wheels: where it sits, which of its wheels touch the track,
// and the data of one wheel, from a kit, from attributes or from cylinders.
class Wheel {
 public:
  Wheel() = default;

  // Reads one "wheel" element with its "geo", "cylinder" and "friction"
  // children; true when its closing tag was found. A kit sets the data first,
  // "weight" and "moment" override it, and cylinders (after a successful
  // close) widen the radius and width, lower the bore and replace the moment.
  bool Load(ElementReader& reader) { return Read(reader) == ElementLoad::kLoaded; }
  // The same, telling an absent "wheel" from one left open (also when one
  // of its "geo" children is left open; reading then stops there).
  ElementLoad Read(ElementReader& reader);

  int Location() const { return location_; }
  int Side() const { return side_; }
  WheelData GetWheelData() const { return {weight_, moment_, tread_, radius_, bore_, width_}; }
  // Moment of inertia of the wheels of the pair that roll on the track.
  double RollingMoment() const;
  // Weight of the raised wheel of the pair (0 when both touch).
  double RaisedWeight() const;
  const std::vector<CylinderNode>& Cylinders() const { return cylinders_; }
  // The "kit" text as written ("none" when the element named no kit; empty
  // for a wheel never loaded), and whether it named a stock kit.
  const std::string& Kit() const { return kit_; }
  bool KnownKit() const { return knownKit_; }
  // True once a "wheel" element was read into it.
  bool Loaded() const { return !kit_.empty(); }
  // Where its "wheel" tag stands in the race file.
  const FilePlace& Place() const { return place_; }
  // What is doubtful about the wheel; kNone for a wheel never loaded, one
  // without a size, or one whose "moment" (or "weight", for cylinders) says
  // 0 and is meant.
  WheelDoubt Doubt() const;

  // True when the moment of inertia is the kit's: no "moment", cylinder or
  // change gave it another.
  bool MomentFromKit() const;

  // Changes one of its numbers, as the table of car attributes names it. A
  // moment derived from cylinders follows a change of the weight; a moment
  // set here is the wheel's from then on. A kit wheel made larger or smaller
  // is the kit's wheel scaled: its moment, I = m k^2 with the radius of
  // gyration k in proportion to the radius, goes with the square of the
  // radius. A number set here counts as written, as it would be in a race
  // file of the changed car.
  void Set(double Wheel::*number, double value);

 private:
  friend struct CarAttributeTable;

  // Sets the data from the stock table row of kit_.
  void ApplyKit();
  // One "geo" element with its cylinders.
  ElementLoad LoadGeo(ElementReader& reader);
  // One "friction" leaf; true when present.
  bool LoadFriction(ElementReader& reader);
  // Radius, bore, width and moment from the cylinder list.
  void DeriveFromCylinders();

  int location_ = kBothWheels;
  int side_ = kBothSides;
  double weight_ = 0;               // oz, of one wheel
  double moment_ = 0;               // oz*in*s^2, of one wheel about its axle
  double tread_ = 0;                // tread friction coefficient
  double radius_ = 0;               // in, outer
  double bore_ = kBorePlaceholder;  // in, radius of the axle bore
  double width_ = 0;                // in, axial
  std::vector<CylinderNode> cylinders_;
  std::string kit_;  // empty for a wheel never loaded
  bool knownKit_ = false;
  // oz*in*s^2 per oz: the moment the cylinders give each ounce of the
  // wheel's weight; none unless the moment was derived from them.
  std::optional<double> momentPerWeight_;
  FilePlace place_;
  // A "moment" or "weight" attribute gave the value; cylinders may then
  // have replaced the moment.
  bool momentGiven_ = false;
  bool weightGiven_ = false;
  bool momentFromCylinders_ = false;
};

#endif  // RACE_CAR_WHEEL_H_
