#!/usr/bin/env python3
"""Runs the real program on races of growing size and prints how time and
peak memory grow.

The base race has 1000 cars, 10 position probes and a step of 1 inch on the
default catenary track. Each series varies one of those three dimensions and
keeps the other two at the base. A last series reads large race files (long
comments between many cars, and one very long comment) to show that reading
costs memory bounded by a small multiple of the file's size and time linear
in it. Then the cost of the data files (--csv, --trace) beside the report,
a study of 1000 variants against a race of 1000 cars, and the race page
(--html) of growing races, with the page's size, and races of 1000 to
100,000 cars on 1 to all cores (--jobs), beside an earlier build when
--baseline names one; small races at the default thread count against one
job, on the machine as it is and busy with a loop on every processor; and
the corners (an accident report of 100,000 lanes, a fine step, its trace)
beside the baseline. Last, the races of tests/memory, whose lanes hold
large paths, on 1 to all cores: their peak memory against one job's.

For every race the program runs --repeat times with the report going to
/dev/null, under GNU time (/usr/bin/time) for its peak memory. The table
shows the fastest run's wall time and the largest peak resident set size of
the runs, and the ratio of each to the row before it in the same series.
In the threads table the programs and thread counts of a race take turns,
a run each a round, and so do the races of every size on one job for their
time per car.
Uses only Python's standard library.

    bench/scale.py [--race build-bench/race] [--repeat 3] [--quick]
                   [--baseline OLD_RACE [--baseline-takes-jobs]]
                   [--only jobs|memory|fit|corners|floor]
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

BASE_CARS = 1000
BASE_PROBES = 10
BASE_STEP = 1
TRACK_LENGTH = 360  # the default track's length (in)
TIME = "/usr/bin/time"  # GNU time, for the peak memory
FIT_ROUNDS = 30  # the fewest interleaved runs of the default against one job

# A line of comment text; comments are written in whole lines of it.
COMMENT_LINE = "Design notes for the next heat: axle polish, weight placement." + "." * 16


def car_element(i):
    """A default car with its own name; the weight varies a little so that
    the standings order changes from probe to probe."""
    weight = 4.5 + (i * 37 % 100) / 200
    return ('<car name="Car %d" weight="%.3f"><body><shape /></body><axle />'
            '<wheel kit="AWANA"></wheel></car>\n' % (i + 1, weight))


def comment(size):
    """A comment of about `size` bytes, in lines."""
    lines = max(1, size // (len(COMMENT_LINE) + 1))
    return "<!-- " + (COMMENT_LINE + "\n") * lines + " -->\n"


def write_race(path, cars, probes, step, comment_per_car=0, leading_comment=0):
    """Writes a race of `cars` default cars and `probes` position probes
    spread evenly over the track (ramp, transition and flat)."""
    with open(path, "w") as f:
        f.write('<race step="%s" track="Catenary">\n' % step)
        f.write('  <track><ramp /><flat /></track>\n')
        if leading_comment:
            f.write(comment(leading_comment))
        note = comment(comment_per_car) if comment_per_car else ""
        for i in range(cars):
            f.write(note)
            f.write(car_element(i))
        f.write("  <report>\n")
        for j in range(probes):
            value = TRACK_LENGTH * (j + 1) / (probes + 1)
            f.write('    <probe value="%.4f" />\n' % value)
        f.write("  </report>\n</race>\n")


def run_once(race, path, work, options=()):
    """Runs the program on the race file; returns (seconds, peak KiB)."""
    # The peak resident set size comes from GNU time: a child forked from
    # this script would count the script's own memory in its peak.
    usage_file = os.path.join(work, "usage.txt")
    start = time.perf_counter()
    child = subprocess.run([TIME, "-f", "%M", "-o", usage_file, race, *options, path],
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                           stdin=subprocess.DEVNULL)
    seconds = time.perf_counter() - start
    if child.returncode != 0:
        sys.exit("race failed on %s (status %d): %s" % (
            path, child.returncode, child.stderr.decode(errors="replace")))
    with open(usage_file) as f:
        kib = int(f.read().split()[-1])
    return seconds, kib


def measure(race, path, repeat, work, options=()):
    runs = [run_once(race, path, work, options) for _ in range(repeat)]
    return min(r[0] for r in runs), max(r[1] for r in runs)


def ratio(now, before):
    return "%.2f" % (now / before) if before else ""


def series(args, work, title, label, rows, per_file=False):
    """rows: (value, cars, probes, step, extra write_race keywords).
    per_file adds the peak memory per megabyte of race file."""
    print("\n%s\n" % title)
    print("| %s | file MB | time s | x time | peak MB | x memory |%s" % (
        label, " MB / file MB |" if per_file else ""))
    print("|---:|---:|---:|---:|---:|---:|%s" % ("---:|" if per_file else ""))
    before = None
    for value, cars, probes, step, extra in rows:
        path = os.path.join(work, "race.xml")
        write_race(path, cars, probes, step, **extra)
        file_mb = os.path.getsize(path) / 1e6
        seconds, kib = measure(args.race, path, args.repeat, work)
        mb = kib / 1024
        print("| %s | %.2f | %.3f | %s | %.1f | %s |%s" % (
            value, file_mb, seconds, ratio(seconds, before and before[0]),
            mb, ratio(mb, before and before[1]),
            " %.2f |" % (mb / file_mb) if per_file else ""))
        sys.stdout.flush()
        before = (seconds, mb)
        os.remove(path)


def rows_of(path):
    """The data rows of a CSV file: its lines less the header."""
    with open(path, "rb") as f:
        return sum(1 for _ in f) - 1


def output_series(args, work, sample):
    """What the data files cost beside the report: the time of the race with
    each, and the time per row they add, which stays the same from the
    sample's 4 cars to 1000."""
    print("\nData files (step %s; the extra time over the report alone, per row)\n" % BASE_STEP)
    print("| race | output | rows | time s | peak MB | extra us / row |")
    print("|---|---|---:|---:|---:|---:|")
    big = os.path.join(work, "big.xml")
    write_race(big, BASE_CARS, BASE_PROBES, BASE_STEP)
    data = os.path.join(work, "data.csv")
    for name, path in (("sample (4 cars)", sample), ("%d cars" % BASE_CARS, big)):
        alone, _ = measure(args.race, path, args.repeat, work)
        for option in ("", "--csv", "--trace"):
            options = (option, data) if option else ()
            seconds, kib = measure(args.race, path, args.repeat, work, options)
            rows = rows_of(data) if option else 0
            per_row = "%.2f" % ((seconds - alone) / rows * 1e6) if rows else ""
            print("| %s | %s | %d | %.3f | %.1f | %s |" % (
                name, option or "report alone", rows, seconds, kib / 1024, per_row))
            sys.stdout.flush()
    os.remove(big)


