#ifndef RACE_SIM_ENERGY_BALANCE_H_
#define RACE_SIM_ENERGY_BALANCE_H_

// What the resistances have taken from a car since it started (oz*in).
struct EnergyWorks {
  double aero = 0;  // by the air's drag
  // By the friction in the axles.
  double axleFront = 0;
  double axleRear = 0;
  // By the treads' drag on the track.
  double treadFront = 0;
  double treadRear = 0;
  // By the wheels' rub, whatever their load.
  double rubFront = 0;
  double rubRear = 0;
  // By the jolts where the path of the centre of mass turns sharply: the
  // corner where a straight ramp meets the flat.
  double corner = 0;
};

// Where a car's energy is at one point of its run (oz*in): what the
// resistances have taken, and what it holds as height, as speed and in its
// spinning wheels. What it started with is the sum of them all.
struct EnergyBalance : EnergyWorks {
  double potential = 0;  // W * CM height less the car's as it stands on the flat
  double kinetic = 0;    // as speed
  double wheel = 0;      // in the spinning wheels
};

#endif  // RACE_SIM_ENERGY_BALANCE_H_
