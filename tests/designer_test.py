#!/usr/bin/env python3
"""The designer (race --serve) from the outside.

    tests/designer_test.py refusals RACE_BINARY SOURCE_DIR
    tests/designer_test.py fuzz RACE_BINARY SOURCE_DIR REQUESTS
    tests/designer_test.py browser RACE_BINARY SOURCE_DIR PICTURE_DIR

"refusals" starts the designer on a copy of the sample race and sends it
what it must refuse: no token or a wrong one, a foreign Host or Origin, an
oversized body, malformed JSON and requests, a path to a file, bad names for
"Save as"; then saves a changed car and races the saved file. Ctrl-C
(SIGINT) must end the server and leave no file behind.

"fuzz" sends REQUESTS random and malformed requests (a fixed seed) and
checks that the server still answers and ends cleanly; under the sanitizers
a crash or a leak fails it.

"browser" opens the page in headless Chromium driven through its DevTools
protocol (Debian's python3-websocket), changes the weight and the balance
point of a car, and checks that the finish time shown is the program's own
run of that car written out as a race file, that "Save as" saves a file that
races to it, and that the page says nothing on the console. Its picture
stays in PICTURE_DIR for a person to look at. Without a browser or the
websocket module it exits 77, which ctest reports as skipped.

Exits 0 when every check holds, 1 with the failures listed otherwise.
"""

import base64
import csv
import http.client
import io
import json
import os
import random
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request
from xml.etree import ElementTree

SKIPPED = 77
from checking import check, failures, summary, find_browser, headless_browser


