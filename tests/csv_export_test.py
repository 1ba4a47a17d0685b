#!/usr/bin/env python3
"""The data files of race --csv and --trace read back with Python's own CSV
reader and checked against the text report and against physics.

    tests/csv_export_test.py RACE_BINARY

Exits 0 when every check holds, 1 with the failures listed otherwise.
"""

import csv
import math
import os
import re
import subprocess
import sys
import tempfile

# Names a spreadsheet must read back whole: a comma, an apostrophe, a line
# break. (A race file's value cannot hold a double quote; the CSV writer's
# own test quotes those.)
NAMES = ["Blue, the Fast", "O'Brien's\nRocket", "Plain"]


def race_text(name_comma, name_break):
    """Four cars: two with awkward names, one without any losses, and one so
    stiff that it never reaches the flat's probe."""
    lossless = ('<car name="Plain"><body><shape aero="0" /></body><axle friction="0" />'
                '<wheel kit="AWANA" moment="0"><friction tread="0" /></wheel></car>')
    return ('<race step="0.5">\n'
            '<track><ramp /></track>\n'
            '<car name="%s"><wheel kit="AWANA"></wheel></car>\n'
            '<car name="%s"><axle friction="0.2" /><wheel kit="BSA"></wheel></car>\n'
            '%s\n'
            '<car name="Stuck"><axle friction="4.7" /><wheel kit="AWANA"></wheel></car>\n'
            '<report><probe value="30" /><probe value="100" /><probe value="2" trigger="Time" />'
            '<probe value="250" /></report>\n'
            '</race>\n') % (name_comma, name_break, lossless)


STEP = 0.5  # in, the race's step

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def report_records(report):
    """Each car's records in the text report: (time, speed, accel, position
    in inches) in the order of its "Probe k Results" blocks."""
    cars = re.split(r"=+ Car \d+ Profile =+\n", report)[1:]
    records = []
    for car in cars:
        blocks = re.split(r"-+\w+ Probe \d+ Results -+\n", car)[1:]
        rows = []
        for block in blocks:
            pos = re.search(r"Pos: *(-?\d+) *(-?[\d.]+)", block)
            t = re.search(r"^Time: *(-?[\d.]+) +Speed: *(-?[\d.]+) +Accel: *(-?[\d.]+)", block, re.M)
            total = re.search(r"Total Energy : *(-?[\d.]+)", block)
            rows.append({"position": int(pos.group(1)) * 12 + float(pos.group(2)),
                         "time": float(t.group(1)), "speed": float(t.group(2)),
                         "accel": float(t.group(3)), "total": float(total.group(1))})
        records.append(rows)
    return records


