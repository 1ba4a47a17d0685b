#!/usr/bin/env python3
"""The README's commands, run as a new user runs them.

    tests/readme_test.py quick-start RACE_BINARY SOURCE_DIR PICTURE_DIR
    tests/readme_test.py commands RACE_BINARY SOURCE_DIR

Both read SOURCE_DIR/README.md and run its commands in a fresh clone of
SOURCE_DIR (git clone into a temporary folder), where the clone's
build/race is RACE_BINARY: the program under test is not built a second
time. RACE_README_BUILD=1 runs the quick start's set-up command whole in the
clone instead, the build included.

A `console` block holds commands, each on a line that begins with "$ ", and
under each the output the README shows for it. Each run of shown lines
(runs are parted by a line "...") must be found, in order, in the
command's standard output or its standard error, from the stream's first
line unless the shown output begins with "...", and up to its last line
unless it ends with "...". A command with nothing shown under it must exit
0 and write nothing on standard error.

"quick-start" checks that the quick start keeps its two set-up commands
after the line of prerequisites (the second is the one CI runs), runs the
first and the quick start's console blocks in the clone, and opens the page
they make in headless Chromium (chromium or chromium-browser on PATH, or
RACE_CHROMIUM), which must draw it without a console message and without a
request; its picture stays in PICTURE_DIR. Without a browser it exits 77,
which ctest reports as skipped, with the reason.

"commands" runs every console block of the README, in order, in one clone
with race on the PATH, and checks that every `race ...` the text names
inline is one of those commands, that no `sh` block holds a race command
that would so escape the test, and that every link of the README and of
docs/ to a section or a file leads to one.

Exits 0 when every check holds, 1 with the failures listed otherwise.
"""

import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77  # the exit status ctest takes as a skipped test
ELLIPSIS = "..."
COMMAND_TIMEOUT_S = 300

from checking import check, failures, summary, find_browser, headless_browser


# ---- Reading the README ----------------------------------------------------

class Block:
    """A fenced code block: its language, its lines, the line of the README
    it begins on and the section it stands in."""

    def __init__(self, language, lines, line, section):
        self.language = language
        self.lines = lines
        self.line = line
        self.section = section


def fenced_blocks(text):
    blocks, section, open_block = [], "", None
    for number, line in enumerate(text.split("\n"), 1):
        if open_block is not None:
            if line.startswith("```"):
                blocks.append(open_block)
                open_block = None
            else:
                open_block.lines.append(line)
        elif line.startswith("```"):
            open_block = Block(line[3:].strip(), [], number, section)
        elif line.startswith("## "):
            section = line[3:].strip()
    check(open_block is None, "README: the block of line %d is closed"
          % (open_block.line if open_block else 0))
    return blocks


class Command:
    """One "$ " line of a console block and the output shown under it."""

    def __init__(self, text, shown, line):
        self.text = text
        self.shown = shown
        self.line = line


def console_commands(block):
    commands = []
    for offset, line in enumerate(block.lines, 1):
        if line.startswith("$ "):
            commands.append(Command(line[2:], [], block.line + offset))
        elif check(commands, "README:%d: a console block begins with a command" % block.line):
            commands[-1].shown.append(line.rstrip())
    for command in commands:
        while command.shown and not command.shown[-1]:
            command.shown.pop()
    return commands


def section_text(text, title):
    match = re.search(r"^## %s\n(.*?)(?=^## )" % re.escape(title), text, re.S | re.M)
    return match.group(1) if match else ""


# ---- Running and comparing -------------------------------------------------

def is_git_checkout(source):
    done = subprocess.run(["git", "-C", source, "rev-parse", "--is-inside-work-tree"],
                          capture_output=True, text=True)
    return done.returncode == 0


def clone(source, folder):
    """A fresh clone of the commit checked out in source; None when it
    cannot be made."""
    target = os.path.join(folder, "race")
    done = subprocess.run(["git", "clone", "--quiet", source, target], capture_output=True,
                          text=True)
    if not check(done.returncode == 0, "git clone %s: %s" % (source, done.stderr.strip())):
        return None
    return target


def place_program(binary, checkout):
    build = os.path.join(checkout, "build")
    os.makedirs(build, exist_ok=True)
    os.symlink(os.path.abspath(binary), os.path.join(build, "race"))
    return build


def run_shell(command, folder, path):
    env = dict(os.environ, PATH=path + os.pathsep + os.environ.get("PATH", ""), LC_ALL="C")
    return subprocess.run(["bash", "-c", command], cwd=folder, env=env, capture_output=True,
                          text=True, stdin=subprocess.DEVNULL, timeout=COMMAND_TIMEOUT_S)