class Designer:
    """The designer running on a copy of the sample race in a fresh folder."""

    def __init__(self, binary, source, options=()):
        self.folder = tempfile.mkdtemp(prefix="race-designer-")
        shutil.copy(os.path.join(source, "Race.xml"), self.folder)
        self.binary = binary
        self.process = subprocess.Popen([binary, "--serve", "--port", "0", *options, "Race.xml"],
                                        cwd=self.folder, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        self.address = None
        for line in self.process.stdout:
            if line.strip().startswith("http://"):
                self.address = line.strip()
                break
        if self.address is None:
            sys.exit("the designer printed no address: " + self.process.stderr.read())
        rest = self.address[len("http://127.0.0.1:"):]
        self.port = int(rest.split("/")[0])
        self.token = rest.split("token=")[1]
        self.origin = "http://127.0.0.1:%d" % self.port

    def request(self, method, path, body=None, host=None, origin=None, token=True,
                headers=None):
        """(status, body text) of one request on a connection of its own."""
        if token:
            path += ("&" if "?" in path else "?") + "token=" + self.token
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
        connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
        connection.putheader("Host", host or "127.0.0.1:%d" % self.port)
        if origin:
            connection.putheader("Origin", origin)
        for name, value in (headers or {}).items():
            connection.putheader(name, value)
        data = body.encode() if isinstance(body, str) else body
        if data is not None:
            connection.putheader("Content-Length", str(len(data)))
        connection.endheaders(data)
        response = connection.getresponse()
        text = response.read().decode("utf-8", "replace")
        connection.close()
        return response.status, text

    def post(self, path, value, **options):
        body = value if isinstance(value, (str, bytes)) else json.dumps(value)
        return self.request("POST", path, body, origin=options.pop("origin", self.origin),
                            **options)

    def raw(self, data, whole=False):
        """What the server answers to bytes sent as they are. A request
        that is not `whole` ends with the connection's sending side, so that
        the server does not wait for the rest; a whole one asks it to close
        the connection once it has answered."""
        with socket.create_connection(("127.0.0.1", self.port), timeout=60) as s:
            s.sendall(data)
            if whole:
                # The server may keep the connection after refusing a
                # request it could not read: the answer is read by its
                # length, by the standard library.
                method = data.split(b" ", 1)[0].decode("latin-1")
                response = http.client.HTTPResponse(s, method=method)
                try:
                    response.begin()
                    body = response.read()
                except (http.client.HTTPException, ConnectionError):
                    return b""
                return b"HTTP/1.1 %d " % response.status + body
            s.shutdown(socket.SHUT_WR)
            answer = b""
            while True:
                piece = s.recv(65536)
                if not piece:
                    return answer
                answer += piece

    def interrupt(self):
        """Sends Ctrl-C's signal; the exit status."""
        self.process.send_signal(signal.SIGINT)
        try:
            return self.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.process.kill()
            return None

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


def finish_time(binary, folder, race_file):
    """The finish time, in s, of the first car of the race file, as the
    program's CSV gives it."""
    done = subprocess.run([binary, "--report", "-", "--csv", "times.csv", race_file], cwd=folder,
                          capture_output=True, text=True)
    if not check(done.returncode == 0, "race %s: %s" % (race_file, done.stderr)):
        return None
    with open(os.path.join(folder, "times.csv"), newline="") as f:
        for row in csv.DictReader(f):
            if row["probe_trigger"] == "finish":
                return float(row["time_s"])
    return None


EDIT = {"Red Baron": {"weight": 5.6, "body.CMx": 0.7}}


def check_refusals(binary, source):
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "broken.xml"), "w") as f:
            f.write("<race>\n")
        for name, status in [("broken.xml", 2), ("missing.xml", 1)]:
            done = subprocess.run([binary, "--serve", "--port", "0", name], cwd=folder,
                                  capture_output=True, text=True, timeout=60)
            check(done.returncode == status and done.stderr.startswith("race: ") and
                  name + ":" in done.stderr.splitlines()[0],
                  "a designer of %s ends with %d and says why: %d %s" %
                  (name, status, done.returncode, done.stderr))
    # Ctrl-C as soon as the address shows, before the server may listen.
    early = Designer(binary, source)
    try:
        status = early.interrupt()
        check(status == 0, "Ctrl-C at once ends it as a run that is done: %s" % status)
    finally:
        early.close()
    d = Designer(binary, source)
    try:
        foreign = "http://evil.example"
        cases = [
            ("no token", lambda: d.request("GET", "/", token=False), 403),
            ("a wrong token", lambda: d.request("GET", "/?token=" + "0" * 32, token=False), 403),
            ("a foreign Host", lambda: d.request("GET", "/", host="evil.example:%d" % d.port), 403),
            ("a Host of another port", lambda: d.request("GET", "/", host="127.0.0.1:1"), 403),
            ("a change without Origin", lambda: d.post("/api/race", {}, origin=None), 403),
            ("a change from another site", lambda: d.post("/api/race", {}, origin=foreign), 403),
            ("an oversized body", lambda: d.post("/api/race", "x" * (2 << 20)), 413),
            ("malformed JSON", lambda: d.post("/api/race", "{\"cars\": "), 400),
            ("a body that is no object", lambda: d.post("/api/race", "[1, 2]"), 400),
            ("a car not in the race", lambda: d.post("/api/race", {"cars": {"Nobody": {}}}), 400),
            ("an attribute no car has",
             lambda: d.post("/api/race", {"cars": {"Red Baron": {"colour": 1}}}), 400),
            ("a value that is no number",
             lambda: d.post("/api/race", {"cars": {"Red Baron": {"weight": "heavy"}}}), 400),
            ("a path to a file", lambda: d.request("GET", "/Race.xml"), 404),
            ("a path out of the folder", lambda: d.request("GET", "/../Race.xml"), 404),
            ("a study without its car", lambda: d.post("/api/vary", {"vary": "weight=4:5:1"}),
             400),
            ("a save into another folder",
             lambda: d.post("/api/save", {"name": "../out.xml"}), 400),
            ("a save as a hidden file", lambda: d.post("/api/save", {"name": ".out.xml"}), 400),
            ("a save over the race file", lambda: d.post("/api/save", {"name": "Race.xml"}), 400),
            ("a save without a name", lambda: d.post("/api/save", {}), 400),
        ]
        os.symlink("Race.xml", os.path.join(d.folder, "link.xml"))
        script = os.path.join(d.folder, "tool")
        with open(script, "w") as f:
            f.write("#!/bin/sh\n")
        os.chmod(script, 0o755)
        cases += [
            ("a save over a link", lambda: d.post("/api/save", {"name": "link.xml"}), 400),
            ("a save over an executable", lambda: d.post("/api/save", {"name": "tool"}), 400),
        ]
        for what, send, wanted in cases:
            status, text = send()
            check(status == wanted, "%s: %d, not %d (%s)" % (what, status, wanted, text[:200]))
            check(text.strip() != "", "%s: a reason is given" % what)
        for garbage in [b"\x00\x01\x02\r\n\r\n", b"GET\r\n\r\n", b"POST / HTTP/1.1\r\n" +
                        b"Content-Length: -5\r\n\r\n", b"GET /" + b"a" * 20000 + b" HTTP/1.1\r\n\r\n"]:
            answer = d.raw(garbage)
            check(answer == b"" or answer.split(b" ")[1][:1] == b"4",
                  "garbage %r gets a 4xx or nothing: %r" % (garbage[:20], answer[:60]))
        check(open(os.path.join(d.folder, "link.xml")).read() ==
              open(os.path.join(source, "Race.xml")).read(), "the link's target is unchanged")

        status, text = d.post("/api/race", {"cars": EDIT})
        if check(status == 200, "the edited race: %d %s" % (status, text[:200])):
            # The ghost of a changed car races beside it, not in the file.
            shown = {t["name"]: t["finish"] for t in json.loads(text)["times"]
                     if not t["name"].endswith(" (as in the file)")}
            status, text = d.post("/api/save", {"cars": EDIT, "name": "lighter.xml"})
            if check(status == 200, "Save as: %d %s" % (status, text)):
                saved = json.loads(text)["saved"]
                check(os.path.dirname(saved) == "", "saved in the race file's folder: %s" % saved)
                done = subprocess.run([binary, "--report", "-", "--csv", "saved.csv",
                                       "lighter.xml"], cwd=d.folder, capture_output=True,
                                      text=True)
                with open(os.path.join(d.folder, "saved.csv"), newline="") as f:
                    raced = {r["car"]: float(r["time_s"]) for r in csv.DictReader(f)
                             if r["probe_trigger"] == "finish"}
                check(raced == shown, "the saved file races to the times shown: %s, %s" %
                      (raced, shown))
        status, _ = d.request("GET", "/api/cars")
        check(status == 200, "the server still answers")
        status = d.interrupt()
        check(status == 0, "Ctrl-C ends it as a run that is done: %s" % status)
        check("has stopped" in d.process.stdout.read(), "the designer says it has stopped")
        left = sorted(set(os.listdir(d.folder)) -
                      {"Race.xml", "link.xml", "tool", "lighter.xml", "saved.csv", "times.csv"})
        check(not left, "nothing else is left in the folder: %s" % left)
    finally:
        d.close()
    return summary()


