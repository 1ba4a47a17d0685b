#!/usr/bin/env python3
"""The race page of race --html, read back and rendered.

    tests/race_page_test.py structure RACE_BINARY SOURCE_DIR
    tests/race_page_test.py browser RACE_BINARY SOURCE_DIR PICTURE_DIR

"structure" parses the page with Python's HTML parser and checks it against
the text report and the CSV records of the same race: the standings tables,
one line per car in each chart passing through the report's numbers, the
energy bars, names shown as typed, and nothing that a browser would fetch;
and the page of a design study against the study's CSV.

"browser" renders the sample race's page in headless Chromium (found on
PATH as chromium or chromium-browser, or named by RACE_CHROMIUM): the page
must load without a console message and without a request for anything,
and each chart, rendered alone at its own size, must have pixels of the
right colours where the report's numbers put them; so must the chart of a
design study where its times put them. The pictures stay in
PICTURE_DIR for a person to look at. Without a browser the check exits 77,
which ctest reports as skipped, with the reason.

Exits 0 when every check holds, 1 with the failures listed otherwise.
"""

import csv
import json
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
from html.parser import HTMLParser

SKIPPED = 77  # the exit status ctest takes as a skipped test

from checking import check, failures, summary, find_browser, headless_browser


# ---- Running the program ---------------------------------------------------

