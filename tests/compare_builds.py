#!/usr/bin/env python3
"""Runs two builds of race side by side and reports every difference.

    tests/compare_builds.py OLD_RACE NEW_RACE [--generate RACE_GENERATE]
        [--seeds 3] [--races 1000] [--cars 4] [--args "--jobs 1"] [--files F ...]
        [--new-findings]

Every race file named with --files (goldens, fuzz seeds) and every race that
race_generate makes for the seeds and indices asked for is raced by both
programs in the same scratch folder, under the same name, with no standard
input. Standard output, standard error, the exit status and every file the
race writes there must be the same, byte for byte. A refactoring or a speed-up
that must not change what the program prints is checked this way against the
commit before it.

With --new-findings the new program may add warning and reason lines to
standard error (race: FILE:LINE:COLUMN: warning: ..., race: FILE: lane ...,
race: FILE: the track cannot be raced on: ...), and says where a file does
not load in the form race: FILE:LINE:COLUMN: error: ...; in a body whose one
shape has been read, only the body's closing tag may stand, where the old
program offered another shape. Everything else must still be the same.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile


def run(binary, args, race_name, folder):
    """One race in a clean folder: (status, stdout, stderr, files written)."""
    for entry in os.listdir(folder):
        if entry != race_name:
            path = os.path.join(folder, entry)
            if os.path.isdir(path):
                shutil.rmtree(path)
            else:
                os.remove(path)
    done = subprocess.run([binary] + args + [race_name], cwd=folder, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=600)
    files = {}
    for entry in sorted(os.listdir(folder)):
        path = os.path.join(folder, entry)
        if entry != race_name and os.path.isfile(path):
            with open(path, "rb") as f:
                files[entry] = f.read()
    return done.returncode, done.stdout, done.stderr, files


WARNING = re.compile(rb"^race: .*:[0-9]+:[0-9]+: warning: .*$")
REASON = re.compile(rb"^race: .*: (lane [0-9]+ .* cannot be (set on the track|traced): "
                    rb"|the track cannot be raced on: ).*$")
OLD_DIAGNOSIS = re.compile(rb"^race: (.*) did not load: line ([0-9]+), column ([0-9]+): ",
                           re.MULTILINE)
# What may stand in a body, as either program says it.
BODY_CONTENT = re.compile(rb'where (a "shape" element or|only) the closing "body" tag may stand'
                          rb'( \(a "body" holds one "shape" at most\))?\.')
BODY_CONTENT_SAID = rb'where ... the closing "body" tag may stand.'


def body_content_alike(err):
    return BODY_CONTENT.sub(BODY_CONTENT_SAID, err)


def without_findings(outcome):
    """The new program's outcome without its warning and reason lines."""
    status, out, err, files = outcome
    lines = [line for line in err.split(b"\n") if not WARNING.match(line) and not REASON.match(line)]
    return status, out, body_content_alike(b"\n".join(lines)), files


def in_new_form(outcome):
    """The old program's outcome with its load diagnosis in the new form."""
    status, out, err, files = outcome
    return status, out, body_content_alike(OLD_DIAGNOSIS.sub(rb"race: \1:\2:\3: error: ", err)), files


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--generate", help="the race_generate program")
    parser.add_argument("--seeds", type=int, default=3)
    parser.add_argument("--races", type=int, default=1000, help="races per seed")
    parser.add_argument("--cars", type=int, default=4, help="most cars per race")
    parser.add_argument("--args", default="", help="options given to both programs")
    parser.add_argument("--new-args", default=None, help="options for the new program only")
    parser.add_argument("--files", nargs="*", default=[])
    parser.add_argument("--new-findings", action="store_true",
                        help="the new program may add warnings and reasons to standard error")
    opts = parser.parse_args()
    opts.old = os.path.abspath(opts.old)
    opts.new = os.path.abspath(opts.new)
    old_args = opts.args.split()
    new_args = opts.new_args.split() if opts.new_args is not None else old_args

    failures = 0
    total = 0
    with tempfile.TemporaryDirectory() as folder:
        def check(text, label):
            nonlocal failures, total
            total += 1
            race_name = "race.xml"
            with open(os.path.join(folder, race_name), "wb") as f:
                f.write(text)
            a = run(opts.old, old_args, race_name, folder)
            b = run(opts.new, new_args, race_name, folder)
            if opts.new_findings:
                a = in_new_form(a)
                b = without_findings(b)
            if a != b:
                parts = ["status", "standard output", "standard error", "files"]
                differ = [p for p, x, y in zip(parts, a, b) if x != y]
                print(f"DIFFERENT {label}: {', '.join(differ)}")
                failures += 1

        for path in opts.files:
            with open(path, "rb") as f:
                check(f.read(), path)
        if opts.generate:
            for seed in range(1, opts.seeds + 1):
                for index in range(opts.races):
                    text = subprocess.run([opts.generate, str(seed), str(index), str(opts.cars)],
                                          capture_output=True, check=True).stdout
                    check(text, f"seed {seed} race {index}")
    print(f"{total} races, {failures} different")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