def main():
    binary = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as folder:
        comma, brk = NAMES[0], NAMES[1]
        race = race_text(comma, brk)
        path = os.path.join(folder, "race.xml")
        with open(path, "w") as f:
            f.write(race)
        done = subprocess.run([binary, "--csv", "records.csv", "--trace", "trace.csv", "race.xml"],
                              cwd=folder, capture_output=True, text=True)
        check(done.returncode == 0, "exit status %d: %s" % (done.returncode, done.stderr))
        if done.returncode != 0:
            return summary()
        report = done.stdout
        with open(os.path.join(folder, "records.csv"), newline="") as f:
            rows = list(csv.DictReader(f))
        with open(os.path.join(folder, "trace.csv"), newline="") as f:
            trace = list(csv.DictReader(f))

    names = [r["car"] for r in rows]
    for name in (NAMES[0], NAMES[1], "Plain", "Stuck"):
        check(name in names, "the car named %r reads back whole" % name)

    # One row per printed record, in the report's order, agreeing with it to
    # its printed precision.
    printed = report_records(report)
    by_lane = {}
    for r in rows:
        by_lane.setdefault(int(r["lane"]), []).append(r)
    check(sorted(by_lane) == list(range(1, len(printed) + 1)), "a row set for every lane")
    for lane, records in enumerate(printed, start=1):
        got = by_lane.get(lane, [])
        check(len(got) == len(records),
              "lane %d: %d rows for %d printed records" % (lane, len(got), len(records)))
        for k, (row, rec) in enumerate(zip(got, records), start=1):
            check(int(row["record"]) == k, "lane %d: record numbers in order" % lane)
            for field, column, places in (("time", "time_s", 4), ("speed", "speed_in_per_s", 3),
                                          ("accel", "accel_in_per_s2", 4),
                                          ("position", "position_in", 3),
                                          ("total", "total_energy_ozin", 3)):
                value = float(row[column])
                check(abs(value - rec[field]) <= 0.5 * 10 ** -places + 1e-9,
                      "lane %d record %d: %s %s against the report's %s"
                      % (lane, k, column, value, rec[field]))

    # The car that stops short: its flat probe and the finish not reached,
    # with no split; the others reach everything.
    stuck = [r for r in rows if r["car"] == "Stuck"]
    unreached = [r for r in stuck if r["reached"] == "0"]
    check(len(unreached) >= 2, "the stuck car misses the flat's probe and the finish")
    for r in unreached:
        check(r["split_in"] == "", "no split where a probe was not reached")
    for r in rows:
        if r["car"] != "Stuck":
            check(r["reached"] == "1", "%s reaches every probe" % r["car"])
    triggers = {r["probe_trigger"] for r in rows}
    check("Time" not in triggers, "a time probe gives no record")
    check(triggers <= {"Position", "finish"}, "triggers named as the report element does")

    # Finish rows: the ideal time is never beaten, and a car without losses is
    # its own ideal.
    finish_rows = [r for r in rows if r["probe_trigger"] == "finish"]
    check(len(finish_rows) == len(printed), "one finish row per lane")
    for r in finish_rows:
        check(r["ideal_time_s"] != "", "%s: an ideal time" % r["car"])
        if r["reached"] == "1":
            # The same run cut into other pieces may differ in the last bits.
            check(float(r["ideal_time_s"]) <= float(r["time_s"]) * (1 + 1e-9),
                  "%s: ideal time within its time" % r["car"])
            check(0 < float(r["efficiency_pct"]) <= 100 * (1 + 1e-9), "%s: efficiency" % r["car"])
        else:
            check(r["efficiency_pct"] == "", "%s: no efficiency without a finish" % r["car"])
    plain = [r for r in finish_rows if r["car"] == "Plain"][0]
    check(abs(float(plain["ideal_time_s"]) - float(plain["time_s"])) < 1e-9 * float(plain["time_s"]),
          "a lossless car finishes in its ideal time")
    for r in rows:
        if r["probe_trigger"] != "finish":
            check(r["ideal_time_s"] == "" and r["efficiency_pct"] == "",
                  "ideal time and efficiency on finish rows only")

    # The whole run: time and distance never decrease; without losses the
    # energies add up to what the car had; the last row is the finish record.
    energy_columns = ["potential_ozin", "kinetic_ozin", "wheels_ozin", "aero_ozin",
                      "axle_front_ozin", "axle_rear_ozin", "tread_front_ozin",
                      "tread_rear_ozin"]
    for lane in by_lane:
        run = [t for t in trace if int(t["lane"]) == lane]
        check(len(run) > 100, "lane %d: a row for every sample" % lane)
        for a, b in zip(run, run[1:]):
            check(float(b["time_s"]) >= float(a["time_s"]), "lane %d: time never decreases" % lane)
            check(float(b["cm_distance_in"]) >= float(a["cm_distance_in"]),
                  "lane %d: distance never decreases" % lane)
        finish = by_lane[lane][-1]
        last = run[-1]
        if finish["reached"] == "1":
            check(abs(float(last["nose_position_in"]) - 360) < 1e-6,
                  "lane %d: the last row at the finish line" % lane)
            check(abs(float(last["time_s"]) - float(finish["time_s"])) < 1e-6,
                  "lane %d: the last row at the finish record's time" % lane)
            check(abs(float(last["speed_in_per_s"]) - float(finish["speed_in_per_s"])) < 1e-6,
                  "lane %d: the last row at the finish record's speed" % lane)
        if by_lane[lane][0]["car"] == "Plain":
            # The model's error over the curved transition: about 0.434 %
            # of the energy per inch of step, never a gain.
            start = sum(float(run[0][c]) for c in energy_columns)
            for t in run:
                total = sum(float(t[c]) for c in energy_columns)
                check(total <= start * (1 + 1e-9) and total >= start * (1 - 0.005 * STEP),
                      "lossless energies add up at %s in: %s of %s"
                      % (t["cm_distance_in"], total, start))
    return summary()


def summary():
    for f in failures[:40]:
        print("FAILED:", f)
    if failures:
        print("%d checks failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
