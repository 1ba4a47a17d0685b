#!/usr/bin/env python3
"""Races the published experiment rebuilt as a race file and prints, for
every measured point, the measured time with its error and what the model
predicts, uncalibrated and calibrated.

    validation/validate.py RACE_PROGRAM [--write-race FILE | --assumptions | --check README]

The measurements (mann2012.tsv beside this script) are from Mann, Gibbs and
Sah, Mechanical Sciences 3, 73-84 (2012), doi:10.5194/ms-3-73-2012 (CC-BY):
one car on one aluminium track, its mass and then its centre of mass changed
one at a time. The race file is made here from the paper's stated geometry
and the assumptions below; --write-race writes it (validation/mann2012.xml
is that file). --check fails when the README's copies of the two tables, between
their markers, or that file differs from what this script makes now.
"""

import argparse
import contextlib
import csv
import difflib
import io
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



# The calibration: the weight-independent rub and the two axles' frictions,
# one value each for all the cars, fitted on both series together.
FIT_PARAMETERS = ["all:axle.rub", "all:front.axle.friction", "all:rear.axle.friction"]
# Where each fitted number may plausibly lie, and why.
PLAUSIBLE = {
    "all:axle.rub": (0, 0.1, "oz", "no published measurement; up to about the axle "
                     "friction's own pull on a car of this weight"),
    "all:front.axle.friction": (0.05, 0.35, "", "a third to twice the measured 0.167 "
                                "(spin-down, no graphite); graphite lowers it"),
    "all:rear.axle.friction": (0.05, 0.35, "", "as the front"),
}


def run(program, args):
    subprocess.run([program, "--no-warnings"] + args, check=True, stdout=subprocess.DEVNULL)


def finish_times(program, race_file, folder):
    """Each car's finish time (s), by name, from the program's CSV."""
    csv_file = os.path.join(folder, "records.csv")
    run(program, ["--csv", csv_file, race_file])
    with open(csv_file, newline="") as f:
        records = list(csv.DictReader(f))
    times = {}
    for r in records:
        times[r["car"]] = float(r["time_s"])  # the last record of a car is its finish
    return times


def write_times(path, points):
    """A times file of the points, each weighted by its error bar plus the
    error of reading it off the figure."""
    with open(path, "w") as f:
        f.write("car,time,error_s\n")
        for p in points:
            f.write("%s,%.3f,%.4f\n" % (car_name(p), p["time"], p["error"] + READING_ERROR_S))


def fit(program, race_file, points, folder):
    """The fit on these points: the fitted values with their standard
    errors, and every car's finish time as fitted."""
    times_file = os.path.join(folder, "times.csv")
    fit_csv = os.path.join(folder, "fit.csv")
    fitted_race = os.path.join(folder, "fitted.xml")
    write_times(times_file, points)
    args = ["--fit", times_file, "--csv", fit_csv, "--write-race", fitted_race]
    for parameter in FIT_PARAMETERS:
        args += ["--fit-param", parameter]
    run(program, args + [race_file])
    # The first table of the fit's CSV, up to its empty line: the values.
    with open(fit_csv, newline="") as f:
        lines = f.read().splitlines()
    table = lines[:lines.index("")]
    values = {r["parameter"]: (float(r["value"]), float(r["standard_error"]))
              for r in csv.DictReader(table)}
    return values, finish_times(program, fitted_race, folder)


def series_ends(points, series):
    """The first and the last point of a series."""
    of_series = [p for p in points if p["series"] == series]
    return of_series[0], of_series[-1]


def effect(times, points, series):
    """A series' total effect: the time at its last point less the first's."""
    first, last = series_ends(points, series)
    return times[car_name(last)] - times[car_name(first)]


def predictions(program, xml, points):
    with tempfile.TemporaryDirectory() as folder:
        race_file = os.path.join(folder, "race.xml")
        with open(race_file, "w") as f:
            f.write(xml)
        plain = finish_times(program, race_file, folder)
        values, fitted = fit(program, race_file, points, folder)
        left_out = {}
        for p in points:
            others = [q for q in points if q is not p]
            left_out[car_name(p)] = fit(program, race_file, others, folder)[1][car_name(p)]
    return plain, values, fitted, left_out


def errors(times, points):
    """The root mean square of the residuals (ms) and the mean of each
    residual's size over its error bar."""
    residuals = [p["time"] - times[car_name(p)] for p in points]
    rms = math.sqrt(sum(r * r for r in residuals) / len(residuals))
    scaled = sum(abs(r) / p["error"] for r, p in zip(residuals, points)) / len(points)
    return "%.1f, %.1f" % (rms * 1000, scaled)


def ms(seconds):
    return "%+.0f" % (seconds * 1000)


