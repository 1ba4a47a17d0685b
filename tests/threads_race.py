#!/usr/bin/env python3
"""A race of a few thousand cars run on eight threads with every output, for
the ThreadSanitizer build: every piece of machinery that shares work among
threads (the car loader, the lanes within their memory budget, the
standings' ranking, the report's sections, the trace in lane order, the
page) runs at once on a race large enough to overlap.

    tests/threads_race.py RACE_BINARY [CARS]

Exits 0 when the race ends with its files written and the sanitizer (which
then ends the program at once) found nothing, 1 otherwise.
"""

import os
import subprocess
import sys
import tempfile

THREADS = 8
DEFAULT_CARS = 3000


def car(i):
    """A car of the defaults changed a little, so that the standings mix,
    and now and then one with a warning (a car that cannot race would make
    an accident report in place of the files)."""
    name = "Car %d" % (i + 1)
    if i % 41 == 7:
        return '<car name="%s" weight="5"><body CMx="9"></body><wheel kit="BSA"></wheel></car>' % name
    weight = 3 + (i * 37 % 23) / 10
    friction = (i * 11 % 17) / 100
    kit = "AWANA" if i % 3 else "BSA"
    return ('<car name="%s" weight="%.1f"><body CMx="%.2f"></body><axle friction="%.2f" />'
            '<wheel kit="%s"></wheel></car>' % (name, weight, 1 + (i % 9) / 10, friction, kit))


def race_text(cars):
    lines = ['<race step="3" track="Catenary">', "<track><ramp /><flat /></track>"]
    lines += [car(i) for i in range(cars)]
    lines.append('<report><probe value="24" /><probe value="120" /><probe value="240" />'
                 '<probe value="1.5" trigger="Time" /></report>')
    lines.append("</race>")
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    race = sys.argv[1]
    cars = int(sys.argv[2]) if len(sys.argv) == 3 else DEFAULT_CARS
    with tempfile.TemporaryDirectory() as folder:
        race_file = os.path.join(folder, "threads.xml")
        with open(race_file, "w", encoding="utf-8") as out:
            out.write(race_text(cars))
        outputs = {"--report": "report.txt", "--csv": "records.csv", "--trace": "trace.csv",
                   "--html": "page.html"}
        command = [race, "--jobs", str(THREADS), "--no-warnings"]
        for option, name in outputs.items():
            command += [option, os.path.join(folder, name)]
        run = subprocess.run(command + [race_file], capture_output=True, text=True, check=False)
        failures = []
        if run.returncode != 0:
            failures.append("the race ended with status %d" % run.returncode)
        if "ThreadSanitizer" in run.stderr:
            failures.append("the sanitizer reported")
        missing = [name for name in outputs.values()
                   if not os.path.isfile(os.path.join(folder, name))]
        if missing:
            failures.append("not written: " + ", ".join(missing))
        if failures:
            sys.stderr.write(run.stderr[-20000:])
            print("\n".join(failures), file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