def run(binary, folder, args):
    done = subprocess.run([binary] + args, cwd=folder, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit("race %s failed (%d): %s" % (" ".join(args), done.returncode, done.stderr))
    return done.stdout


def read(folder, name):
    with open(os.path.join(folder, name), encoding="utf-8") as f:
        return f.read()


# ---- The text report -------------------------------------------------------

STANDINGS_LINE = re.compile(
    r"^ *(.*?) +(-?\d+\.\d+) +(Infinite|-?\d+\.\d+) +(-?\d+\.\d+) +(-?\d+\.\d+) +(\d+) +(\d+)$")


def report_blocks(report):
    """The standings blocks: a list of (probe value, rows), each row
    (name, time, split or None, speed, accel, lane, place)."""
    blocks = []
    for line in report.splitlines():
        m = re.match(r"^-+ Probe +(-?[\d.]+) Summary -+$", line)
        if m:
            blocks.append((float(m.group(1)), []))
            continue
        if line.startswith("="):
            if blocks and "Track Profile" in line:
                break
            continue
        m = STANDINGS_LINE.match(line)
        if m and blocks:
            name, time, split, speed, accel, lane, place = m.groups()
            blocks[-1][1].append((name, float(time), None if split == "Infinite" else float(split),
                                  float(speed), float(accel), int(lane), int(place)))
    return blocks


def finish_energy(report):
    """Each car's energy shares at its last record, by lane: the names of
    the energy line and their shares."""
    cars = re.split(r"=+ Car \d+ Profile =+\n", report)[1:]
    shares = {}
    for lane, car in enumerate(cars, start=1):
        names = re.findall(r"^100 = (Potential.*)$", car, re.M)[-1]
        values = re.findall(r"^100 =(?! Potential)(.*)$", car, re.M)[-1]
        keys = re.findall(r"Potential|Linear|Wheel|Aero|Axle|Tread|Corner", names)
        numbers = [float(v) for v in re.findall(r"-?\d+\.\d+", values)]
        # "Axle(f & r)" and "Tread(f & r)" are two shares each.
        expanded = []
        for k in keys:
            expanded += [k + " f", k + " r"] if k in ("Axle", "Tread") else [k]
        shares[lane] = dict(zip(expanded, numbers))
    return shares


# ---- The page as a tree ----------------------------------------------------

VOID = {"meta", "br", "link", "img", "input", "hr", "col", "wbr", "source", "area", "base"}


class Node:
    def __init__(self, tag, attrs, parent):
        self.tag, self.attrs, self.parent, self.children = tag, attrs, parent, []

    def iter(self):
        for c in self.children:
            if isinstance(c, Node):
                yield c
                yield from c.iter()

    def find_all(self, tag=None, **attrs):
        for n in self.iter():
            if (tag is None or n.tag == tag) and all(
                    (n.attrs.get(k.rstrip("_")) or "").split().count(v) if k == "class_"
                    else n.attrs.get(k) == v for k, v in attrs.items()):
                yield n

    def find(self, tag=None, **attrs):
        return next(self.find_all(tag, **attrs), None)

    def text(self):
        return "".join(c if isinstance(c, str) else c.text() for c in self.children)


class TreeBuilder(HTMLParser):
    """HTML with the end tags of cells and rows left out, as the page writes
    them, and SVG with its self-closed elements."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.root = Node("#root", {}, None)
        self.current = self.root

    def close_open(self, tags, stop):
        node = self.current
        while node is not self.root and node.tag not in stop:
            if node.tag in tags:
                self.current = node.parent
                return self.close_open(tags, stop)
            node = node.parent

    def handle_starttag(self, tag, attrs):
        if tag in ("td", "th"):
            self.close_open({"td", "th"}, {"tr", "table"})
        elif tag == "tr":
            self.close_open({"td", "th", "tr"}, {"table", "tbody", "thead"})
        elif tag in ("tbody", "thead"):
            self.close_open({"td", "th", "tr", "thead", "tbody"}, {"table"})
        node = Node(tag, dict(attrs), self.current)
        self.current.children.append(node)
        if tag not in VOID:
            self.current = node

    def handle_startendtag(self, tag, attrs):
        self.current.children.append(Node(tag, dict(attrs), self.current))

    def handle_endtag(self, tag):
        node = self.current
        while node is not self.root and node.tag != tag:
            node = node.parent
        if node is not self.root:
            self.current = node.parent

    def handle_data(self, data):
        self.current.children.append(data)


def parse_page(text):
    builder = TreeBuilder()
    builder.feed(text)
    builder.close()
    return builder.root


def table_rows(table):
    """The body rows of a table as lists of cell texts."""
    body = table.find("tbody")
    return [[td.text().strip() for td in tr.find_all("td")] for tr in body.find_all("tr")]


# ---- The charts ------------------------------------------------------------

def path_points(d):
    """The absolute points of path data made of M, L, H, V (and their
    relative forms) and Z, one list per subpath."""
    tokens = re.findall(r"[MLHVZmlhvz]|-?(?:\d+\.?\d*|\.\d+)", d)
    runs, command, i, x, y = [], None, 0, 0.0, 0.0
    while i < len(tokens):
        t = tokens[i]
        if t.isalpha():
            command = t
            i += 1
            if t in "Zz":
                continue
            if t in "Mm":
                runs.append([])
            continue
        if command in "MmLl":
            dx, dy = float(tokens[i]), float(tokens[i + 1])
            i += 2
            if command in "ML":
                x, y = dx, dy
            else:
                x, y = x + dx, y + dy
            if command == "M":
                command = "L"
            elif command == "m":
                command = "l"
        else:
            v = float(t)
            i += 1
            if command == "H":
                x = v
            elif command == "h":
                x += v
            elif command == "V":
                y = v
            else:
                y += v
        runs[-1].append((x, y))
    return runs


class Axis:
    """The map of data values to chart units that an axis's ticks show: the
    tick marks' places with the values written at them."""

    def __init__(self, svg, which):
        group = svg.find("g", class_=which + "-axis")
        values = [float(t.text()) for t in group.find("g", class_="ticks").find_all("text")]
        marks = path_points(group.find("path", class_="frame").attrs["d"])[1:]
        places = [run[0][0 if which == "x" else 1] for run in marks]
        self.low, self.high = values[0], values[-1]
        self.at_low, self.at_high = places[0], places[-1]

    def __call__(self, value):
        return self.at_low + (value - self.low) / (self.high - self.low) * (self.at_high - self.at_low)

    def value(self, place):
        return self.low + (place - self.at_low) / (self.at_high - self.at_low) * (self.high - self.low)


def y_at(points, x):
    """The y of a line at x, between its points; at its end for an x a
    rounding beyond it."""
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        if x0 <= x <= x1 and x1 > x0:
            return y0 + (y1 - y0) * (x - x0) / (x1 - x0)
    if points and abs(points[-1][0] - x) <= 0.5:
        return points[-1][1]
    return None


def probe_passages(records):
    """Where and when each car passed each position probe and the finish,
    as its records have it (a record stands at the car's own sample, up to a
    step past the probe): probe -> [(lane, position, time, speed)]."""
    passages = {}
    for r in records:
        if r["reached"] != "1" or r["probe_trigger"] not in ("Position", "finish"):
            continue
        passages.setdefault((r["probe_trigger"], r["probe"]), []).append(
            (int(r["lane"]), float(r["position_in"]), float(r["time_s"]), float(r["speed_in_per_s"])))
    return passages


def gap_at(passages, position, time):
    """How long after the earliest car a car at `position` at `time` is,
    each car's time there taken from its own passage at its speed (the
    passages lie within a step of each other)."""
    earliest = min(t + (position - p) / v for _, p, t, v in passages)
    return time - earliest


def chart(root, name):
    return root.find("svg", id=name)


def car_lines(svg):
    """Each car's line of a chart against the nose position: lane ->
    (classes, points)."""
    lines = {}
    for p in svg.find_all("path", class_="car"):
        if "data-lane" in p.attrs:
            lines[int(p.attrs["data-lane"])] = (p.attrs["class"].split(), path_points(p.attrs["d"])[0])
    return lines


# ---- The checks of the page's structure ------------------------------------

def check_nothing_fetched(page, what):
    lowered = page.lower()
    check("<script" not in lowered, "%s: the page has no script" % what)
    for word in ("src=", "href=", "@import", "@font-face", "<link", "<img", "<iframe", "<object"):
        check(word not in lowered, "%s: the page has no %s" % (what, word))
    check(not re.search(r"url\((?!#)", lowered), "%s: the page's url() refer only within it" % what)
    outside = [u for u in re.findall(r"https?://[^\s\"')]+", page)
               if u != "http://www.w3.org/2000/svg"]
    check(not outside, "%s: the page names no address but SVG's namespace: %s" % (what, outside))


def check_tables(root, blocks, records, what):
    """The finish table equal to the report's finish block, with the CSV's
    ideal times and efficiencies; each probe table equal to its block."""
    finish_value, finish_rows = blocks[-1]
    table = root.find("table", id="finish-standings")
    if not check(table is not None, "%s: a finish table" % what):
        return
    rows = table_rows(table)
    check(len(rows) == len(finish_rows), "%s: a finish row for every car" % what)
    ideal = {int(r["lane"]): r for r in records if r["probe_trigger"] == "finish"}
    for got, (name, time, split, speed, accel, lane, place) in zip(rows, finish_rows):
        where = "%s: finish row %d" % (what, place)
        check(got[0] == str(place) and got[1] == name and got[2] == str(lane),
              "%s: place, name and lane %s against %s" % (where, got[:3], (place, name, lane)))
        if split is None:
            check(got[3].startswith("did not"), "%s: marked as not finished: %s" % (where, got))
            continue
        check(got[3] == "%.3f" % time and got[5] == "%.3f" % split and got[7] == "%.2f" % speed
              and got[8] == "%.2f" % accel, "%s: time, split, speed and accel %s" % (where, got))
        leader = finish_rows[0][1]
        check(abs(float(got[4]) - (time - leader)) <= 0.0015, "%s: behind %s" % (where, got[4]))
        record = ideal[lane]
        check(got[9] == "%.3f" % float(record["ideal_time_s"]), "%s: ideal time %s" % (where, got[9]))
        check(got[10] == "%.1f" % float(record["efficiency_pct"]),
              "%s: efficiency %s" % (where, got[10]))
    probe_tables = list(root.find_all("table", class_="standings"))[1:]
    check(len(probe_tables) == len(blocks) - 1, "%s: a table for every probe's block" % what)
    for table, (value, block) in zip(probe_tables, blocks):
        heading = table.parent.children[table.parent.children.index(table) - 1]
        check("%.2f in" % value in heading.text(), "%s: probe %s's heading" % (what, value))
        for got, (name, time, split, speed, accel, lane, place) in zip(table_rows(table), block):
            expected = [str(place), name, str(lane)] + (
                ["did not reach it"] if split is None else
                ["%.3f" % time, got[4] if len(got) > 4 else "", "%.3f" % split, "%.2f" % speed,
                 "%.2f" % accel])
            check(got == expected, "%s: probe %s row %s against %s" % (what, value, got, expected))


def check_lines_follow_the_report(root, records, what):
    """The speed and gap lines through each car's speed and time where its
    records stand, read off the chart with its own axes."""
    speed, gap = chart(root, "speed-chart"), chart(root, "gap-chart")
    sx, sy, gx, gy = Axis(speed, "x"), Axis(speed, "y"), Axis(gap, "x"), Axis(gap, "y")
    speeds, gaps = car_lines(speed), car_lines(gap)
    for probe, passages in probe_passages(records).items():
        for lane, position, time, v in passages:
            at = y_at(speeds[lane][1], sx(position))
            if check(at is not None, "%s: lane %d's speed line reaches %s" % (what, lane, position)):
                check(abs(sy.value(at) - v) <= 0.6, "%s: lane %d's speed at %s: %.2f on the chart, "
                      "%.2f in the records" % (what, lane, position, sy.value(at), v))
            expected = gap_at(passages, position, time)
            at = y_at(gaps[lane][1], gx(position))
            if check(at is not None, "%s: lane %d's gap line reaches %s" % (what, lane, position)):
                check(abs(gy.value(at) - expected) <= 0.001,
                      "%s: lane %d's gap at %s: %.4f on the chart, %.4f from the records"
                      % (what, lane, position, gy.value(at), expected))


def check_energy_bars(root, shares, what):
    """Each car's bar: its segments as wide as the report's shares."""
    svg = chart(root, "energy-chart")
    x = Axis(svg, "x")
    kinds = {"e1": ["Linear"], "e2": ["Wheel"], "e3": ["Aero"], "e4": ["Axle f", "Axle r"],
             "e5": ["Tread f", "Tread r"], "e6": ["Corner"]}
    for group in svg.find_all("g"):
        if "data-lane" not in group.attrs:
            continue
        lane = int(group.attrs["data-lane"])
        for rect in group.find_all("rect"):
            kind = rect.attrs["class"]
            if kind not in kinds:
                continue
            share = sum(shares[lane].get(k, 0) for k in kinds[kind])
            drawn = x.value(float(rect.attrs["width"]) + x(0)) - x.value(x(0))
            check(abs(drawn - share) <= 0.1, "%s: lane %d's %s %.2f wide for a share of %.2f"
                  % (what, lane, kind, drawn, share))


def check_one_line_a_car(root, lanes, what):
    for name in ("speed-chart", "gap-chart"):
        svg = chart(root, name)
        got = sorted(int(p.attrs["data-lane"]) for p in svg.find_all("path", class_="car")
                     if "data-lane" in p.attrs)
        check(got == list(range(1, lanes + 1)), "%s: one line a car in the %s: %s" % (what, name, got))
    bars = sorted(int(g.attrs["data-lane"]) for g in chart(root, "energy-chart").find_all("g")
                  if "data-lane" in g.attrs)
    check(bars == list(range(1, lanes + 1)), "%s: one bar a car" % what)
    check(chart(root, "track-chart") is not None, "%s: the track's chart" % what)


def check_sample(binary, source):
    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(os.path.join(source, "Race.xml"), folder)
        report = run(binary, folder, ["--html", "page.html", "--csv", "records.csv", "Race.xml"])
        page = read(folder, "page.html")
        plain = run(binary, folder, ["--csv", "plain.csv", "Race.xml"])
        check(report == plain, "the report is the same with --html")
        check(read(folder, "records.csv") == read(folder, "plain.csv"),
              "the records are the same with --html")
        with open(os.path.join(folder, "records.csv"), newline="") as f:
            records = list(csv.DictReader(f))
    what = "the sample"
    check(page.startswith("<!DOCTYPE html>"), "%s: an HTML document" % what)
    check('<meta charset="utf-8">' in page, "%s: says it is UTF-8" % what)
    check_nothing_fetched(page, what)
    root = parse_page(page)
    blocks = report_blocks(report)
    check(root.find("h1").text() == "Spring Race", "%s: the title" % what)
    check("Race.xml" in root.find("p", class_="file").text(), "%s: the race file's name" % what)
    track = root.find("dl", class_="track").text()
    for number in ("Riverside Club Track", "360.000", "39.900", "67.257", "72.000", "14.200",
                   "-0.364995", "20.9\u00b0 down", "211.056"):
        check(number in track, "%s: the track's data show %s as the report does" % (what, number))
    check_one_line_a_car(root, 4, what)
    check_tables(root, blocks, records, what)
    check_lines_follow_the_report(root, records, what)
    check_energy_bars(root, finish_energy(report), what)


# Names that a page must show as typed, as the race file writes them (a
# backslash makes the next character ordinary) and as typed.
NAMES = [("A\\<B & C", "A<B & C"), ("&amp;", "&amp;"), ("O'Brien \\>", "O'Brien >"),
         ("Fl\u00e8che \u2713", "Fl\u00e8che \u2713")]


# Two names that begin alike and differ at their ends, too long for a
# legend: cut at their ends they would look the same.
LONG_NAMES = ["Blue Lightning, front 0.50 in and rear 0.75 in",
              "Blue Lightning, front 0.50 in and rear 0.80 in"]


def names_race(plain=5):
    """Cars on a straight ramp: the awkward names, one that stops on the
    flat, two long names and `plain` cars with a weight each (twelve cars
    with the default)."""
    cars = ['<car name="%s" weight="5"><wheel kit="AWANA"></wheel></car>' % n for n, _ in NAMES]
    cars.append('<car name="Stuck"><axle friction="2.5" /><wheel kit="AWANA"></wheel></car>')
    for i, name in enumerate(LONG_NAMES):
        cars.append('<car name="%s" weight="%.2f"><wheel kit="BSA"></wheel></car>'
                    % (name, 4.9 + 0.1 * i))
    for i in range(plain):
        cars.append('<car name="Plain %d" weight="%.2f"><wheel kit="BSA"></wheel></car>'
                    % (i + 1, 4.2 + 0.1 * (i % 7)))
    return ('<race track="Model"><track><ramp /></track>\n' + "\n".join(cars) +
            '\n<report><probe value="30" /><probe value="200" /></report></race>\n')


def race_page_of(binary, race_text):
    """The page, the report and the CSV records of a race file's text."""
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "race.xml"), "w", encoding="utf-8") as f:
            f.write(race_text)
        report = run(binary, folder, ["--html", "page.html", "--csv", "records.csv", "race.xml"])
        page = read(folder, "page.html")
        with open(os.path.join(folder, "records.csv"), newline="") as f:
            records = list(csv.DictReader(f))
    return page, report, records


