#!/usr/bin/python3
"""Ormali as a screen reader finds it, end to end.

Starts, on a private desktop (support/privatedesktop.py: Xvfb, Openbox, a session bus, the
accessibility bus and the AT-SPI registry, accessibility on), Ormali, and walks the main window's
tree and listens to its events as a screen reader would, through the AT-SPI client library
(Atspi, from python3-gi):
  - before a game: every dot named by its colour alone, the map, the legend, the links;
  - what lies under a point (the AT-SPI point lookup): a dot, a name label, a button, the map;
  - a start, pressed through the start button's accessible action: the question announced (an
    announcement, or a notification shown with it before Qt 6.8), the button's new name sent
    with the name itself, and the question label made "visible" as well as "showing";
  - during the game: no dot and no object names a city that is not asked;
  - a wrong answer, clicked on a dot with the mouse (xdotool): the next question announced, the
    asked city's dot red and its name label shown, the status bar, showing outside the
    window, holding that last phrase.
Prints the three trees, abbreviated, and the events. Stops everything it started. What Orca
says of all this is tst_orca.py's.

    tst_atspi.py PROGRAM CATALOGUE   (CATALOGUE: engine/catalogue.cpp, for the dots' places)
                                     (Debian packages: xdotool, gir1.2-atspi-2.0, python3-gi,
                                      and those of support/privatedesktop.py)
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import warnings

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from privatedesktop import DesktopError, PrivateDesktop  # noqa: E402

WINDOW_AT = (100, 5)  # the main window's place on the screen
EVENTS = (
    "object:property-change:accessible-name",
    "object:text-changed",
    "object:state-changed:showing",
    "object:state-changed:visible",
    "object:state-changed:sensitive",
    "object:announcement",
)

# Atspi, imported once the private desktop's buses are known (walk()). Roles are compared as
# Atspi.Role values: their names change between releases ("push button", later "button").
Atspi = None
Role = None


def role_name(role):
    return Atspi.role_get_name(role) if role is not None else "?"


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def load_cities(catalogue):
    """{(x, y, width, height) of its dot on the screen: name} from the catalogue's rows."""
    rows = re.findall(r'\{\d+, "([^"]+)", "[^"]+", (\d+), (\d+), \d+, \d+, \d+\}',
                      open(catalogue, encoding="utf-8").read())
    return {(WINDOW_AT[0] + int(left), WINDOW_AT[1] + int(top), 9, 17): name
            for name, left, top in rows}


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
            role = source.get_role()
            name = source.get_name()
        except Exception:  # an object gone by now
            role, name = None, "?"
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
                "role": acc.get_role(),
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