def study_series(args, work):
    """A study of many variants against a race of as many cars: the variants
    are raced as the cars are."""
    print("\nA study against a race (step %s, %d probes)\n" % (BASE_STEP, BASE_PROBES))
    print("| run | lanes | time s | peak MB |")
    print("|---|---:|---:|---:|")
    path = os.path.join(work, "race.xml")
    write_race(path, BASE_CARS, BASE_PROBES, BASE_STEP)
    seconds, kib = measure(args.race, path, args.repeat, work)
    print("| race of %d cars | %d | %.3f | %.1f |" % (BASE_CARS, BASE_CARS, seconds, kib / 1024))
    write_race(path, 1, BASE_PROBES, BASE_STEP)
    # 1000 weights from 4 to 5.998 oz: with the car itself, 1001 lanes.
    vary = ("--vary", "weight=4:5.998:0.002")
    seconds, kib = measure(args.race, path, args.repeat, work, vary)
    print("| study of %d variants | %d | %.3f | %.1f |" % (
        BASE_CARS, BASE_CARS + 1, seconds, kib / 1024))
    os.remove(path)


def page_series(args, work, sizes):
    """The race page of races of growing size: its time and memory beside
    the report's, and its size."""
    print("\nThe race page (--html), %d probes, step %s\n" % (BASE_PROBES, BASE_STEP))
    print("| cars | time s | x time | peak MB | x memory | page MB | x page |")
    print("|---:|---:|---:|---:|---:|---:|---:|")
    before = None
    for cars in sizes:
        path = os.path.join(work, "race.xml")
        page = os.path.join(work, "page.html")
        write_race(path, cars, BASE_PROBES, BASE_STEP)
        seconds, kib = measure(args.race, path, args.repeat, work, ["--html", page])
        mb, page_mb = kib / 1024, os.path.getsize(page) / 1e6
        print("| %d | %.3f | %s | %.1f | %s | %.2f | %s |" % (
            cars, seconds, ratio(seconds, before and before[0]), mb,
            ratio(mb, before and before[1]), page_mb, ratio(page_mb, before and before[2])))
        sys.stdout.flush()
        before = (seconds, mb, page_mb)
        os.remove(path)
        os.remove(page)