def print_table(program):
    points = read_measured()
    plain, values, fitted, left_out = predictions(program, race_xml(points), points)
    print("| series | value | measured (s) | uncalibrated (s) | calibrated, in sample (s) "
          "| calibrated, left out (s) |")
    print("|---|---:|---:|---:|---:|---:|")
    for p in points:
        name = car_name(p)
        print("| %s | %g %s | %.3f ± %.3f | %.3f | %.3f | %.3f |"
              % (p["series"], p["value"], p["unit"], p["time"], p["error"], plain[name],
                 fitted[name], left_out[name]))
    print()
    print("| effect, first point to last | measured (ms) | uncalibrated (ms) "
          "| calibrated, in sample (ms) | calibrated, left out (ms) |")
    print("|---|---:|---:|---:|---:|")
    for series in ("mass", "cg_behind_nose"):
        first, last = series_ends(points, series)
        measured = last["time"] - first["time"]
        error = math.hypot(first["error"], last["error"])
        print("| %s %g → %g %s | %s ± %.0f | %s | %s | %s |"
              % (series, first["value"], last["value"], first["unit"], ms(measured),
                 error * 1000, ms(effect(plain, points, series)),
                 ms(effect(fitted, points, series)), ms(effect(left_out, points, series))))
    print()
    print("| error of the calibrated model | in sample | left out |")
    print("|---|---:|---:|")
    for series in ("mass", "cg_behind_nose"):
        of_series = [p for p in points if p["series"] == series]
        print("| %s: root mean square (ms), mean of residual / error bar | %s | %s |"
              % (series, errors(fitted, of_series), errors(left_out, of_series)))
    print()
    print("| fitted on both series | value | standard error | plausible | plausible range |")
    print("|---|---:|---:|---|---|")
    for parameter in FIT_PARAMETERS:
        value, error = values[parameter]
        low, high, unit, why = PLAUSIBLE[parameter]
        plausible = "yes" if low <= value <= high else "no"
        print("| %s | %s | %.3f | %s | %g to %g%s: %s |"
              % (parameter, ("%.3f " % value + unit).strip(), error, plausible, low, high,
                 (" " + unit) if unit else "", why))


def print_assumptions(program):
    """How the uncalibrated and the calibrated effects move when each
    assumption changes."""
    points = read_measured()
    variants = [("as assumed", {})]
    variants += [("nose %g in" % v, {"nose_in": v}) for v in (1.0, 2.0)]
    variants += [("wheelbase %g in" % v, {"base_in": v}) for v in (4.0, 4.75)]
    variants += [("tread 0.005", {"tread": 0.005}), ("step 0.1 in", {"step_in": 0.1}),
                 ("straight ramp meeting the flat", {"track_kind": "Straight"})]
    print("| assumption | mean uncalibrated time (s) | uncalibrated mass, CM effect (ms) "
          "| calibrated mass, CM effect (ms) | fitted rub (oz), front, rear friction |")
    print("|---|---:|---:|---:|---:|")
    for label, change in variants:
        assumed = dict(ASSUMED, **change)
        with tempfile.TemporaryDirectory() as folder:
            race_file = os.path.join(folder, "race.xml")
            with open(race_file, "w") as f:
                f.write(race_xml(points, assumed))
            plain = finish_times(program, race_file, folder)
            values, fitted = fit(program, race_file, points, folder)
        mean = sum(plain.values()) / len(plain)
        print("| %s | %.3f | %s, %s | %s, %s | %s |"
              % (label, mean, ms(effect(plain, points, "mass")),
                 ms(effect(plain, points, "cg_behind_nose")), ms(effect(fitted, points, "mass")),
                 ms(effect(fitted, points, "cg_behind_nose")),
                 ", ".join("%.3f" % values[p][0] for p in FIT_PARAMETERS)))


TABLE_BEGINS = "<!-- validation table: validation/validate.py prints it -->"
TABLE_ENDS = "<!-- end of the validation table -->"
ASSUMPTIONS_BEGIN = "<!-- assumptions table: validation/validate.py --assumptions prints it -->"
ASSUMPTIONS_END = "<!-- end of the assumptions table -->"


def printed(function, program):
    """What `function(program)` prints."""
    made = io.StringIO()
    with contextlib.redirect_stdout(made):
        function(program)
    return made.getvalue()


def between(text, begin, end):
    """The lines between the two markers; none when they are missing."""
    if begin not in text or end not in text:
        return None
    return text.split(begin, 1)[1].split(end, 1)[0].strip("\n") + "\n"


def differences(expected, actual, name):
    """The lines where `actual` differs from `expected`, as a diff."""
    return "".join(difflib.unified_diff(actual.splitlines(True), expected.splitlines(True),
                                        name, "what validate.py makes"))


def check(program, readme):
    """0 when the README's table and the committed race file are what this
    script makes now; otherwise says where they differ."""
    with open(readme) as f:
        text = f.read()
    failed = 0
    for begin, end, function in ((TABLE_BEGINS, TABLE_ENDS, print_table),
                                 (ASSUMPTIONS_BEGIN, ASSUMPTIONS_END, print_assumptions)):
        shown = between(text, begin, end)
        if shown is None:
            print("%s: no table between %s and %s" % (readme, begin, end))
            failed = 1
            continue
        made = printed(function, program)
        if shown != made:
            print(differences(made, shown, readme))
            failed = 1
    race_file = os.path.join(HERE, "mann2012.xml")
    with open(race_file) as f:
        committed = f.read()
    if committed != race_xml(read_measured()):
        print(differences(race_xml(read_measured()), committed, race_file))
        failed = 1
    return failed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", help="the race program")
    parser.add_argument("--write-race", metavar="FILE", help="write the rebuilt race file")
    parser.add_argument("--assumptions", action="store_true",
                        help="print how the results move with each assumption")
    parser.add_argument("--check", metavar="README",
                        help="fail when the README's table or the race file is out of date")
    args = parser.parse_args()
    if args.check:
        return check(args.program, args.check)
    if args.write_race:
        with open(args.write_race, "w") as f:
            f.write(race_xml(read_measured()))
    elif args.assumptions:
        print_assumptions(args.program)
    else:
        print_table(args.program)
    return 0


if __name__ == "__main__":
    sys.exit(main())
