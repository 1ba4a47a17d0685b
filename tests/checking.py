"""What the project's Python tests share: the list of failed checks, and
where and how they start the browser.

A test script imports it from its own folder (tests/), checks with
check(), and ends with sys.exit(summary()).
"""

import os
import shutil

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def summary():
    if failures:
        print("%d failed:" % len(failures))
        for f in failures:
            print("  " + f)
        return 1
    print("all checks hold")
    return 0


def find_browser():
    """Chromium as RACE_CHROMIUM names it, or on the PATH; none without."""
    named = os.environ.get("RACE_CHROMIUM")
    if named:
        return named if shutil.which(named) else None
    return shutil.which("chromium") or shutil.which("chromium-browser")


def headless_browser(browser, profile):
    """The command line of a headless Chromium with a fresh profile that
    reaches for nothing beyond the machine on its own."""
    args = [browser, "--headless", "--disable-gpu", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--user-data-dir=" + profile]
    if os.geteuid() == 0:
        args.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
    return args
