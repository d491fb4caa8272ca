#!/usr/bin/python3
"""Ormali as a screen reader finds it, end to end.

Starts everything a screen reader's desktop has and a fresh machine does not: a private X
server (Xvfb, which picks a free display itself) with a window manager (Openbox), a private
session bus, the accessibility bus (at-spi-bus-launcher) and the AT-SPI registry on it. Then starts Ormali there with Qt's AT-SPI
bridge always on, and, as a screen reader would, walks the main window's tree and listens to
its events through the AT-SPI client library (Atspi, from python3-gi):
  - before a game: every dot named by its city and its colour, the map, the legend, the links;
  - a start, pressed through the start button's accessible action: the question's new text
    must be announced ("Où est ..." in a name change or a text change of the question);
  - during the game: no dot and no object names a city that is not asked;
  - a wrong answer, clicked on a dot with the mouse (xdotool): the next question is announced,
    and the asked city's dot and name label say its name.
Prints the three trees, abbreviated, and the events. Stops everything it started.

    tst_atspi.py PROGRAM      (Debian packages: xvfb, openbox, xdotool, dbus-daemon,
                               at-spi2-core, gir1.2-atspi-2.0, python3-gi)
"""

import ctypes
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import warnings

SCREEN = "1024x768x24"
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
REGISTRY = "/usr/libexec/at-spi2-registryd"
EVENTS = (
    "object:property-change:accessible-name",
    "object:text-changed",
    "object:state-changed:showing",
    "object:state-changed:sensitive",
)


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


# Looked up before any process is forked: the child of a process with threads (the D-Bus
# client's) must not load anything.
_prctl = ctypes.CDLL("libc.so.6", use_errno=True).prctl


def _die_with_parent():
    # The process goes when the test goes, even when the test is killed.
    _prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


class Processes:
    """The processes the test started, each in a process group of its own, stopped in reverse
    order with everything they started in turn (the accessibility bus's own daemon)."""

    def __init__(self):
        self.started = []

    def start(self, args, **kwargs):
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        kwargs.setdefault("stderr", subprocess.DEVNULL)
        p = subprocess.Popen(args, start_new_session=True, preexec_fn=_die_with_parent, **kwargs)
        self.started.append(p)
        return p

    def stop(self):
        for p in reversed(self.started):
            for sig, wait in ((signal.SIGTERM, 5), (signal.SIGKILL, 5)):
                try:
                    os.killpg(p.pid, sig)
                except ProcessLookupError:
                    pass
                try:
                    p.wait(wait)
                    break
                except subprocess.TimeoutExpired:
                    continue
        self.started.clear()


def read_line(fd, timeout):
    """The first line written on fd within timeout seconds, without its newline; '' if none."""
    got = b""
    deadline = time.monotonic() + timeout
    while b"\n" not in got:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            return ""
        chunk = os.read(fd, 256)
        if not chunk:
            break
        got += chunk
    return got.split(b"\n")[0].decode().strip()


def start_with_fd(procs, args, env=None):
    """Starts a program that writes a line on the descriptor its arguments name ("{fd}"); returns
    the line."""
    r, w = os.pipe()
    procs.start([a.replace("{fd}", str(w)) for a in args], pass_fds=(w,), env=env)
    os.close(w)
    try:
        return read_line(r, 20)
    finally:
        os.close(r)