def random_request(rng, d):
    """One random, mostly malformed, request as bytes, and whether it is
    whole: its Content-Length that of its body, its head not cut short."""
    methods = ["GET", "POST", "PUT", "DELETE", "OPTIONS", "HEAD", "G\x00T", ""]
    paths = ["/", "/api/cars", "/api/race", "/api/vary", "/api/sensitivity", "/api/save",
             "/%2e%2e/Race.xml", "//", "/api/race/../cars", "*"]
    tokens = [d.token] * 6 + ["", d.token[:-1], d.token.upper()]
    bodies = ["{}", "[]", "null", "{\"cars\":{\"Red Baron\":{\"weight\":%s}}}",
              "{\"cars\":{\"Red Baron\":{\"body.CMx\":%s,\"front.wheel.moment\":%s}}}",
              "{\"car\":\"Red Baron\",\"vary\":\"weight=%s:6:0.5\"}",
              "{\"name\":\"%s\"}", "\xff\xfe", "{\"cars\":{\"Red Baron\":[%s]}}"]
    numbers = ["0", "-1", "1e308", "-0", "1e-320", "5", "NaN", "\"x\"", "1" * 400]
    method = rng.choice(methods)
    path = rng.choice(paths) + "?token=" + rng.choice(tokens)
    body = rng.choice(bodies)
    while "%s" in body:
        body = body.replace("%s", rng.choice(numbers), 1)
    data = body.encode("utf-8", "replace")
    if rng.random() < 0.2:
        data = bytes(rng.randrange(256) for _ in range(rng.randrange(64)))
    lines = ["%s %s HTTP/1.1" % (method, path),
             "Host: " + rng.choice(["127.0.0.1:%d" % d.port] * 6 + ["evil:1", ""]),
             "Origin: " + rng.choice([d.origin] * 6 + ["null", "http://evil"])]
    whole = rng.random() < 0.8
    length = len(data) if whole else rng.choice([0, len(data) + 10, 99999999])
    lines += ["Content-Length: %d" % length, "Connection: close"]
    head = ("\r\n".join(lines) + "\r\n\r\n").encode("utf-8", "replace")
    if rng.random() < 0.1:
        whole = False
        head = head[:rng.randrange(len(head))]
    return head + data, whole


def check_fuzz(binary, source, count):
    d = Designer(binary, source)
    try:
        rng = random.Random(33)
        for _ in range(count):
            try:
                data, whole = random_request(rng, d)
                answer = d.raw(data, whole)
                if whole and b"\x00" not in data.split(b"\r\n")[0]:
                    check(answer.startswith(b"HTTP/1.1 "),
                          "a whole request is answered: %r" % data[:200])
            except (ConnectionError, socket.timeout) as e:
                check(False, "a request broke the connection: %s" % e)
                break
            if d.process.poll() is not None:
                break
        check(d.process.poll() is None, "the server is still running")
        status, _ = d.request("GET", "/api/cars")
        check(status == 200, "the server still answers")
        status = d.interrupt()
        errors = d.process.stderr.read()
        check(status == 0, "Ctrl-C ends it as a run that is done: %s" % status)
        check("Sanitizer" not in errors and "runtime error" not in errors,
              "the sanitizers say nothing: %s" % errors[-2000:])
        saved = sorted(set(os.listdir(d.folder)) - {"Race.xml"})
        check(all(not name.startswith(".") for name in saved),
              "no temporary file is left: %s" % saved)
    finally:
        d.close()
    return summary()


