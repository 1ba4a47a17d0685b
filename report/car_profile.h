#ifndef RACE_REPORT_CAR_PROFILE_H_
#define RACE_REPORT_CAR_PROFILE_H_

#include <string>

#include "car/car.h"
#include "car/wheel.h"

// Appends the car profile section of the race report: name, weight and box
// size, the body profile, the aerodynamics, and each axle's friction with
// its wheel table.
void AppendCarProfile(std::string& out, const Car& car);

// Appends the table of one wheel pair: where its data came from, a raised
// wheel, whether cylinders were given, and the data of one wheel.
void AppendWheelTable(std::string& out, const Wheel& wheel);

#endif  // RACE_REPORT_CAR_PROFILE_H_