def series_drawn(root, name):
    """The series class of each car's line in the order drawn."""
    paths = [p for p in chart(root, name).find_all("path", class_="car") if "data-lane" in p.attrs]
    return [p.attrs["class"].split()[1] for p in paths]


def check_legend_names(root, name, what):
    """Each legend entry names its car in full on hover; where the name is
    too long it is cut in the middle, its beginning and end kept, and no two
    entries read alike."""
    entries = [g for g in chart(root, name).find("g", class_="legend").find_all("g")
               if g.find("title") is not None]
    shown = [g.find("text").text() for g in entries]
    check(len(set(shown)) == len(shown), "%s: the %s's legend entries differ: %s"
          % (what, name, shown))
    for g, text in zip(entries, shown):
        whole = g.find("title").text()
        if text == whole:
            continue
        head, _, tail = text.partition("\u2026")
        check(len(text) < len(whole) and whole.startswith(head) and whole.endswith(tail) and
              head and tail, "%s: %r in the %s's legend is %r cut in its middle"
              % (what, text, name, whole))
    long_shown = [t for t, g in zip(shown, entries)
                  if g.find("title").text().split(". ", 1)[-1] in LONG_NAMES]
    check(len(long_shown) == 2 and all("\u2026" in t for t in long_shown),
          "%s: the long names shortened in the %s's legend: %s" % (what, name, long_shown))