def jobs_series(args, work, sizes):
    """The same races on one thread and on several: the time per car, the
    speed-up over one job, and against --baseline (the program of an earlier
    commit, run on the same files in the same run) when given."""
    cores = os.cpu_count() or 1
    counts = sorted({n for n in (1, 2, 4, 8, cores) if n <= cores})
    print("\nThreads (%d probes, step %s; %d cores)\n" % (BASE_PROBES, BASE_STEP, cores))
    print("| cars | program | jobs | time s | us / car | x one job | x baseline | peak MB |")
    print("|---:|---|---:|---:|---:|---:|---:|---:|")
    path = os.path.join(work, "race.xml")
    for cars in sizes:
        write_race(path, cars, BASE_PROBES, BASE_STEP)
        # Every program and thread count runs once a round, so that the
        # machine's changes of speed over the rounds reach them all alike.
        # A baseline that knows --jobs runs on one thread, as its row says;
        # an older one has only the one.
        baseline_options = ("--jobs", "1") if args.baseline_takes_jobs else ()
        runs = ([(args.baseline, baseline_options)] if args.baseline else []) + [
            (args.race, ("--jobs", str(jobs))) for jobs in counts]
        times = [[] for _ in runs]
        for _ in range(args.repeat):
            for i, (race, options) in enumerate(runs):
                times[i].append(run_once(race, path, work, options))
        best = [(min(t[0] for t in ts), max(t[1] for t in ts)) for ts in times]
        base = None
        if args.baseline:
            (base, kib), best = best[0], best[1:]
            print("| %d | baseline | 1 | %.3f | %.1f | | 1.00 | %.1f |" % (
                cars, base, base / cars * 1e6, kib / 1024))
        one = best[0][0]
        for jobs, (seconds, kib) in zip(counts, best):
            print("| %d | this | %d | %.3f | %.1f | %.2f | %s | %.1f |" % (
                cars, jobs, seconds, seconds / cars * 1e6, one / seconds,
                "%.2f" % (base / seconds) if base else "", kib / 1024))
        sys.stdout.flush()
    os.remove(path)
    per_car_series(args, work, sizes)