# ---- The browser, through the DevTools protocol ---------------------------

class DevTools:
    """One page of a headless Chromium, driven through its DevTools protocol."""

    def __init__(self, browser, websocket):
        self.profile = tempfile.mkdtemp(prefix="race-designer-profile-")
        args = headless_browser(browser, self.profile) + [
                "--remote-debugging-port=0", "--hide-scrollbars",
                "--force-device-scale-factor=1", "--window-size=1400,1100", "about:blank"]
        self.process = subprocess.Popen(args, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + 120
        while not os.path.exists(port_file) and time.monotonic() < deadline:
            time.sleep(0.1)
        with open(port_file) as f:
            port = int(f.readline())
        with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port, timeout=60) as r:
            pages = [t for t in json.load(r) if t["type"] == "page"]
        self.socket = websocket.create_connection(pages[0]["webSocketDebuggerUrl"], timeout=120)
        self.next_id = 0
        self.console = []
        for domain in ("Page", "Runtime", "Log"):
            self.call(domain + ".enable")

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            self.note(message)

    def note(self, event):
        method = event.get("method", "")
        if method in ("Runtime.consoleAPICalled", "Runtime.exceptionThrown", "Log.entryAdded"):
            self.console.append(event["params"])

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def wait_for(self, expression, what):
        """Waits until the expression is true; the page's own work decides
        when, and a deadline only ends a page that never gets there."""
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline:
            if self.evaluate(expression):
                return True
            time.sleep(0.05)
        return check(False, "the page came to: " + what)

    def close(self):
        try:
            self.socket.close()
        finally:
            self.process.terminate()
            self.process.wait()
            shutil.rmtree(self.profile, ignore_errors=True)


def set_value(tools, element, value):
    tools.evaluate("(() => { const e = document.getElementById(%s); e.value = %s;"
                   " e.dispatchEvent(new Event('change')); })()" %
                   (json.dumps(element), json.dumps(value)))