def dots(rows, city_of_dot):
    """The rows of the cities' dots, told from the legend's circles by their places."""
    return [r for r in rows if r["role"] == Role.IMAGE and r["rect"] in city_of_dot]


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
        line = "  " * r["depth"] + "[%s | %s] %s" % (role_name(r["role"]), r["name"],
                                                     ",".join(r["states"]))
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
        line = "  %s [%s | %s]" % (e["type"], role_name(e["role"]), e["name"])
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
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    program, catalogue = map(os.path.abspath, sys.argv[1:3])
    city_of_dot = load_cities(catalogue)
    cities = sorted(city_of_dot.values())
    folder = tempfile.mkdtemp(prefix="ormali-atspi-")
    os.chmod(folder, 0o700)
    started = time.monotonic()
    try:
        with PrivateDesktop(folder, accessibility=True) as desktop:
            return walk(desktop, program, city_of_dot, cities, started)
    except DesktopError as e:
        fail(str(e))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def walk(desktop, program, city_of_dot, cities, started):
    # This process is the screen reader: its AT-SPI client finds the desktop's buses.
    os.environ.update({k: desktop.env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                                                    "XDG_RUNTIME_DIR", "GSETTINGS_BACKEND")})
    global Atspi, Role
    import gi
    gi.require_version("Atspi", "2.0")
    # The action calls used here are those of Debian 12's Atspi, which newer ones deprecate.
    warnings.simplefilter("ignore", DeprecationWarning)
    from gi.repository import Atspi, GLib
    Role = Atspi.Role

    screen = Screen(Atspi, GLib)
    ormali = desktop.start([program], cwd=desktop.folder, stdout=None, stderr=None,
                           env=dict(desktop.env, QT_QPA_PLATFORM="xcb"))
    app = screen.application(os.path.basename(program))
    if app is None:
        fail("Ormali did not appear on the accessibility bus")
    frame = next(app.get_child_at_index(j) for j in range(app.get_child_count())
                 if app.get_child_at_index(j).get_child_count() > 100)
    if not screen.pump(10, lambda: "active" in [
            s.value_nick for s in frame.get_state_set().get_states()]):
        fail("the main window was not activated")
    failures = []

    # Before a game: every dot says its colour; its name label says its city.
    before = screen.walk(frame)
    before_dots = dots(before, city_of_dot)
    print_tree("Before a game", before, cities)
    check(before[0]["role"] == Role.FRAME and before[0]["name"] == "Ormali",
          "the main window is a frame named Ormali", failures)
    check(len(before_dots) == 53 and all(r["name"] == "point bleu" for r in before_dots),
          "53 dots, each named by its colour alone", failures)
    by_name = {r["name"]: r for r in before}
    check("Carte de France" in by_name and by_name["Carte de France"]["role"] == Role.IMAGE,
          "the map is an image named Carte de France", failures)
    check(all(c in by_name and by_name[c]["role"] == Role.LABEL and shows(by_name[c])
              for c in cities), "53 name labels, each showing its city", failures)
    hidden = [r for r in before if r["role"] == Role.LABEL and not shows(r)]
    check(len(hidden) == 7 and all(r["name"] == "" for r in hidden),
          "the 7 hidden labels (question, counters, yellow box, hint) have no name", failures)
    start = by_name.get("Commencer")
    check(start is not None and start["role"] == Role.PUSH_BUTTON and
          "Press" in start["actions"], "the start button can be pressed", failures)
    if failures:
        fail("; ".join(failures))

    # What lies under a point is the topmost object there.
    component = frame.get_component_iface()

    def at(x, y):
        acc = component.get_accessible_at_point(x, y, Atspi.CoordType.SCREEN)
        return (acc.get_role(), acc.get_name()) if acc is not None else None

    some_dot = next(iter(city_of_dot))
    label = by_name[city_of_dot[some_dot]]["rect"]
    for point, expected in (
            ((some_dot[0] + 4, some_dot[1] + 8), (Role.IMAGE, "point bleu")),
            ((label[0] + label[2] // 2, label[1] + label[3] // 2),
             (Role.LABEL, city_of_dot[some_dot])),
            ((start["rect"][0] + 10, start["rect"][1] + 10), (Role.PUSH_BUTTON, "Commencer")),
            ((WINDOW_AT[0] + 300, WINDOW_AT[1] + 300), (Role.IMAGE, "Carte de France"))):
        check(at(*point) == expected, "the object at %s is %s (got %s)" % (
            point, expected, at(*point)), failures)

    # A start, pressed as a screen reader presses a button.
    screen.events.clear()
    start["object"].get_action_iface().do_action(start["actions"].index("Press"))

    def announced(pattern):
        """The phrases matching pattern that were announced (Qt 6.8), or shown as the name of
        a notification (Qt 6.4)."""
        return [e["data"] for e in screen.events if e["type"] == "object:announcement" and
                re.fullmatch(pattern, e["data"])] + \
               [e["name"] for e in screen.events if e["type"] == "object:state-changed:showing"
                and e["role"] == Role.NOTIFICATION and e["detail1"] == 1 and
                re.fullmatch(pattern, e["name"])]

    screen.pump(10, lambda: announced(r"Où est .+ \?"))
    screen.pump(0.5)
    start_events = list(screen.events)
    said = announced(r"Où est .+ \?")
    check(said, "the start is announced with the question", failures)
    asked = re.fullmatch(r"Où est (.+) \?", said[-1]).group(1) if said else ""
    check(any(e["type"] == "object:property-change:accessible-name" and
              e["data"] == "Recommencer" for e in start_events),
          "the start button's new name is sent with the name itself", failures)
    check(any(e["type"] == "object:state-changed:visible" and e["detail1"] == 1 and
              e["name"] == "Où est %s ?" % asked for e in start_events),
          "the question is told visible as it shows", failures)

    during = screen.walk(frame)
    print_tree("During a game", during, cities)
    during_dots = dots(during, city_of_dot)
    check(len(during_dots) == 53 and all(r["name"] == "point bleu" for r in during_dots),
          "during a game the 53 dots say their colour only", failures)
    named_cities = [r for r in during if any(c in r["name"] for c in cities) and
                    not r["name"].startswith("Où est ") and r["name"] != asked + " ?"]
    check(not named_cities, "during a game no object names a city but the question: " +
          ", ".join("[%s | %s]" % (role_name(r["role"]), r["name"]) for r in named_cities),
          failures)
    shown_question = [r for r in during if r["name"] == "Où est %s ?" % asked and shows(r) and
                      r["role"] == Role.LABEL]
    # Read through Atspi.Text: an object's own get_text() is Atspi.Accessible's with pygobject
    # 3.50 (Debian 13), the former name of get_text_iface(), which takes no range.
    check(len(shown_question) == 1 and
          Atspi.Text.get_text(shown_question[0]["object"], 0, -1) ==
          shown_question[0]["name"],
          "the question shows as a label, named by its text and reading it", failures)
    if shown_question:
        q = shown_question[0]["rect"]
        check(at(q[0] + 5, q[1] + q[3] // 2) == (Role.LABEL, "Où est %s ?" % asked),
              "the object at the question is the question", failures)

    # A wrong answer, clicked with the mouse on a dot of another city.
    wrong = next(r for r in during_dots if city_of_dot[r["rect"]] != asked)
    x, y, w, h = wrong["rect"]
    screen.events.clear()
    subprocess.run(["xdotool", "mousemove", str(x + 4), str(y + 8), "click", "1"], check=True,
                   env=desktop.env)
    screen.pump(10, lambda: [p for p in announced(r"Où est .+ \? .*")
                             if not p.startswith("Où est %s ?" % asked)])
    screen.pump(1)
    answer_events = list(screen.events)

    after = screen.walk(frame)
    print_tree("After an error (Ormali asked %s, the player clicked %s)"
               % (asked, city_of_dot[wrong["rect"]]), after, cities)
    answer = announced(r"Où est .+ \? Nombre d'erreurs : 1\. essai n°1\.")
    check(answer, "the answer announces the next question, the errors and the attempt",
          failures)
    # A screen reader's command to read the status bar says the last phrase again.
    bars = [r for r in after if r["role"] == Role.STATUS_BAR]
    window = after[0]["rect"]
    check(len(bars) == 1 and answer and bars[0]["name"] == answer[-1] and shows(bars[0]) and
          (bars[0]["rect"][0] + bars[0]["rect"][2] <= window[0] or
           bars[0]["rect"][1] + bars[0]["rect"][3] <= window[1]),
          "one status bar, showing outside the window, holds the last phrase (got %s)" %
          [(r["name"], r["states"], r["rect"]) for r in bars], failures)
    after_dots = {city_of_dot[r["rect"]]: r for r in dots(after, city_of_dot)}
    check(after_dots.get(asked, {}).get("name") == "point rouge",
          "after the error the asked city's dot is red", failures)
    check(all(r["name"] == "point bleu" for c, r in after_dots.items() if c != asked),
          "the other dots are still blue", failures)
    check(any(r["role"] == Role.LABEL and r["name"] == asked and shows(r) for r in after),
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


if __name__ == "__main__":
    sys.exit(main())