def start_desktop(procs, runtime):
    """Xvfb, the session bus, the accessibility bus and the registry; sets this process's
    environment to them, as a screen reader's would be."""
    display = start_with_fd(procs, ["Xvfb", "-displayfd", "{fd}", "-screen", "0", SCREEN,
                                    "-nolisten", "tcp", "-noreset"])
    if not display:
        fail("Xvfb did not start (Debian package xvfb)")
    os.environ["DISPLAY"] = ":" + display
    os.environ["XDG_RUNTIME_DIR"] = runtime
    # No desktop settings daemon: the bus launcher reads its settings from memory.
    os.environ["GSETTINGS_BACKEND"] = "memory"
    for name in ("AT_SPI_BUS_ADDRESS", "DBUS_SYSTEM_BUS_ADDRESS"):
        os.environ.pop(name, None)

    # A window manager, as on a desktop: it activates the window when it appears, which is
    # when Ormali fills its questions.
    ready = os.path.join(runtime, "wm-ready")
    procs.start(["openbox", "--sm-disable", "--startup", "touch " + ready])
    deadline = time.monotonic() + 20
    while not os.path.exists(ready):
        if time.monotonic() > deadline:
            fail("openbox did not start (Debian package openbox)")
        time.sleep(0.05)

    session = start_with_fd(procs, ["dbus-daemon", "--session", "--nofork",
                                    "--print-address={fd}"])
    if not session:
        fail("dbus-daemon did not start (Debian package dbus-daemon)")
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = session

    if not os.access(LAUNCHER, os.X_OK) or not os.access(REGISTRY, os.X_OK):
        fail("no AT-SPI bus launcher or registry (Debian package at-spi2-core)")
    procs.start([LAUNCHER, "--launch-immediately", "--a11y=1"])

    from gi.repository import Gio, GLib

    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    address = ""
    deadline = time.monotonic() + 20
    while not address and time.monotonic() < deadline:
        try:
            reply = bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                  None, GLib.VariantType("(s)"), Gio.DBusCallFlags.NO_AUTO_START,
                                  1000, None)
            address = reply.unpack()[0]
        except GLib.Error:
            time.sleep(0.1)
    if not address:
        fail("the accessibility bus did not start")

    # The registry, on the accessibility bus; it would otherwise be started by that bus on the
    # first call, out of the test's hands.
    env = dict(os.environ, AT_SPI_BUS_ADDRESS=address)
    procs.start([REGISTRY], env=env)
    a11y = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
        Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        owner = a11y.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "NameHasOwner",
                               GLib.Variant("(s)", ("org.a11y.atspi.Registry",)),
                               GLib.VariantType("(b)"), Gio.DBusCallFlags.NONE, 1000, None)
        if owner.unpack()[0]:
            return address
        time.sleep(0.1)
    fail("the AT-SPI registry did not start")


class Screen:
    """What a screen reader knows of Ormali: its tree, and the events it was sent."""

    def __init__(self, Atspi, GLib):
        self.Atspi = Atspi
        self.context = GLib.MainContext.default()
        self.events = []
        self.listener = Atspi.EventListener.new(self._heard)
        for kind in EVENTS:
            self.listener.register(kind)

    def _heard(self, event):
        source = event.source
        try:
            role = source.get_role_name()
            name = source.get_name()
        except Exception:  # an object gone by now
            role, name = "?", "?"
        data = event.any_data
        self.events.append({
            "type": event.type,
            "role": role,
            "name": name,
            "data": data if isinstance(data, str) else "",
            "detail1": event.detail1,
        })

    def pump(self, seconds, until=None):
        """Delivers events for up to seconds, or until until() holds; whether it holds."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            while self.context.pending():
                self.context.iteration(False)
            if until and until():
                return True
            time.sleep(0.02)
        return bool(until and until())

    def application(self, name, seconds=30):
        """The application of that name, once its main window has its controls."""
        desktop = self.Atspi.get_desktop(0)
        found = []

        def ready():
            for i in range(desktop.get_child_count()):
                app = desktop.get_child_at_index(i)
                if app is None or app.get_name() != name or app.get_child_count() == 0:
                    continue
                app.set_cache_mask(self.Atspi.Cache.NONE)
                for j in range(app.get_child_count()):
                    frame = app.get_child_at_index(j)
                    if frame is not None and frame.get_child_count() > 100:
                        found.append(app)
                        return True
            return False

        return found[0] if self.pump(seconds, ready) else None

    def walk(self, root):
        """Every object under root, depth first, as dictionaries."""
        Atspi = self.Atspi
        rows = []

        def visit(acc, depth):
            states = acc.get_state_set().get_states()
            action = acc.get_action_iface()
            actions = [action.get_action_name(i) for i in range(action.get_n_actions())] \
                if action else []
            rect = acc.get_extents(Atspi.CoordType.SCREEN)
            rows.append({
                "depth": depth,
                "role": acc.get_role_name(),
                "name": acc.get_name(),
                "states": sorted(s.value_nick for s in states),
                "actions": actions,
                "rect": (rect.x, rect.y, rect.width, rect.height),
                "object": acc,
            })
            for i in range(acc.get_child_count()):
                child = acc.get_child_at_index(i)
                if child is not None:
                    visit(child, depth + 1)

        visit(root, 0)
        return rows


def shows(row):
    return "showing" in row["states"]


def dots(rows):
    return [r for r in rows if r["role"] == "image" and r["name"].endswith(
        ("point bleu", "point vert", "point rouge")) and r["rect"][2:] == (9, 17)]


def print_tree(title, rows, cities):
    """The tree as a screen reader sees it, one line a kind of object: the rows whose name is
    the same once the city in it is written <ville>, and whose role and states are the same, are
    counted on one line with the first one's name."""
    print("\n" + title + " (%d objects)" % len(rows))
    pattern = re.compile("|".join(re.escape(c) for c in sorted(cities, key=len, reverse=True))
                         or "$^")
    groups = {}
    order = []
    for r in rows:
        key = (r["depth"], r["role"], pattern.sub("<ville>", r["name"]), tuple(r["states"]),
               tuple(r["actions"]))
        if key not in groups:
            groups[key] = []
            order.append(key)
        groups[key].append(r)
    for key in order:
        g = groups[key]
        r = g[0]
        line = "  " * r["depth"] + "[%s | %s] %s" % (r["role"], r["name"], ",".join(r["states"]))
        if r["actions"]:
            line += " actions=" + ",".join(r["actions"])
        if len(g) > 1:
            line += "   x %d (%s)" % (len(g), key[2])
        print(line)