def check_names_and_colours(binary):
    page, report, records = race_page_of(binary, names_race())
    what = "twelve cars"
    check("A<B" not in page and "O'Brien >" not in page, "%s: no name written raw" % what)
    root = parse_page(page)
    blocks = report_blocks(report)
    check_tables(root, blocks, records, what)
    check_one_line_a_car(root, 12, what)
    finish = table_rows(root.find("table", id="finish-standings"))
    shown = {row[1] for row in finish}
    titles = {p.find("title").text().split(". ", 1)[1]
              for p in chart(root, "speed-chart").find_all("path", class_="car")
              if "data-lane" in p.attrs}
    for _, typed in NAMES + [(n, n) for n in LONG_NAMES]:
        check(typed in shown, "%s: %r shows as typed in the standings" % (what, typed))
        check(typed in titles, "%s: %r shows as typed at its line" % (what, typed))
    stuck = [row for row in finish if row[1] == "Stuck"]
    check(stuck and stuck[0][3].startswith("did not finish"), "%s: the stuck car did not finish"
          % what)
    # The ten fastest in colour, the others in grey underneath them.
    for name in ("speed-chart", "gap-chart"):
        series = series_drawn(root, name)
        check(sorted(series) == sorted(["c0", "c0"] + ["c%d" % k for k in range(1, 11)]),
              "%s: ten colours and two greys in the %s: %s" % (what, name, series))
        check(series[:2] == ["c0", "c0"] and series[-1] == "c1",
              "%s: the greys drawn first, the leader last in the %s" % (what, name))
        legend = [t.text() for t in chart(root, name).find("g", class_="legend").find_all("text")]
        check(legend[-1] == "places 11 to 12", "%s: the greys in the legend: %s" % (what, legend))
        check_legend_names(root, name, what)
    check_palette(css_rules(root.find("style").text()), what)
    legend = [t.text() for t in chart(root, "energy-chart").find("g", class_="legend").find_all("text")]
    check("at the corner" in legend, "%s: the corner's share on a straight ramp: %s" % (what, legend))
    check_energy_bars(root, finish_energy(report), what)


# ---- Colours as people see them ------------------------------------------

def css_rules(style):
    """Each rule's selectors -> its declarations, as a dict."""
    rules = {}
    for selectors, body in re.findall(r"([^{}]+)\{([^}]*)\}", style):
        declarations = dict(d.split(":", 1) for d in body.split(";") if ":" in d)
        for selector in selectors.split(","):
            rules.setdefault(selector.strip(), {}).update(declarations)
    return rules


def linear_rgb(hex_colour):
    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    return [channel(v) for v in colour(hex_colour)]


# How people with the two common forms of red-green colour blindness see a
# colour, fully dichromatic (linear RGB to linear RGB), and normal vision.
VISIONS = {
    "normal vision": None,
    "protanopia": [[0.152286, 1.052583, -0.204868], [0.114503, 0.786281, 0.099216],
                   [-0.003882, -0.048116, 1.051998]],
    "deuteranopia": [[0.367322, 0.860646, -0.227968], [0.280085, 0.672501, 0.047413],
                     [-0.011820, 0.042940, 0.968881]],
}


def lab(rgb):
    """CIE L*a*b* (D65) of a linear RGB colour."""
    r, g, b = [min(1.0, max(0.0, v)) for v in rgb]
    xyz = (0.4124 * r + 0.3576 * g + 0.1805 * b, 0.2126 * r + 0.7152 * g + 0.0722 * b,
           0.0193 * r + 0.1192 * g + 0.9505 * b)
    f = [t ** (1 / 3) if t > 216 / 24389 else (24389 / 27 * t + 16) / 116
         for t in (xyz[0] / 0.95047, xyz[1], xyz[2] / 1.08883)]
    return 116 * f[1] - 16, 500 * (f[0] - f[1]), 200 * (f[1] - f[2])


def delta_e(first, second):
    """The CIEDE2000 difference of two L*a*b* colours: about 1 is the least
    a person notices side by side, 10 or more reads as another colour."""
    (l1, a1, b1), (l2, a2, b2) = first, second
    c_mean = (math.hypot(a1, b1) + math.hypot(a2, b2)) / 2
    g = 0.5 * (1 - math.sqrt(c_mean ** 7 / (c_mean ** 7 + 25 ** 7)))
    a1, a2 = a1 * (1 + g), a2 * (1 + g)
    c1, c2 = math.hypot(a1, b1), math.hypot(a2, b2)
    h1, h2 = math.degrees(math.atan2(b1, a1)) % 360, math.degrees(math.atan2(b2, a2)) % 360
    dh = 0 if c1 * c2 == 0 else (h2 - h1 + 180) % 360 - 180
    d_l, d_c = l2 - l1, c2 - c1
    d_h = 2 * math.sqrt(c1 * c2) * math.sin(math.radians(dh / 2))
    l_mean, c_mean = (l1 + l2) / 2, (c1 + c2) / 2
    if c1 * c2 == 0:
        h_mean = h1 + h2
    elif abs(h1 - h2) <= 180:
        h_mean = (h1 + h2) / 2
    else:
        h_mean = (h1 + h2 + 360) / 2 if h1 + h2 < 360 else (h1 + h2 - 360) / 2
    t = (1 - 0.17 * math.cos(math.radians(h_mean - 30)) + 0.24 * math.cos(math.radians(2 * h_mean))
         + 0.32 * math.cos(math.radians(3 * h_mean + 6))
         - 0.20 * math.cos(math.radians(4 * h_mean - 63)))
    s_l = 1 + 0.015 * (l_mean - 50) ** 2 / math.sqrt(20 + (l_mean - 50) ** 2)
    s_c, s_h = 1 + 0.045 * c_mean, 1 + 0.015 * c_mean * t
    r_t = (-2 * math.sqrt(c_mean ** 7 / (c_mean ** 7 + 25 ** 7))
           * math.sin(math.radians(60 * math.exp(-((h_mean - 275) / 25) ** 2))))
    return math.sqrt((d_l / s_l) ** 2 + (d_c / s_c) ** 2 + (d_h / s_h) ** 2
                     + r_t * (d_c / s_c) * (d_h / s_h))


