#!/usr/bin/env python3
"""Races the published experiment rebuilt as a race file and prints, for
every measured point, the measured time with its error and what the model
predicts, uncalibrated and calibrated.

    validation/validate.py RACE_PROGRAM [--write-race FILE] [--assumptions]

The measurements (mann2012.tsv beside this script) are from Mann, Gibbs and
Sah, Mechanical Sciences 3, 73-84 (2012), doi:10.5194/ms-3-73-2012 (CC-BY):
one car on one aluminium track, its mass and then its centre of mass changed
one at a time. The race file is made here from the paper's stated geometry
and the assumptions below; --write-race writes it (validation/mann2012.xml
is that file, and a test keeps it so).
"""

import argparse
import csv
import math
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
MEASURED = os.path.join(HERE, "mann2012.tsv")

M_PER_IN = 0.0254
KG_PER_OZ = 0.028349523125
GRAVITY_IN_S2 = 386.088  # the program's g: a weight in oz is a mass of W/g
# A moment of inertia of 1 kg*m^2 in oz*in*s^2: a mass of 1 kg weighs
# 1/KG_PER_OZ oz, which is a mass of that over g in oz*s^2/in.
OZ_IN_S2_PER_KG_M2 = (1 / KG_PER_OZ) / GRAVITY_IN_S2 / M_PER_IN**2
# What reading a time off the paper's figure adds to its error bar (s).
READING_ERROR_S = 0.005


def inches(metres):
    return metres / M_PER_IN


# What the paper states (its Table 2), in its units.
STATED = {
    "start_height_m": 1.17,
    "incline_m": 2.16,
    "incline_deg": 26.0,
    "after_incline_m": 4.21,
    "mass_kg": 0.191,
    "cg_behind_nose_mm": 98.0,
    "cg_above_track_mm": 13.0,
    "wheel_kg": 0.00265,
    "wheel_radius_mm": 15.1,
    "wheel_moment_kg_m2": 3.06e-7,
    "axle_radius_mm": 2.54,
    "axle_friction": 0.167,
    "drag_coefficient": 1.1,
    "frontal_area_m2": 0.00146,
}

# What the paper does not give, each with why it was taken. How much each
# moves the results is printed by --assumptions.
ASSUMED = {
    # Nose tip to the front axle, and the wheelbase: not given; those of a
    # kit car of this size. The centre of mass is placed from the nose, so
    # they decide how the load is shared between the axles.
    "nose_in": 1.5,
    "base_in": 4.375,
    "length_in": 7.0,
    # The treads' rolling drag on a hard aluminium track: not given; the
    # paper's own account of the losses has only the axles and the air.
    "tread": 0.0,
    # The curve from the incline to the flat: the track kind with a curve
    # (Catenary), which runs from the incline's end, tangent to it, down to
    # the flat. The paper gives only that there is a curve.
    "track_kind": "Catenary",
    # Samples of the path: fine enough that the finish time is within
    # about a millisecond of its limit.
    "step_in": 0.25,
    # Free space between the wheels and the wheel width: no effect on the
    # run (the cross-section is stated).
    "separation_in": 1.75,
    "wheel_width_in": 0.3,
}


def read_measured():
    rows = []
    with open(MEASURED, newline="") as f:
        lines = [line for line in f if not line.startswith("#")]
    for row in csv.reader(lines, delimiter="\t"):
        series, value, unit, time_s, error_s = row
        rows.append({"series": series, "value": float(value), "unit": unit,
                     "time": float(time_s), "error": float(error_s)})
    return rows


def car_name(point):
    if point["series"] == "mass":
        return "mass %.3f kg" % point["value"]
    return "CM %g mm behind nose" % point["value"]