def check_browser(binary, source, pictures):
    browser = find_browser()
    try:
        import websocket
    except ImportError:
        # Debian's module is for Debian's interpreter.
        if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
            os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
        print("SKIPPED: no websocket module (Debian: apt-get install python3-websocket)")
        return SKIPPED
    if browser is None:
        print("SKIPPED: neither chromium nor chromium-browser is on PATH "
              "(Debian: apt-get install chromium)")
        return SKIPPED
    os.makedirs(pictures, exist_ok=True)
    d = Designer(binary, source, ["--rules", os.path.join(source, "rules", "example_rules.xml")])
    tools = DevTools(browser, websocket)
    try:
        tools.call("Page.navigate", url=d.address)
        tools.wait_for("document.body && document.body.dataset.races === '1'", "its first race")
        lane = tools.evaluate("[...document.getElementById('car').options]"
                              ".findIndex(o => o.text === 'Red Baron')")
        set_value(tools, "car", "Red Baron")
        set_value(tools, "value-weight", str(EDIT["Red Baron"]["weight"]))
        set_value(tools, "value-body.CMx", str(EDIT["Red Baron"]["body.CMx"]))
        tools.wait_for("document.body.dataset.races === '3'", "the race of both changes")
        shown = tools.evaluate("document.getElementById('finish-%d').textContent" % lane)
        seconds = tools.evaluate("Number(document.getElementById('finish-%d').dataset.seconds)"
                                 % lane)
        check(tools.evaluate("document.getElementById('race-frame').srcdoc.includes('<svg')"),
              "the race page with its charts is shown")
        check(tools.evaluate("document.getElementById('race-frame').srcdoc"
                             ".includes('Red Baron (as in the file)')"),
              "the car as the file has it races beside, as a ghost")

        # The program's own run of that car, written out as a race file.
        written = subprocess.run(
            [binary, "--car", "Red Baron",
             "--vary", "weight=%s:%s:1" % ((EDIT["Red Baron"]["weight"],) * 2),
             "--vary", "body.CMx=%s:%s:1" % ((EDIT["Red Baron"]["body.CMx"],) * 2),
             "--write-race", "variant.xml", "Race.xml"],
            cwd=d.folder, capture_output=True, text=True)
        if check(written.returncode == 0, "--write-race: " + written.stderr):
            raced = finish_time(binary, d.folder, "variant.xml")
            check(raced == seconds, "the time shown is the program's: %s, %s" % (seconds, raced))
            check(raced is not None and shown == "%.4f" % raced,
                  "the time is shown as %s: %s" % (raced, shown))

        set_value(tools, "save-name", "edited.xml")
        tools.evaluate("document.getElementById('save').click()")
        tools.wait_for("document.getElementById('save-status').textContent.startsWith('saved')",
                       "a saved file")
        if check(os.path.exists(os.path.join(d.folder, "edited.xml")), "Save as wrote it"):
            done = subprocess.run([binary, "--report", "-", "--csv", "e.csv", "edited.xml"],
                                  cwd=d.folder, capture_output=True, text=True)
            with open(os.path.join(d.folder, "e.csv"), newline="") as f:
                times = {r["car"]: float(r["time_s"]) for r in csv.DictReader(f)
                         if r["probe_trigger"] == "finish"}
            check(times.get("Red Baron") == seconds,
                  "the saved file races to the time shown: %s" % times)

        # The heavier car breaks the example rules' 5 oz, beside its weight.
        note = tools.evaluate("document.getElementById('value-weight').parentElement"
                              ".nextElementSibling.textContent")
        check("breaks the rule: weight at most 5 oz" in note,
              "the broken rule stands beside the weight: %r" % note)

        # A balance point ahead of the front axle is warned of beside it.
        set_value(tools, "value-body.CMx", "9")
        tools.wait_for("document.body.dataset.races === '4'", "the race of the balance point moved")
        note = tools.evaluate("document.getElementById('value-body.CMx').parentElement"
                              ".nextElementSibling.textContent")
        check("centre of mass" in note, "the warning stands beside body.CMx: %r" % note)
        set_value(tools, "value-body.CMx", str(EDIT["Red Baron"]["body.CMx"]))
        tools.wait_for("document.body.dataset.races === '5'", "the race of the balance point back")
        check(tools.evaluate("document.getElementById('times').textContent"
                             ".includes('Red Baron (as in the file)')"),
              "the ghost's time stands in the table")

        # A lower start: the track's numbers are edited too, and the car
        # races on the edited track to the time the program gives it there.
        set_value(tools, "value-track-ramp.height", "30.5")
        tools.wait_for("document.body.dataset.races === '6'", "the race on the edited track")
        lowered = tools.evaluate("Number(document.getElementById('finish-%d').dataset.seconds)"
                                 % lane)
        set_value(tools, "save-name", "lowered.xml")
        tools.evaluate("document.getElementById('save').click()")
        tools.wait_for("document.getElementById('save-status').textContent"
                       ".endsWith('lowered.xml')", "the file on the edited track saved")
        saved = os.path.join(d.folder, "lowered.xml")
        if check(os.path.exists(saved), "Save as wrote the edited track"):
            ramp = ElementTree.parse(saved).getroot().find("./track/ramp")
            check(float(ramp.get("height")) == 30.5, "the saved ramp is the edited one")
            done = subprocess.run([binary, "--report", "-", "--csv", "l.csv", "lowered.xml"],
                                  cwd=d.folder, capture_output=True, text=True)
            with open(os.path.join(d.folder, "l.csv"), newline="") as f:
                times = {r["car"]: float(r["time_s"]) for r in csv.DictReader(f)
                         if r["probe_trigger"] == "finish"}
            check(times.get("Red Baron") == lowered and lowered != seconds,
                  "the time on the edited track is the program's: %s, %s" % (lowered, times))

        tools.evaluate("document.getElementById('sensitivity').click()")
        tools.wait_for("!document.getElementById('study-table').hidden", "the sensitivity table")
        tools.evaluate("document.getElementById('vary').click()")
        tools.wait_for("!document.getElementById('study-frame').hidden", "the study's chart")
        picture = tools.call("Page.captureScreenshot", format="png")
        with open(os.path.join(pictures, "designer.png"), "wb") as f:
            f.write(base64.b64decode(picture["data"]))
        check(not tools.console, "no console message: %s" % tools.console)
    finally:
        tools.close()
        d.close()
    return summary()


def main(argv):
    if len(argv) >= 4 and argv[1] == "refusals":
        return check_refusals(argv[2], argv[3])
    if len(argv) >= 5 and argv[1] == "fuzz":
        return check_fuzz(argv[2], argv[3], int(argv[4]))
    if len(argv) >= 5 and argv[1] == "browser":
        return check_browser(argv[2], argv[3], argv[4])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