def print_events(title, events, cities):
    """The events in the order they came, those that differ only by their city counted on the
    line of the first; the text of a text change in quotes. A change of name shows the source's
    name as it is read when the event comes: Qt 6.4 sends with it a reference to the object, not
    the new name."""
    counts = {}
    for e in events:
        counts[e["type"]] = counts.get(e["type"], 0) + 1
    print("\n%s: %d (%s)" % (title, len(events),
                             ", ".join("%s %d" % kv for kv in sorted(counts.items()))))
    pattern = re.compile("|".join(re.escape(c) for c in sorted(cities, key=len, reverse=True))
                         or "$^")
    lines = {}
    for e in events:
        line = "  %s [%s | %s]" % (e["type"], e["role"], e["name"])
        if e["type"].startswith("object:text-changed"):
            line += " %r" % e["data"]
        elif e["type"].startswith("object:state-changed"):
            line += " %d" % e["detail1"]
        key = pattern.sub("<ville>", line)
        if key in lines:
            lines[key][1] += 1
        else:
            lines[key] = [line, 1]
    for line, count in lines.values():
        print(line + ("   x %d" % count if count > 1 else ""))


def check(condition, message, failures):
    if not condition:
        failures.append(message)
        print("  not so: " + message)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    for tool in ("Xvfb", "openbox", "dbus-daemon", "xdotool"):
        if not shutil.which(tool):
            fail(tool + " is missing (see scripts/test-packages.txt)")

    procs = Processes()
    runtime = tempfile.mkdtemp(prefix="ormali-atspi-")
    os.chmod(runtime, 0o700)
    started = time.monotonic()
    try:
        start_desktop(procs, runtime)
        import gi
        gi.require_version("Atspi", "2.0")
        # The action calls used here are those of Debian 12's Atspi, which newer ones deprecate.
        warnings.simplefilter("ignore", DeprecationWarning)
        from gi.repository import Atspi, GLib

        screen = Screen(Atspi, GLib)
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        env.pop("QT_SCALE_FACTOR", None)
        ormali = procs.start([program], cwd=runtime, env=env, stdout=None, stderr=None)
        app = screen.application(os.path.basename(program))
        if app is None:
            fail("Ormali did not appear on the accessibility bus")
        frame = next(app.get_child_at_index(j) for j in range(app.get_child_count())
                     if app.get_child_at_index(j).get_child_count() > 100)
        if not screen.pump(10, lambda: "active" in [
                s.value_nick for s in frame.get_state_set().get_states()]):
            fail("the main window was not activated")
        failures = []

        # Before a game: every dot says its city.
        before = screen.walk(frame)
        before_dots = dots(before)
        cities = [r["name"].rsplit(", ", 1)[0] for r in before_dots]
        print_tree("Before a game", before, cities)
        check(before[0]["role"] == "frame" and before[0]["name"] == "Ormali",
              "the main window is a frame named Ormali", failures)
        check(len(before_dots) == 53 and all(", point bleu" in r["name"] for r in before_dots),
              "53 blue dots, each named by its city", failures)
        by_name = {r["name"]: r for r in before}
        check("Carte de France" in by_name and by_name["Carte de France"]["role"] == "image",
              "the map is an image named Carte de France", failures)
        hidden = [r for r in before if r["role"] == "label" and not shows(r)]
        check(len(hidden) == 7 and all(r["name"] == "" for r in hidden),
              "the 7 hidden labels (question, counters, yellow box, hint) have no name", failures)
        start = by_name.get("Commencer")
        check(start is not None and start["role"] == "push button" and "Press" in start["actions"],
              "the start button can be pressed", failures)
        if failures:
            fail("; ".join(failures))
        city_of_dot = {r["rect"]: r["name"].rsplit(", ", 1)[0] for r in before_dots}

        # A start, pressed as a screen reader presses a button.
        screen.events.clear()
        start["object"].get_action_iface().do_action(start["actions"].index("Press"))

        # What the question says when it changes: the text that a text change carries. (Qt 6.4
        # sends with a change of name a reference to the object, not its new name; a client
        # reads the name when the event comes, by which time it may have changed again.)
        def question_said(text_pattern):
            return [e for e in screen.events if e["type"] == "object:text-changed:insert" and
                    re.fullmatch(text_pattern, e["data"])]

        screen.pump(10, lambda: question_said(r"Où est .+ \?"))
        start_events = list(screen.events)
        said = question_said(r"Où est .+ \?")
        check(said, "the start announces the question", failures)
        asked = re.fullmatch(r"Où est (.+) \?", said[-1]["data"]).group(1) if said else ""

        during = screen.walk(frame)
        print_tree("During a game", during, cities)
        during_dots = dots(during)
        check(len(during_dots) == 53 and all(r["name"] == "point bleu" for r in during_dots),
              "during a game the 53 dots say their colour only", failures)
        named_cities = [r for r in during if any(c in r["name"] for c in cities) and
                        not r["name"].startswith("Où est ") and r["name"] != asked + " ?"]
        check(not named_cities, "during a game no object names a city but the question: " +
              ", ".join("[%s | %s]" % (r["role"], r["name"]) for r in named_cities), failures)
        shown_question = [r for r in during if r["name"] == "Où est %s ?" % asked and shows(r)]
        check(len(shown_question) == 1 and shown_question[0]["role"] == "label" and
              shown_question[0]["object"].get_text_iface().get_text(0, -1) == shown_question[0]["name"],
              "the question shows as a label, named by its text and reading it", failures)

        # A wrong answer, clicked with the mouse on a dot of another city.
        wrong = next(r for r in during_dots if city_of_dot[r["rect"]] != asked)
        x, y, w, h = wrong["rect"]
        screen.events.clear()
        subprocess.run(["xdotool", "mousemove", str(x + 4), str(y + 8), "click", "1"], check=True)
        screen.pump(10, lambda: [e for e in question_said(r"Où est .+ \?")
                                 if e["data"] != "Où est %s ?" % asked])
        screen.pump(1)
        answer_events = list(screen.events)

        after = screen.walk(frame)
        print_tree("After an error (Ormali asked %s, the player clicked %s)"
                   % (asked, city_of_dot[wrong["rect"]]), after, cities)
        check(any(e["type"] == "object:text-changed:insert" and e["data"] == "Où est %s ?" % c
                  for e in answer_events for c in cities if c != asked),
              "the answer announces the next question", failures)
        after_dots = {city_of_dot[r["rect"]]: r for r in dots(after)}
        check(after_dots.get(asked, {}).get("name") == asked + ", point rouge",
              "after the error the asked city's dot says its name and red", failures)
        check(all(r["name"] == "point bleu" for c, r in after_dots.items() if c != asked),
              "the other dots still say their colour only", failures)
        check(any(e["type"] == "object:property-change:accessible-name" and
                  e["name"] == asked + ", point rouge" for e in answer_events),
              "the asked city's dot announces its new name", failures)
        check(any(r["role"] == "label" and r["name"] == asked and shows(r) for r in after),
              "the asked city's name label shows", failures)

        print_events("Events of the start", start_events, cities)
        print_events("Events of the answer", answer_events, cities)

        # "Fermer", pressed as a screen reader presses it, ends the program.
        close = next(r for r in after if r["name"] == "Fermer")
        close["object"].get_action_iface().do_action(close["actions"].index("Press"))
        try:
            code = ormali.wait(20)
        except subprocess.TimeoutExpired:
            code = None
        check(code == 0, "Fermer ends the program with 0 (got %s)" % code, failures)
        print("\n%.1f s" % (time.monotonic() - started))
        if failures:
            fail("; ".join(failures))
        print("PASS")
        return 0
    finally:
        procs.stop()
        shutil.rmtree(runtime, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