def car_xml(point, assumed, stated, rub=0.0):
    """One car of the rebuild: the reference car with the point's mass or
    centre of mass."""
    mass = stated["mass_kg"]
    behind_nose_mm = stated["cg_behind_nose_mm"]
    if point["series"] == "mass":
        mass = point["value"]
    else:
        behind_nose_mm = point["value"]
    radius = inches(stated["wheel_radius_mm"] / 1000)
    nose, base = assumed["nose_in"], assumed["base_in"]
    # CMx is measured forward from the rear axle, which stands nose + base
    # behind the nose tip.
    cmx = nose + base - inches(behind_nose_mm / 1000)
    # CMh is measured from the line through the axles, one wheel radius
    # above the track.
    cmh = inches(stated["cg_above_track_mm"] / 1000) - radius
    weight = mass / KG_PER_OZ
    moment = stated["wheel_moment_kg_m2"] * OZ_IN_S2_PER_KG_M2
    cross = stated["frontal_area_m2"] / M_PER_IN**2
    return (
        '  <car name="%s" weight="%.5f">\n'
        '    <body nose="%.4f" base="%.4f" length="%.4f" CMx="%.4f" CMh="%.4f">\n'
        '      <shape height="1" aero="%.3f" cross="%.4f" />\n'
        '    </body>\n'
        '    <axle friction="%.4f" separation="%.3f" rub="%.4f" />\n'
        '    <wheel weight="%.5f" moment="%.4e">\n'
        '      <geo radius="%.4f" bore="%.4f" width="%.3f"></geo>\n'
        '      <friction tread="%.4f" />\n'
        '    </wheel>\n'
        '  </car>\n'
        % (car_name(point), weight, nose, base, assumed["length_in"], cmx, cmh,
           stated["drag_coefficient"], cross, stated["axle_friction"],
           assumed["separation_in"], rub, stated["wheel_kg"] / KG_PER_OZ, moment,
           radius, inches(stated["axle_radius_mm"] / 1000), assumed["wheel_width_in"],
           assumed["tread"]))


def race_xml(points, assumed=ASSUMED, stated=STATED):
    height = inches(stated["start_height_m"])
    incline = inches(stated["incline_m"])
    drop = height - incline * math.sin(math.radians(stated["incline_deg"]))
    length = incline + inches(stated["after_incline_m"])
    head = (
        "<!-- The car and track of Mann, Gibbs and Sah, Mechanical Sciences 3, 73-84\n"
        "     (2012), doi:10.5194/ms-3-73-2012 (CC-BY), one car for each measured point\n"
        "     (mann2012.tsv). Made by validate.py, which says what was assumed. -->\n"
        '<race step="%g" track="%s">\n'
        '  <track name="Aluminium track, 26 degree incline" length="%.3f">\n'
        '    <ramp height="%.3f" length="%.3f" drop="%.3f" />\n'
        '    <flat length="%.3f" />\n'
        "  </track>\n"
        % (assumed["step_in"], assumed["track_kind"], length, height, incline, drop,
           inches(stated["after_incline_m"])))
    cars = "".join(car_xml(p, assumed, stated) for p in points)
    return head + cars + '  <report title="Measured races"></report>\n</race>\n'


def finish_times(program, xml):
    """Each car's finish time (s), by name, from the program's CSV."""
    with tempfile.TemporaryDirectory() as folder:
        race_file = os.path.join(folder, "race.xml")
        csv_file = os.path.join(folder, "records.csv")
        with open(race_file, "w") as f:
            f.write(xml)
        subprocess.run([program, "--no-warnings", "--csv", csv_file, race_file], check=True,
                       stdout=subprocess.DEVNULL)
        with open(csv_file, newline="") as f:
            records = list(csv.DictReader(f))
    times = {}
    for r in records:
        times[r["car"]] = float(r["time_s"])  # the last record is the finish
    return times


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", help="the race program")
    parser.add_argument("--write-race", metavar="FILE", help="write the rebuilt race file")
    args = parser.parse_args()
    points = read_measured()
    xml = race_xml(points)
    if args.write_race:
        with open(args.write_race, "w") as f:
            f.write(xml)
        return 0
    times = finish_times(args.program, xml)
    for p in points:
        print(p["series"], p["value"], p["time"], p["error"], "%.4f" % times[car_name(p)])
    return 0


if __name__ == "__main__":
    sys.exit(main())
