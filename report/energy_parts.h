#ifndef RACE_REPORT_ENERGY_PARTS_H_
#define RACE_REPORT_ENERGY_PARTS_H_

#include <array>
#include <cmath>
#include <span>
#include <string_view>

#include "car/car.h"
#include "sim/energy_balance.h"
#include "sim/lane_list.h"
#include "track/track.h"

// Where a car's energy went, as every writer shows it: the report's energy
// lines, the records' and the trace's CSV columns and the page's bars all
// read the parts of an EnergyBalance through the table below, in its order.

// Which parts a race shows: the eight of every track; on a track whose ramp
// meets the flat at a corner also what the corner took; and where some car
// of the race has wheels that rub, what the rub took. A race without either
// shows its energy as it always has.
struct EnergyShares {
  bool corner = false;
  bool rub = false;
  static const EnergyShares kStandard;
  static const EnergyShares kWithCorner;
  friend constexpr bool operator==(const EnergyShares&, const EnergyShares&) = default;
};
inline constexpr EnergyShares EnergyShares::kStandard{};
inline constexpr EnergyShares EnergyShares::kWithCorner{.corner = true};

// The energy shares a race on this track shows, leaving the rub out.
inline EnergyShares SharesOf(const Track& track) { return {.corner = !track.Transition()}; }

// The energy shares a race of these cars on this track shows.
inline EnergyShares SharesOf(const Track& track, const LaneList& lanes) {
  EnergyShares shares = SharesOf(track);
  for (std::size_t lane = 1; lane <= lanes.Count(); ++lane) {
    const Car* car = lanes.NodeAt(lane)->run->GetCar();
    if (car != nullptr && (car->FrontAxle().rub != 0 || car->RearAxle().rub != 0))
      shares.rub = true;
  }
  return shares;
}

struct EnergyPart {
  double EnergyBalance::*amount;  // oz*in
  // Its name on the report's line of names; empty for a part named together
  // with the one before it ("Axle(f & r)").
  std::string_view label;
  // What stands before its share on the report's line of shares, so that
  // the share stands under its name.
  std::string_view before;
  std::string_view shareColumn;   // of the records' CSV, in per cent
  std::string_view amountColumn;  // of the trace's CSV, in oz*in
};

// In the order of the report's energy line; the rub and the corner last, as
// they are shown only in a race that has them.
inline constexpr std::array<EnergyPart, 11> kEnergyParts{{
    {&EnergyBalance::potential, "Potential", "   ", "share_potential_pct", "potential_ozin"},
    {&EnergyBalance::kinetic, "Linear", "   + ", "share_linear_pct", "kinetic_ozin"},
    {&EnergyBalance::wheel, "Wheel", "  + ", "share_wheel_pct", "wheels_ozin"},
    {&EnergyBalance::aero, "Aero", " + ", "share_aero_pct", "aero_ozin"},
    {&EnergyBalance::axleFront, "Axle(f & r)", "+ ", "share_axle_front_pct", "axle_front_ozin"},
    {&EnergyBalance::axleRear, "", "+", "share_axle_rear_pct", "axle_rear_ozin"},
    {&EnergyBalance::treadFront, "Tread(f & r)", " + ", "share_tread_front_pct",
     "tread_front_ozin"},
    {&EnergyBalance::treadRear, "", "+", "share_tread_rear_pct", "tread_rear_ozin"},
    {&EnergyBalance::rubFront, "Rub(f & r)", " + ", "share_rub_front_pct", "rub_front_ozin"},
    {&EnergyBalance::rubRear, "", "+", "share_rub_rear_pct", "rub_rear_ozin"},
    {&EnergyBalance::corner, "Corner", " + ", "share_corner_pct", "corner_ozin"},
}};

// True when a race with these shares shows the part.
constexpr bool Shows(EnergyShares shares, double EnergyBalance::*amount) {
  if (amount == &EnergyBalance::corner) return shares.corner;
  if (amount == &EnergyBalance::rubFront || amount == &EnergyBalance::rubRear) return shares.rub;
  return true;
}

// The parts shown with these shares, in the table's order.
template <std::size_t N>
constexpr std::array<EnergyPart, N> PartsShown(EnergyShares shares) {
  std::array<EnergyPart, N> parts{};
  std::size_t n = 0;
  for (const EnergyPart& part : kEnergyParts) {
    if (Shows(shares, part.amount)) parts.at(n++) = part;
  }
  return parts;
}

inline constexpr std::size_t kRubParts = 2;
inline constexpr std::size_t kCornerParts = 1;
inline constexpr std::size_t kAlwaysShown = kEnergyParts.size() - kRubParts - kCornerParts;
inline constexpr auto kPartsStandard = PartsShown<kAlwaysShown>(EnergyShares::kStandard);
inline constexpr auto kPartsWithCorner =
    PartsShown<kAlwaysShown + kCornerParts>(EnergyShares::kWithCorner);
inline constexpr auto kPartsWithRub = PartsShown<kAlwaysShown + kRubParts>({.rub = true});
inline constexpr auto kPartsWithBoth =
    PartsShown<kEnergyParts.size()>({.corner = true, .rub = true});

// The parts a race with these shares shows, in the table's order.
constexpr std::span<const EnergyPart> EnergyPartsShown(EnergyShares shares) {
  using Parts = std::span<const EnergyPart>;
  if (shares.rub) return shares.corner ? Parts(kPartsWithBoth) : Parts(kPartsWithRub);
  return shares.corner ? Parts(kPartsWithCorner) : Parts(kPartsStandard);
}

// What the car started with: the sum of the parts shown, added in the order
// the report always has, so that the total stays the same to the last digit.
inline double TotalEnergy(const EnergyBalance& e, EnergyShares shares) {
  const double total = e.kinetic + e.axleFront + e.axleRear + e.treadFront + e.treadRear + e.aero +
                       e.wheel + e.potential;
  const double withCorner = shares.corner ? total + e.corner : total;
  return shares.rub ? withCorner + e.rubFront + e.rubRear : withCorner;
}

// A part's share of the total in per cent; a car without any energy (no
// height, no speed) has no shares to show, and they are 0.
inline double ShareOf(double part, double total) {
  return total != 0 && std::isfinite(total) ? part / total * 100 : 0;
}

#endif  // RACE_REPORT_ENERGY_PARTS_H_