def seen_difference(first, second, visions=VISIONS):
    """The least difference of two colours among the ways of seeing them:
    (difference, vision)."""
    result = []
    for name, matrix in visions.items():
        a, b = linear_rgb(first), linear_rgb(second)
        if matrix:
            a, b = ([sum(m * v for m, v in zip(row, c)) for row in matrix] for c in (a, b))
        result.append((delta_e(lab(a), lab(b)), name))
    return min(result)


# A car's colour differs this much (CIEDE2000) from the three before it in
# every way of seeing it, since their lines run beside its own; an energy
# share's from every car's, and from the share beside it in a bar.
NEIGHBOURS_APART = 20
ENERGY_APART_FROM_CARS = 10
SHARES_APART = 15


def check_palette(rules, what):
    """The cars' colours, in the order of their places, each clearly unlike
    the three before it; the energy shares' colours unlike any car's (in
    normal vision, as the page puts them side by side) and unlike the share
    beside them."""
    def value(selector, prop):
        return rules.get(selector, {}).get(prop, "").strip().upper()
    cars = []  # (series, colour)
    for k in range(1, 100):
        stroke = value(".c%d" % k, "stroke")
        if not stroke:
            break
        cars.append((k, stroke))
    check(len(cars) == 10, "%s: ten series: %s" % (what, cars))
    for i, (k, stroke) in enumerate(cars):
        for j, other in cars[max(0, i - 3):i]:
            apart, vision = seen_difference(stroke, other)
            check(apart >= NEIGHBOURS_APART, "%s: places %d and %d (%s, %s) differ by only %.1f "
                  "in %s" % (what, j, k, other, stroke, apart, vision))
    car_colours = {stroke for _, stroke in cars} | {value(".c0", "stroke")}
    shares = [value(".e%d" % k, "fill") for k in range(1, 8)]
    check(all(shares), "%s: seven energy colours: %s" % (what, shares))
    for k, share in enumerate(shares, start=1):
        for car in car_colours:
            apart, _ = seen_difference(share, car, {"normal vision": None})
            check(apart >= ENERGY_APART_FROM_CARS, "%s: energy share e%d %s looks like the car "
                  "colour %s (%.1f)" % (what, k, share, car, apart))
    for k in range(1, len(shares)):
        apart, vision = seen_difference(shares[k - 1], shares[k])
        check(apart >= SHARES_APART, "%s: energy shares e%d and e%d differ by only %.1f in %s"
              % (what, k, k + 1, apart, vision))


# ---- The page of a design study ------------------------------------------

def study_rows(folder):
    with open(os.path.join(folder, "study.csv"), newline="") as f:
        return list(csv.DictReader(f))


def check_study_structure(binary, source):
    """A study of one attribute: a line a car through its variants and a
    ring at the car as the file has it; of two: a cell for each pair of
    values; of three: the table alone. The table as the study's CSV has it,
    names as typed."""
    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(os.path.join(source, "Race.xml"), folder)
        run(binary, folder, ["--vary", "body.CMx=0.5:3:0.25", "--html", "study.html", "--csv",
                             "study.csv", "Race.xml"])
        root = parse_page(read(folder, "study.html"))
        rows = study_rows(folder)
        what = "a study of one attribute"
        svg = chart(root, "study-chart")
        cars = list(svg.find_all("g", class_="study-car")) if svg else []
        check(len(cars) == 4, "%s: a line for each of the 4 cars: %d" % (what, len(cars)))
        for group in cars:
            lane = group.attrs["data-lane"]
            variants = [r for r in rows if r["lane"] == lane and r["variant"] == "variant"]
            paths = list(group.find_all("path", class_="car"))
            points = [p for run in path_points(paths[0].attrs["d"]) for p in run] if paths else []
            dots = [c for c in group.find_all("circle")
                    if c.attrs.get("class", "") not in ("own", "warned")]
            rings = list(group.find_all("circle", class_="own"))
            check(len(paths) == 1 and len(dots) == len(variants) and len(rings) == 1,
                  "%s: lane %s has one line, %d points and one ring: %d, %d, %d"
                  % (what, lane, len(variants), len(paths), len(dots), len(rings)))
            # The line and its points read back through the axes give the
            # variants' values and times.
            x, y = Axis(svg, "x"), Axis(svg, "y")
            for dot, r in zip(dots, variants):
                value, time = float(r["body.CMx_in"]), float(r["time_s"])
                check(abs(x.value(float(dot.attrs["cx"])) - value) < 0.01 and
                      abs(y.value(float(dot.attrs["cy"])) - time) < 0.0005,
                      "%s: lane %s's point at %.2f in reads %.4f s" % (what, lane, value, time))
        table = table_rows(root.find("table", id="study-table"))
        check(len(table) == len(rows), "%s: a table row for each row of the CSV" % what)
        for shown, r in zip(table, rows):
            check(shown[2] == "%.4f" % float(r["time_s"]) and shown[-3] == r["place"] and
                  shown[-2] == r["place_of_all"],
                  "%s: the table's %s row agrees with the CSV: %s" % (what, r["car"], shown))

        # A variant a race file would warn about is marked, with the
        # warning the CSV gives it; the others are not.
        run(binary, folder, ["--vary", "body.CMx=-1:5:2", "--car", "Blue Lightning", "--html",
                             "study.html", "--csv", "study.csv", "Race.xml"])
        root = parse_page(read(folder, "study.html"))
        what = "a study with warned variants"
        variants = [r for r in study_rows(folder) if r["variant"] == "variant"]
        marks = list(chart(root, "study-chart").find_all("g", class_="warned-mark"))
        warned = [r for r in variants if r["warnings"]]
        check(len(warned) >= 2 and len(warned) < len(variants) and len(marks) == len(warned),
              "%s: a mark for each of the %d warned variants: %d" % (what, len(warned), len(marks)))
        for mark, r in zip(marks, warned):
            check(r["warnings"] in mark.find("title").text(),
                  "%s: the mark at %s says %r" % (what, r["body.CMx_in"], r["warnings"]))

        run(binary, folder, ["--vary", "weight=3:6:1", "--vary", "rear.axle.friction=-0.1:0.2:0.1",
                             "--car", "Red Baron", "--html", "study.html", "Race.xml"])
        root = parse_page(read(folder, "study.html"))
        what = "a grid of two attributes"
        grids = [s for s in root.find_all("svg") if s.attrs.get("id", "").startswith("study-grid-")]
        check(len(grids) == 1, "%s: one grid for the one car: %d" % (what, len(grids)))
        if grids:
            cells = list(grids[0].find_all("rect", class_="cell"))
            check(len(cells) == 16, "%s: 4 x 4 cells: %d" % (what, len(cells)))
            grey = [c for c in cells if c.attrs["fill"] == "#d9d9d9"]
            check(len(grey) == 4, "%s: the 4 cells of a friction below 0 did not race: %d"
                  % (what, len(grey)))
            check(all("not raced" in c.find("title").text() or "its rear axle" in
                      c.find("title").text() for c in grey), "%s: grey cells say why" % what)

        run(binary, folder, ["--vary", "weight=4:5:1", "--vary", "body.CMh=0.4:0.5:0.1",
                             "--vary", "shape.aero=0.3:0.4:0.1", "--html", "study.html",
                             "Race.xml"])
        root = parse_page(read(folder, "study.html"))
        check(root.find("svg") is None and root.find("table", id="study-table") is not None,
              "a study of three attributes: the table alone")

    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "race.xml"), "w", encoding="utf-8") as f:
            f.write(names_race())
        run(binary, folder, ["--vary", "weight=4:5:1", "--html", "study.html", "race.xml"])
        page = read(folder, "study.html")
        root = parse_page(page)
        shown = {row[0].replace(" (as in the file)", "")
                 for row in table_rows(root.find("table", id="study-table"))}
        legend = {t.text() for t in chart(root, "study-chart").find_all("text")}
        check("A<B" not in page and "O'Brien >" not in page, "a study's page: no name written raw")
        for _, typed in NAMES:
            check(typed in shown and typed in legend,
                  "a study's page: %r shows as typed in the table and the legend" % typed)