def runs_of(shown):
    runs, current = [], []
    for line in shown:
        if line == ELLIPSIS:
            runs.append(current)
            current = []
        else:
            current.append(line)
    runs.append(current)
    return runs


def find_run(lines, run, start, anchored):
    """Where the run begins in lines at or after start (at start when
    anchored), or -1."""
    last = start if anchored else len(lines) - len(run)
    for at in range(start, last + 1):
        if lines[at:at + len(run)] == run:
            return at
    return -1


def shown_output_matches(shown, out, err):
    """Whether every run of the shown lines is found, in order, in one of
    the two streams, anchored at a stream's ends where no "..." stands."""
    streams = {"stdout": [l.rstrip() for l in out.split("\n")],
               "stderr": [l.rstrip() for l in err.split("\n")]}
    for lines in streams.values():
        while lines and not lines[-1]:
            lines.pop()
    cursor = {name: 0 for name in streams}
    runs = runs_of(shown)
    for index, run in enumerate(runs):
        if not run:
            continue
        at_first, at_last = index == 0, index == len(runs) - 1
        for name, lines in streams.items():
            at = find_run(lines, run, cursor[name], at_first)
            if at >= 0 and (not at_last or at + len(run) == len(lines)):
                cursor[name] = at + len(run)
                break
        else:
            return False
    return True


def head(output, lines=30):
    return "\n".join(output.split("\n")[:lines])


def run_and_compare(command, folder, path):
    done = run_shell(command.text, folder, path)
    where = "README:%d: $ %s" % (command.line, command.text)
    if command.shown:
        check(shown_output_matches(command.shown, done.stdout, done.stderr),
              "%s: shows what it writes\n--- shown:\n%s\n--- stdout:\n%s\n--- stderr:\n%s"
              % (where, "\n".join(command.shown), head(done.stdout), head(done.stderr)))
    else:
        check(done.returncode == 0 and not done.stderr,
              "%s: exits 0 and writes nothing on standard error (status %d): %s"
              % (where, done.returncode, done.stderr[-2000:]))
    return done


# ---- The quick start -------------------------------------------------------

SETUP_RUN = "cmake --preset default && cmake --build --preset default && ./build/race Race.xml"
SETUP_TESTS = "cmake --preset default && cmake --build --preset default && ctest --preset default"


def check_setup_commands(source, quick):
    """The two set-up commands, right after the line of prerequisites, and
    the second of them the one CI runs."""
    setup = [b for b in fenced_blocks(quick) if b.language == "sh"]
    commands = [line for b in setup for line in b.lines if line.strip()]
    check(commands == [SETUP_RUN, SETUP_TESTS],
          "the quick start's set-up commands are exactly the run and the tests: %s" % commands)
    prerequisites = quick.find("Prerequisites")
    check(0 <= prerequisites < quick.find("```sh"),
          "the line of prerequisites comes before the set-up commands")
    with open(os.path.join(source, ".ci", "run")) as f:
        check(SETUP_TESTS in f.read(), "CI runs the README's test command")
    return commands


def open_in_browser(browser, page, picture):
    """Draws the page in headless Chromium with a fresh profile; the
    messages of its console and the URLs it asked for."""
    profile = tempfile.mkdtemp(prefix="race-readme-profile-")
    net_log = os.path.join(profile, "net.json")
    args = headless_browser(browser, os.path.join(profile, "user")) + [
            "--enable-logging=stderr", "--v=0", "--host-resolver-rules=MAP * ~NOTFOUND",
            "--log-net-log=" + net_log, "--screenshot=" + picture, "--window-size=1000,1600"]
    try:
        done = subprocess.run(args + ["file://" + page], capture_output=True, text=True,
                              timeout=120)
        check(done.returncode == 0 and os.path.exists(picture),
              "the browser drew %s (status %d): %s" % (page, done.returncode,
                                                      done.stderr[-2000:]))
        console = [l for l in done.stderr.splitlines() if ":CONSOLE" in l]
        requests = []
        if os.path.exists(net_log):
            with open(net_log) as f:
                for event in json.load(f).get("events", []):
                    params = event.get("params", {})
                    if "url" in params and "file://" in params.get("site_for_cookies", ""):
                        requests.append(params["url"])
        return console, requests
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def page_of(commands):
    """The file the quick start's --html writes, or None."""
    for command in commands:
        words = shlex.split(command.text)
        if "--html" in words[:-1]:
            return words[words.index("--html") + 1]
    return None