def spin_load(count):
    """Starts `count` processes that keep a processor busy each, the load of
    a busy machine; the caller stops them."""
    return [subprocess.Popen([sys.executable, "-c", "while True: pass"],
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
            for _ in range(count)]


def stop_load(spinners):
    for spinner in spinners:
        spinner.kill()
    for spinner in spinners:
        spinner.wait()


def quartiles(values):
    """The median and the first and third quartiles of `values`."""
    ordered = sorted(values)
    at = lambda share: ordered[round(share * (len(ordered) - 1))]
    return at(0.5), at(0.25), at(0.75)


def fit_series(args, work, sample):
    """Small races at the default thread count against --jobs 1, on the
    machine as it is and with a busy loop on every processor besides: the
    default is to cost no more than one job, however small the race and
    however busy the machine. Every program and option runs once a round;
    the table gives medians of the rounds and their quartiles."""
    cores = os.cpu_count() or 1
    rounds = max(args.repeat, FIT_ROUNDS)
    print("\nThe default against one job (%d probes, step %s; %d cores; medians of %d "
          "interleaved runs, quartiles in brackets)\n" % (BASE_PROBES, BASE_STEP, cores, rounds))
    print("| race | machine | program | jobs | time ms | quartiles ms | x --jobs 1 |")
    print("|---|---|---|---|---:|---|---:|")
    races = [("sample (4 cars)", sample)]
    for cars in (10, 100, 1000):
        path = os.path.join(work, "fit%d.xml" % cars)
        write_race(path, cars, BASE_PROBES, BASE_STEP)
        races.append(("%d cars" % cars, path))
    programs = [("this", args.race)] + ([("baseline", args.baseline)] if args.baseline else [])
    for machine, load in (("as it is", 0), ("busy", cores)):
        spinners = spin_load(load)
        try:
            for name, path in races:
                runs = [(label, race, ("--jobs", "1")) for label, race in programs[:1]]
                runs += [(label, race, ()) for label, race in programs]
                times = [[] for _ in runs]
                for _ in range(rounds):
                    for i, (_, race, options) in enumerate(runs):
                        times[i].append(run_once(race, path, work, options)[0])
                one = quartiles(times[0])[0]
                for (label, _, options), ts in zip(runs, times):
                    median, low, high = quartiles(ts)
                    print("| %s | %s | %s | %s | %.2f | %.2f-%.2f | %.2f |" % (
                        name, machine, label, "1" if options else "default", median * 1e3,
                        low * 1e3, high * 1e3, median / one))
                    sys.stdout.flush()
        finally:
            stop_load(spinners)


def write_failing_race(path, cars):
    """A race whose every lane fails: a step of 0 sets no car on the track,
    and the accident report has a line for each."""
    with open(path, "w") as f:
        f.write('<race step="0" track="Catenary">\n  <track><ramp /><flat /></track>\n')
        for i in range(cars):
            f.write(car_element(i))
        f.write("</race>\n")


def corner_series(args, work):
    """Races at the program's corners, against --baseline when given: an
    accident report of 100,000 failed lanes, whose cost is to grow with the
    lanes; a fine step, whose every lane holds a path of hundreds of KiB;
    and the trace of such paths. Medians of --repeat interleaved runs (at
    least 5), quartiles in brackets, and the largest peak memory."""
    rounds = max(args.repeat, 5)
    print("\nCorners (medians of %d interleaved runs, quartiles in brackets)\n" % rounds)
    print("| race | program | time s | quartiles s | x baseline | peak MB |")
    print("|---|---|---:|---|---:|---:|")
    accident = os.path.join(work, "accident.xml")
    write_failing_race(accident, 100000)
    fine = os.path.join(work, "fine.xml")
    write_race(fine, BASE_CARS, BASE_PROBES, 0.01)
    traced = os.path.join(work, "traced.xml")
    write_race(traced, 100, BASE_PROBES, 0.1)
    trace = os.path.join(work, "trace.csv")
    races = (("accident report of 100000 lanes", accident, ()),
             ("%d cars at step 0.01" % BASE_CARS, fine, ()),
             ("%d cars at step 0.01, --jobs 1" % BASE_CARS, fine, ("--jobs", "1")),
             ("--trace of 100 cars at step 0.1", traced, ("--trace", trace)))
    programs = [("this", args.race)] + ([("baseline", args.baseline)] if args.baseline else [])
    for name, path, options in races:
        times = [[] for _ in programs]
        peaks = [0 for _ in programs]
        for _ in range(rounds):
            for i, (label, race) in enumerate(programs):
                # The baseline may not know --jobs; its rows then run on its
                # own threads.
                extra = options if label == "this" or args.baseline_takes_jobs or \
                    "--jobs" not in options else ()
                seconds, kib = run_once(race, path, work, extra)
                times[i].append(seconds)
                peaks[i] = max(peaks[i], kib)
        base = quartiles(times[-1])[0] if args.baseline else None
        for (label, _), ts, kib in zip(programs, times, peaks):
            median, low, high = quartiles(ts)
            print("| %s | %s | %.3f | %.3f-%.3f | %s | %.1f |" % (
                name, label, median, low, high, "%.2f" % (median / base) if base else "",
                kib / 1024))
            sys.stdout.flush()
    for path in (accident, fine, traced):
        os.remove(path)


def memory_series(args, work, races):
    """Races whose lanes hold large paths (a fine step, a long catenary) on
    one thread and on several: the peak memory stays about that of one
    thread, as the lanes under way share one budget."""
    cores = os.cpu_count() or 1
    counts = sorted({n for n in (1, 2, 4, 8, 15, cores) if n <= cores})
    print("\nMemory in flight (%d cores)\n" % cores)
    print("| race | output | jobs | time s | peak MB | x one job's peak |")
    print("|---|---|---:|---:|---:|---:|")
    page = os.path.join(work, "page.html")
    for name, options in races:
        path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "memory",
                            name)
        one = None
        for jobs in counts:
            extra = ("--html", page) if options == "--html" else ()
            seconds, kib = measure(args.race, path, args.repeat, work,
                                   ("--jobs", str(jobs)) + extra)
            mb = kib / 1024
            one = one or mb
            print("| %s | %s | %d | %.3f | %.1f | %.2f |" % (
                name, options or "report", jobs, seconds, mb, mb / one))
            sys.stdout.flush()