def hex_of(fill):
    """"#rrggbb" of a fill written "rgb(r,g,b)" or "#rrggbb"."""
    m = re.match(r"rgb\((\d+),(\d+),(\d+)\)", fill)
    return "#%02X%02X%02X" % tuple(int(v) for v in m.groups()) if m else fill


def contrast(first, second):
    """The contrast ratio of two colours (1 to 21) from their relative
    luminance: 3 is the least at which a thin mark stands out."""
    def luminance(c):
        r, g, b = linear_rgb(c)
        return 0.2126 * r + 0.7152 * g + 0.0722 * b
    high, low = sorted((luminance(first), luminance(second)), reverse=True)
    return (high + 0.05) / (low + 0.05)


LEAST_RING_CONTRAST = 3


def cell_centres(cells, which):
    """The distinct centres of a grid's columns (x) or rows (y)."""
    size = "width" if which == "x" else "height"
    return sorted({round(float(c.attrs[which]) + float(c.attrs[size]) / 2, 1) for c in cells})


# The least room between the values of a grid's rows: their text's height.
LEAST_ROW_TICK_SPACING = 12


def grid_ticks(svg, rows, which, column, what):
    """The ticks of a grid's axis, checked to stand on its columns' (x) or
    rows' (y) values at their cells' centres: every value, or every second,
    third, ... from the first, and rows' values never closer than a text's
    height. Returns the values ticked."""
    cells = list(svg.find_all("rect", class_="cell"))
    group = svg.find("g", class_=which + "-axis")
    ticks = [float(t.text()) for t in group.find("g", class_="ticks").find_all("text")]
    marks = [run[0][0 if which == "x" else 1]
             for run in path_points(group.find("path", class_="frame").attrs["d"])[1:]]
    values = sorted({float(r[column]) for r in rows if r["variant"] == "variant"})
    centres = cell_centres(cells, which)
    if which == "y":
        centres.reverse()  # the first value at the bottom
    # A tick's text is the value as the table writes it, the CSV's in full;
    # a mark and a cell's centre, each rounded to a tenth, may differ by two
    # roundings.
    index = [min(range(len(values)), key=lambda i: abs(values[i] - t)) for t in ticks]
    stride = index[1] - index[0] if len(index) > 1 else 1
    check(all(abs(values[i] - t) <= 1e-9 * max(1, abs(t)) for i, t in zip(index, ticks)) and
          stride > 0 and index == list(range(0, len(values), stride)) and
          len(marks) == len(ticks) and
          all(abs(m - centres[i]) <= 0.2 for m, i in zip(marks, index)),
          "%s: the %s ticks %s at %s on the values %s at %s"
          % (what, which, ticks, marks, values, centres))
    if which == "y":
        check(all(abs(a - b) >= LEAST_ROW_TICK_SPACING for a, b in zip(marks, marks[1:])),
              "%s: the rows' values apart: %s" % (what, marks))
    return [values[i] for i in index]


def check_grid(svg, rows, lane, what):
    """One car's grid: a tick on each column's and each row's value (these
    grids have room for all), the ring at the car as the file has it, seen
    on every cell's colour."""
    cells = list(svg.find_all("rect", class_="cell"))
    for which, column in (("x", "weight_oz"), ("y", "body.CMx_in")):
        ticks = grid_ticks(svg, rows, which, column, "%s: lane %s" % (what, lane))
        values = sorted({float(r[column]) for r in rows if r["variant"] == "variant"})
        check(ticks == values,
              "%s: lane %s: every %s value ticked: %s" % (what, lane, which, ticks))
    own = [r for r in rows if r["variant"] == "file"][0]
    x, y = Axis(svg, "x"), Axis(svg, "y")
    # The ring may be drawn as more than one circle, all at the car.
    rings = [c for c in svg.find_all("circle") if c.attrs.get("class", "").startswith("own")]
    if not check(rings, "%s: lane %s has a ring" % (what, lane)):
        return
    for ring in rings:
        cx, cy = float(ring.attrs["cx"]), float(ring.attrs["cy"])
        check(abs(x.value(cx) - float(own["weight_oz"])) < 0.01 and
              abs(y.value(cy) - float(own["body.CMx_in"])) < 0.01,
              "%s: lane %s's ring at the file's car %s, %s" % (what, lane, own["weight_oz"],
                                                               own["body.CMx_in"]))
    inks = [c.attrs["stroke"] for c in rings]
    for cell in cells:
        fill = hex_of(cell.attrs["fill"])
        best = max(contrast(ink, fill) for ink in inks)
        check(best >= LEAST_RING_CONTRAST, "%s: lane %s's ring (%s) stands out on the cell %s: "
              "%.1f" % (what, lane, inks, fill, best))


