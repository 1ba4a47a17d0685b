#ifndef RACE_REPORT_ENERGY_PARTS_H_
#define RACE_REPORT_ENERGY_PARTS_H_

#include <array>
#include <cmath>
#include <span>
#include <string_view>

#include "sim/energy_balance.h"
#include "track/track.h"

// Where a car's energy went, as every writer shows it: the report's energy
// lines, the records' and the trace's CSV columns and the page's bars all
// read the parts of an EnergyBalance through the table below, in its order.

// Which parts a race shows: the eight of every track, and on a track whose
// ramp meets the flat at a corner also what the corner took.
enum class EnergyShares { kStandard, kWithCorner };

// The energy shares a race on this track shows.
inline EnergyShares SharesOf(const Track& track) {
  return track.Transition() ? EnergyShares::kStandard : EnergyShares::kWithCorner;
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

// In the order of the report's energy line; the corner last, as it is shown
// only on a track with one.
inline constexpr std::array<EnergyPart, 9> kEnergyParts{{
    {&EnergyBalance::potential, "Potential", "   ", "share_potential_pct", "potential_ozin"},
    {&EnergyBalance::kinetic, "Linear", "   + ", "share_linear_pct", "kinetic_ozin"},
    {&EnergyBalance::wheel, "Wheel", "  + ", "share_wheel_pct", "wheels_ozin"},
    {&EnergyBalance::aero, "Aero", " + ", "share_aero_pct", "aero_ozin"},
    {&EnergyBalance::axleFront, "Axle(f & r)", "+ ", "share_axle_front_pct", "axle_front_ozin"},
    {&EnergyBalance::axleRear, "", "+", "share_axle_rear_pct", "axle_rear_ozin"},
    {&EnergyBalance::treadFront, "Tread(f & r)", " + ", "share_tread_front_pct",
     "tread_front_ozin"},
    {&EnergyBalance::treadRear, "", "+", "share_tread_rear_pct", "tread_rear_ozin"},
    {&EnergyBalance::corner, "Corner", " + ", "share_corner_pct", "corner_ozin"},
}};

// The parts a race with these shares shows, in the table's order.
constexpr std::span<const EnergyPart> EnergyPartsShown(EnergyShares shares) {
  const std::span<const EnergyPart> all(kEnergyParts);
  return shares == EnergyShares::kWithCorner ? all : all.first(all.size() - 1);
}

// True when a race with these shares shows the part.
inline bool Shows(EnergyShares shares, double EnergyBalance::*amount) {
  for (const EnergyPart& part : EnergyPartsShown(shares)) {
    if (part.amount == amount) return true;
  }
  return false;
}

// What the car started with: the sum of the parts shown, added in the order
// the report always has, so that the total stays the same to the last digit.
inline double TotalEnergy(const EnergyBalance& e, EnergyShares shares) {
  const double total = e.kinetic + e.axleFront + e.axleRear + e.treadFront + e.treadRear + e.aero +
                       e.wheel + e.potential;
  return shares == EnergyShares::kWithCorner ? total + e.corner : total;
}

// A part's share of the total in per cent; a car without any energy (no
// height, no speed) has no shares to show, and they are 0.
inline double ShareOf(double part, double total) {
  return total != 0 && std::isfinite(total) ? part / total * 100 : 0;
}

#endif  // RACE_REPORT_ENERGY_PARTS_H_