def per_car_series(args, work, sizes):
    """The time per car of each race on one job, the races taking turns, a
    run each a round: the machine's drift over the minutes the threads
    table takes reaches the sizes alike."""
    print("\nOne job, the races taking turns (%d rounds)\n" % args.repeat)
    print("| cars | time s | us / car | x the largest's per car |")
    print("|---:|---:|---:|---:|")
    paths = []
    for cars in sizes:
        paths.append(os.path.join(work, "race%d.xml" % cars))
        write_race(paths[-1], cars, BASE_PROBES, BASE_STEP)
    best = [None] * len(sizes)
    for _ in range(args.repeat):
        for i, path in enumerate(paths):
            seconds, _ = run_once(args.race, path, work, ("--jobs", "1"))
            best[i] = seconds if best[i] is None else min(best[i], seconds)
    last = best[-1] / sizes[-1]
    for cars, seconds in zip(sizes, best):
        print("| %d | %.3f | %.1f | %.2f |" % (
            cars, seconds, seconds / cars * 1e6, seconds / cars / last))
    for path in paths:
        os.remove(path)


def floor_series(args, work):
    """The rows of the single-thread floor and the trace's threads: the
    10,000-car race on one job, --trace of 1000 cars on 1 and 8 threads and
    1000 cars at a step of 0.01, each beside --baseline when given. Every
    program and option takes its turn once a round; the table gives the
    median of the rounds, their spread, and the ratio to the baseline's
    median (and to one thread, for the trace)."""
    print("\nOne job and the trace's threads (%d rounds, medians)\n" % args.repeat)
    print("| race | program | jobs | median s | fastest-slowest s | peak MB | x baseline | x one job |")
    print("|---|---|---:|---:|---|---:|---:|---:|")
    trace = os.path.join(work, "trace.csv")
    races = (("10000 cars", 10000, BASE_STEP, (), ("1",)),
             ("1000 cars, --trace", BASE_CARS, BASE_STEP, ("--trace", trace), ("1", "8")),
             ("1000 cars, step 0.01", BASE_CARS, 0.01, (), ("1",)))
    path = os.path.join(work, "race.xml")
    for name, cars, step, extra, jobs in races:
        write_race(path, cars, BASE_PROBES, step)
        runs = []
        for j in jobs:
            if args.baseline:
                runs.append(("baseline", args.baseline, j))
            runs.append(("this", args.race, j))
        times = [[] for _ in runs]
        for _ in range(args.repeat):
            for i, (_, race, j) in enumerate(runs):
                times[i].append(run_once(race, path, work, ("--jobs", j) + extra))
        medians = {}
        for (program, _, j), ts in zip(runs, times):
            seconds = sorted(t[0] for t in ts)
            medians[(program, j)] = seconds[len(seconds) // 2]
        for (program, _, j), ts in zip(runs, times):
            median = medians[(program, j)]
            base = medians.get(("baseline", j))
            one = medians.get((program, "1"))
            print("| %s | %s | %s | %.3f | %.3f-%.3f | %.1f | %s | %s |" % (
                name, program, j, median, min(t[0] for t in ts), max(t[0] for t in ts),
                max(t[1] for t in ts) / 1024, "%.2f" % (base / median) if base else "",
                "%.2f" % (one / median) if j != "1" else ""))
            sys.stdout.flush()
    os.remove(path)
    if os.path.exists(trace):
        os.remove(trace)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--race", default=os.path.join(here, "..", "build-bench", "race"),
                        help="the program to run (a Release build)")
    parser.add_argument("--repeat", type=int, default=3, help="runs per race")
    parser.add_argument("--baseline", help="an earlier build of the program, to compare with")
    parser.add_argument("--baseline-takes-jobs", action="store_true",
                        help="the baseline knows --jobs: run it with --jobs 1")
    parser.add_argument("--only", choices=("jobs", "memory", "fit", "corners", "floor"),
                        help="run only this series")
    parser.add_argument("--quick", action="store_true",
                        help="leave out the largest race of each series")
    args = parser.parse_args()
    if not os.access(args.race, os.X_OK):
        sys.exit("no program at %s; build it first (see README)" % args.race)
    if not os.access(TIME, os.X_OK):
        sys.exit("needs GNU time at %s (Debian package time)" % TIME)

    last = -1 if args.quick else None
    with tempfile.TemporaryDirectory(prefix="race-scale-") as work:
        memory_races = (("kit64_fine_step.xml", "--html"), ("long_catenary_50.xml", ""))
        if args.only == "jobs":
            jobs_series(args, work, (1000, 10000, 100000)[:last])
            return
        if args.only == "memory":
            memory_series(args, work, memory_races)
            return
        if args.only == "fit":
            fit_series(args, work, os.path.join(here, "..", "Race.xml"))
            return
        if args.only == "corners":
            corner_series(args, work)
            return
        if args.only == "floor":
            floor_series(args, work)
            return
        series(args, work, "Cars (%d probes, step %s)" % (BASE_PROBES, BASE_STEP), "cars",
               [(n, n, BASE_PROBES, BASE_STEP, {}) for n in (10, 100, 1000, 10000)][:last])
        series(args, work, "Probes (%d cars, step %s)" % (BASE_CARS, BASE_STEP), "probes",
               [(n, BASE_CARS, n, BASE_STEP, {}) for n in (10, 100, 1000)][:last])
        series(args, work, "Step (%d cars, %d probes)" % (BASE_CARS, BASE_PROBES), "step",
               [(s, BASE_CARS, BASE_PROBES, s, {}) for s in (1, 0.25, 0.05)][:last])
        # Large race files: the same cars with 10 kB of comment before each,
        # then one comment that fills almost the whole file.
        series(args, work, "Large race files: 10 kB of comment before every car", "cars",
               [(n, n, BASE_PROBES, BASE_STEP, {"comment_per_car": 10000})
                for n in (1000, 2000, 4000)][:last], per_file=True)
        series(args, work, "Large race files: one long comment, 10 cars", "comment MB",
               [(mb, 10, BASE_PROBES, BASE_STEP, {"leading_comment": mb * 1000000})
                for mb in (10, 20, 40)][:last], per_file=True)
        output_series(args, work, os.path.join(here, "..", "Race.xml"))
        study_series(args, work)
        page_series(args, work, (100, 1000, 10000)[:last])
        jobs_series(args, work, (1000, 10000, 100000)[:last])
        fit_series(args, work, os.path.join(here, "..", "Race.xml"))
        corner_series(args, work)
        floor_series(args, work)
        memory_series(args, work, memory_races)


if __name__ == "__main__":
    main()