def check_study_grids(binary, source):
    """Grids of four cars: ticks on the columns' and rows' values, a ring at
    each file's car, one colour scale for all of them; and the caption of a
    grid that the file's car lies outside."""
    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(os.path.join(source, "Race.xml"), folder)
        run(binary, folder, ["--vary", "weight=4:5:0.25", "--vary", "body.CMx=0.5:2.5:0.5",
                             "--html", "study.html", "--csv", "study.csv", "Race.xml"])
        root = parse_page(read(folder, "study.html"))
        rows = study_rows(folder)
        what = "grids of four cars"
        grids = [s for s in root.find_all("svg") if s.attrs.get("id", "").startswith("study-grid-")]
        check(len(grids) == 4, "%s: a grid a car: %d" % (what, len(grids)))
        times = [float(r["time_s"]) for r in rows if r["variant"] == "variant"]
        ends = ["%.4f s" % max(times), "%.4f s" % min(times)]
        for svg in grids:
            lane = svg.attrs["id"].rsplit("-", 1)[1]
            check_grid(svg, [r for r in rows if r["lane"] == lane], lane, what)
            scale = [t.text() for t in svg.find_all("text") if t.text().endswith(" s")]
            check(scale == ends, "%s: lane %s's colour scale from the fastest variant of any "
                  "car to the slowest, %s: %s" % (what, lane, ends, scale))
        captions = [c.text() for c in root.find_all("figcaption")]
        check(captions and all("one colour scale" in c and "outside" not in c for c in captions),
              "%s: the captions say the scale is shared and no car is outside: %s"
              % (what, captions))

        # 41 rows: a tick on every second row's value.
        run(binary, folder, ["--vary", "weight=5.5:6:0.25", "--vary", "body.CMx=0.5:2.5:0.05",
                             "--car", "Red Baron", "--html", "study.html", "--csv", "study.csv",
                             "Race.xml"])
        root = parse_page(read(folder, "study.html"))
        what = "a grid beside the file's car"
        ticks = grid_ticks(chart(root, "study-grid-2"), study_rows(folder), "y", "body.CMx_in", what)
        check(10 <= len(ticks) < 41, "%s: some of the 41 rows ticked: %s" % (what, ticks))
        caption = root.find("figcaption").text()
        check("weight 4.9 oz, body.CMx 1 in) lies outside the grid" in caption,
              "%s: the caption says where the car lies: %s" % (what, caption))
        check(root.find("circle", class_="own") is None, "%s: no ring" % what)


# ---- The browser -----------------------------------------------------------

def screenshot(browser, html_path, png_path, width, height, net_log=None):
    """Renders the file in headless Chromium with a fresh profile; returns
    its standard error."""
    profile = tempfile.mkdtemp(prefix="race-page-profile-")
    args = headless_browser(browser, profile) + [
            "--disable-quic", "--enable-logging=stderr", "--v=0",
            # Nothing may leave the machine: no name resolves.
            "--host-resolver-rules=MAP * ~NOTFOUND",
            "--hide-scrollbars", "--force-device-scale-factor=1",
            "--screenshot=" + png_path, "--window-size=%d,%d" % (width, height)]
    if net_log:
        args.append("--log-net-log=" + net_log)
    try:
        done = subprocess.run(args + ["file://" + html_path], capture_output=True, text=True,
                              timeout=120)
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    check(done.returncode == 0 and os.path.exists(png_path),
          "the browser rendered %s (status %d): %s" % (os.path.basename(html_path),
                                                       done.returncode, done.stderr[-2000:]))
    return done.stderr