def quick_start(binary, source, pictures):
    with open(os.path.join(source, "README.md")) as f:
        text = f.read()
    quick = section_text(text, "Quick start")
    if not check(quick, "the README has a quick start"):
        return summary()
    setup = check_setup_commands(source, quick)
    browser = find_browser()
    if browser is None and not failures:
        named = os.environ.get("RACE_CHROMIUM")
        print("SKIPPED: no browser: " + ("RACE_CHROMIUM names %s, which is not there" % named
                                          if named else
                                          "neither chromium nor chromium-browser is on PATH "
                                          "(Debian: apt-get install chromium)"))
        return SKIPPED
    if browser is None:
        return summary()
    os.makedirs(pictures, exist_ok=True)
    with tempfile.TemporaryDirectory() as folder:
        checkout = clone(source, folder)
        if checkout is None:
            return summary()
        if os.environ.get("RACE_README_BUILD") == "1":
            first = setup[0] if setup else SETUP_RUN
        else:
            place_program(binary, checkout)
            first = SETUP_RUN.rsplit(" && ", 1)[1]
        done = run_shell(first, checkout, "")
        check(done.returncode == 0 and "Race Standings" in done.stdout,
              "the set-up command races the sample (status %d): %s"
              % (done.returncode, done.stderr[-2000:]))
        commands = [c for b in fenced_blocks(quick) if b.language == "console"
                    for c in console_commands(b)]
        for command in commands:
            run_and_compare(command, checkout, "")
        page = page_of(commands)
        if check(page, "the quick start makes a race page with --html"):
            page_path = os.path.join(checkout, page)
            if check(os.path.exists(page_path), "the quick start's page %s is written" % page):
                picture = os.path.join(pictures, "quick-start.png")
                console, requests = open_in_browser(browser, page_path, picture)
                check(not console, "the page opens without a console message: %s" % console)
                check(not requests, "the page fetches nothing: %s" % requests)
    return summary()


# ---- Every command ---------------------------------------------------------

def check_inline_commands(text, commands):
    """Every `race ...` of the prose is the beginning of a command that runs."""
    prose = re.sub(r"^```.*?^```", "", text, flags=re.S | re.M)
    run = [c.text for c in commands]
    for inline in re.findall(r"`(race [^`]*)`", prose):
        check(any(c == inline or c.startswith(inline + " ") for c in run),
              "README: the command `%s` stands in a console block" % inline)


def check_no_untested_commands(blocks):
    for block in blocks:
        if block.language == "sh":
            for line in block.lines:
                check(not re.match(r"\s*(\./build/)?race\b", line) or
                      block.section == "Quick start",
                      "README:%d: the race command of an sh block is in a console block: %s"
                      % (block.line, line))


def anchor(heading):
    """The link target a Markdown renderer makes of a heading."""
    return re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")


def check_links(source, document):
    """Every link of the document to a section or a file of the sources
    leads somewhere: a moved section leaves no link pointing at nothing."""
    path = os.path.join(source, document)
    with open(path) as f:
        text = re.sub(r"^```.*?^```", "", f.read(), flags=re.S | re.M)
    for target in re.findall(r"\]\(([^)\s]+)\)", text):
        if re.match(r"[a-z]+:", target):
            continue
        name, _, section = target.partition("#")
        linked = os.path.normpath(os.path.join(os.path.dirname(path), name)) if name else path
        if not check(os.path.exists(linked), "%s: the link %s leads to a file" % (document, target)):
            continue
        if section and linked.endswith(".md"):
            with open(linked) as f:
                headings = {anchor(h) for h in re.findall(r"^#+ (.*)$", f.read(), re.M)}
            check(section in headings, "%s: the link %s leads to a section" % (document, target))


def every_command(binary, source):
    with open(os.path.join(source, "README.md")) as f:
        text = f.read()
    blocks = fenced_blocks(text)
    commands = [c for b in blocks if b.language == "console" for c in console_commands(b)]
    check(commands, "the README shows commands in console blocks")
    check_inline_commands(text, commands)
    check_no_untested_commands(blocks)
    for document in ["README.md"] + sorted(
            os.path.join("docs", d) for d in os.listdir(os.path.join(source, "docs"))
            if d.endswith(".md")) + ["docs/measured/README.md"]:
        check_links(source, document)
    with tempfile.TemporaryDirectory() as folder:
        checkout = clone(source, folder)
        if checkout is None:
            return summary()
        build = place_program(binary, checkout)
        for command in commands:
            run_and_compare(command, checkout, build)
    return summary()


def main():
    modes = {("quick-start", 5): lambda a: quick_start(a[2], a[3], a[4]),
             ("commands", 4): lambda a: every_command(a[2], a[3])}
    mode = modes.get((sys.argv[1] if len(sys.argv) > 1 else "", len(sys.argv)))
    if mode is None:
        print(__doc__)
        return 2
    if shutil.which("git") is None or not is_git_checkout(sys.argv[3]):
        print("SKIPPED: %s is no git checkout to clone, or git is not installed" % sys.argv[3])
        return SKIPPED
    return mode(sys.argv)


if __name__ == "__main__":
    sys.exit(main())