def read_png(path):
    """The pixels of an 8-bit RGB or RGBA PNG without interlacing, as rows
    of (r, g, b)."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, chunks, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, "an unexpected PNG form"
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(chunks))
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        rows.append([tuple(line[i:i + 3]) for i in range(0, stride, channels)])
        previous = line
    return rows


def colour(hex_colour):
    """(r, g, b) of "#rrggbb" or "#rgb"."""
    digits = hex_colour.lstrip("#")
    if len(digits) == 3:
        digits = "".join(d * 2 for d in digits)
    return tuple(int(digits[i:i + 2], 16) for i in (0, 2, 4))


def near(pixels, x, y, wanted, radius=3, tolerance=60):
    """True when a pixel within `radius` of (x, y) has about the colour."""
    for j in range(int(y) - radius, int(y) + radius + 1):
        for i in range(int(x) - radius, int(x) + radius + 1):
            if 0 <= j < len(pixels) and 0 <= i < len(pixels[0]):
                p = pixels[j][i]
                if sum((a - b) ** 2 for a, b in zip(p, wanted)) <= tolerance ** 2:
                    return True
    return False


# The colours of the track's chart.
SURFACE, GROUND, WHITE = "#333333", "#E9E4DA", "#FFFFFF"


def render_chart(browser, pictures, style, svg_text, name):
    """The chart alone at its own size, one pixel a chart unit."""
    width, height = [float(v) for v in re.search(r'viewBox="0 0 ([\d.]+) ([\d.]+)"', svg_text).groups()]
    w, h = int(round(width)), int(round(height))
    html = os.path.join(pictures, name + ".html")
    with open(html, "w", encoding="utf-8") as f:
        f.write('<!DOCTYPE html><html><head><meta charset="utf-8"><style>%s</style><style>'
                'html,body{margin:0;padding:0;max-width:none;background:#fff}'
                'svg.chart{width:%dpx;height:%dpx}</style></head><body>%s</body></html>'
                % (style, w, h, svg_text))
    png = os.path.join(pictures, name + ".png")
    screenshot(browser, html, png, w, h)
    return read_png(png) if os.path.exists(png) else None


def check_browser(binary, source, pictures):
    browser = find_browser()
    if browser is None:
        named = os.environ.get("RACE_CHROMIUM")
        print("SKIPPED: no browser: " + ("RACE_CHROMIUM names %s, which is not there" % named
                                          if named else
                                          "neither chromium nor chromium-browser is on PATH "
                                          "(Debian: apt-get install chromium)"))
        return SKIPPED
    os.makedirs(pictures, exist_ok=True)
    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(os.path.join(source, "Race.xml"), folder)
        report = run(binary, folder, ["--html", "page.html", "--csv", "records.csv", "Race.xml"])
        with open(os.path.join(folder, "records.csv"), newline="") as f:
            passages = probe_passages(list(csv.DictReader(f)))
        page_path = os.path.join(folder, "page.html")
        page = read(folder, "page.html")
        net_log = os.path.join(folder, "net.json")
        picture = os.path.join(pictures, "sample.png")
        errors = screenshot(browser, page_path, picture, 800, 2600, net_log)
        console = [line for line in errors.splitlines() if ":CONSOLE" in line]
        check(not console, "the page loads without a console message: %s" % console)
        requests = []
        if check(os.path.exists(net_log), "the browser kept its network log"):
            with open(net_log) as f:
                log = json.load(f)
            for event in log.get("events", []):
                params = event.get("params", {})
                # The page's own requests are made for the file's site; the
                # browser's own (for updates) are not.
                if "url" in params and "file://" in params.get("site_for_cookies", ""):
                    requests.append(params["url"])
        check(not requests, "the page fetches nothing: %s" % requests)
        if os.path.exists(picture):
            full = read_png(picture)
            check(len(full) == 2600 and len(full[0]) == 800, "the page's picture is 800 by 2600")

        root = parse_page(page)
        style = root.find("style").text()
        rules = css_rules(style)
        blocks = report_blocks(report)
        svgs = {m.group(1): m.group(0) for m in
                re.finditer(r'<svg[^>]*id="([^"]+)".*?</svg>', page, re.S)}
        check(sorted(svgs) == ["energy-chart", "gap-chart", "speed-chart", "track-chart"],
              "four charts: %s" % sorted(svgs))

        for name, value_of in (("speed-chart", lambda cars, p, t, v: v),
                               ("gap-chart", lambda cars, p, t, v: gap_at(cars, p, t))):
            pixels = render_chart(browser, pictures, style, svgs[name], name)
            svg = chart(root, name)
            x, y = Axis(svg, "x"), Axis(svg, "y")
            classes = {lane: c[1] for lane, (c, _) in car_lines(svg).items()}
            # Where the cars lie apart: the last probe, on the flat, and the
            # finish.
            for probe in (("Position", "4"), ("finish", "")):
                for lane, position, time, v in passages[probe]:
                    wanted = rules["." + classes[lane]]["stroke"]
                    px, py = x(position), y(value_of(passages[probe], position, time, v))
                    check(pixels is not None and near(pixels, px, py, colour(wanted)),
                          "%s: lane %d's colour %s near (%.0f, %.0f) at %.2f in"
                          % (name, lane, wanted, px, py, position))

        pixels = render_chart(browser, pictures, style, svgs["track-chart"], "track-chart")
        svg = chart(root, "track-chart")
        x, y = Axis(svg, "x"), Axis(svg, "y")
        # The report's ramp: 39.9 in high at the start, falling at its angle
        # for 67.257 in across; the flat at the floor.
        height, angle = 39.9, -0.364995
        ramp = lambda across: height + across * __import__("math").tan(angle)
        for what, across, up, wanted in (("the start", 0, height, SURFACE),
                                         ("the ramp", 30, ramp(30), SURFACE),
                                         ("the ground under the ramp", 20, ramp(20) / 2, GROUND),
                                         ("the air above the ramp", 40, ramp(40) + 8, WHITE),
                                         ("the flat", 300, 0, SURFACE)):
            check(pixels is not None and near(pixels, x(across), y(up), colour(wanted), radius=2),
                  "track-chart: %s %s near (%.0f, %.0f)" % (what, wanted, x(across), y(up)))

        pixels = render_chart(browser, pictures, style, svgs["energy-chart"], "energy-chart")
        svg = chart(root, "energy-chart")
        x = Axis(svg, "x")
        shares = finish_energy(report)
        for group in svg.find_all("g"):
            if "data-lane" not in group.attrs:
                continue
            lane = int(group.attrs["data-lane"])
            first = group.find("rect")
            middle = float(first.attrs["y"]) + float(first.attrs["height"]) / 2
            s = shares[lane]
            before_axles = s["Linear"] + s["Wheel"] + s["Aero"]
            axles = s["Axle f"] + s["Axle r"]
            for what, at, wanted in (("speed", s["Linear"] / 2, rules[".e1"]["fill"]),
                                     ("axles", before_axles + axles / 2, rules[".e4"]["fill"])):
                check(pixels is not None and near(pixels, x(at), middle, colour(wanted)),
                      "energy-chart: lane %d's %s share %s near (%.0f, %.0f)"
                      % (lane, what, wanted, x(at), middle))

        check_study_in_browser(browser, binary, source, pictures)
    print("pictures kept in %s" % pictures)
    return summary()


def check_study_in_browser(browser, binary, source, pictures):
    """The sample's study of Blue Lightning's balance point: the page loads
    without a console message, and its chart has the car's colour at every
    variant's value and time."""
    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(os.path.join(source, "Race.xml"), folder)
        run(binary, folder, ["--vary", "body.CMx=0.5:3:0.25", "--car", "Blue Lightning",
                             "--html", "study.html", "--csv", "study.csv", "Race.xml"])
        page = read(folder, "study.html")
        errors = screenshot(browser, os.path.join(folder, "study.html"),
                            os.path.join(pictures, "study.png"), 800, 1200)
        console = [line for line in errors.splitlines() if ":CONSOLE" in line]
        check(not console, "the study's page loads without a console message: %s" % console)
        root = parse_page(page)
        style = root.find("style").text()
        svg_text = re.search(r'<svg[^>]*id="study-chart".*?</svg>', page, re.S).group(0)
        pixels = render_chart(browser, pictures, style, svg_text, "study-chart")
        svg = chart(root, "study-chart")
        x, y = Axis(svg, "x"), Axis(svg, "y")
        for r in study_rows(folder):
            px, py = x(float(r["body.CMx_in"])), y(float(r["time_s"]))
            check(pixels is not None and near(pixels, px, py, colour("#0072B2")),
                  "study-chart: the car's colour near (%.0f, %.0f) at %s in"
                  % (px, py, r["body.CMx_in"]))

        # A grid of two attributes: the ring black on white (its line 1.6
        # wide on one 4.2 wide), both seen all round it on the dark cells.
        run(binary, folder, ["--vary", "weight=4:5:0.25", "--vary", "body.CMx=0.5:2.5:0.5",
                             "--car", "Blue Lightning", "--html", "grid.html", "Race.xml"])
        page = read(folder, "grid.html")
        screenshot(browser, os.path.join(folder, "grid.html"),
                   os.path.join(pictures, "study-grid-page.png"), 800, 560)
        root = parse_page(page)
        svg_text = re.search(r'<svg[^>]*id="study-grid-1".*?</svg>', page, re.S).group(0)
        pixels = render_chart(browser, pictures, root.find("style").text(), svg_text, "study-grid")
        ring = chart(root, "study-grid-1").find("circle", class_="own")
        cx, cy, r = (float(ring.attrs[k]) for k in ("cx", "cy", "r"))
        for side in range(8):
            angle = side * math.pi / 4
            around = [(cx + d * math.cos(angle), cy + d * math.sin(angle))
                      for d in (r - 2, r - 1, r, r + 1, r + 2)]
            # A pixel either side of each point, for the edges' smoothing.
            for wanted in ("#000000", WHITE):
                check(pixels is not None and
                      any(near(pixels, x, y, colour(wanted), radius=1) for x, y in around),
                      "study-grid: the ring %s at %d degrees" % (wanted, side * 45))


def main():
    if len(sys.argv) < 4 or sys.argv[1] not in ("structure", "browser"):
        sys.exit(__doc__)
    binary, source = os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    if sys.argv[1] == "browser":
        return check_browser(binary, source, os.path.abspath(sys.argv[4]))
    check_sample(binary, source)
    check_names_and_colours(binary)
    check_study_structure(binary, source)
    check_study_grids(binary, source)
    return summary()


if __name__ == "__main__":
    sys.exit(main())
