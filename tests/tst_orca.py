#!/usr/bin/python3
"""What Debian's screen reader, Orca, says while a game of Ormali is played, end to end.

The oracle is Orca itself: its debug log holds every phrase it hands to speech, one
"SPEECH OUTPUT: '...'" line each (orca/speech.py). The test starts, on a private desktop
(support/privatedesktop.py: Xvfb, Openbox, a session bus, the accessibility bus and registry,
accessibility off as on a desktop without a screen reader):
  - speech-dispatcher with a private configuration whose only output module is "dummy", which
    accepts speech and makes no sound (its audio goes to libao's null driver);
  - Ormali;
  - then Orca, with a private HOME and settings (braille, sounds and key echo off, mouse review
    on), so that Ormali has to notice a screen reader that comes after it.
Orca is not started through /usr/bin/orca: that launcher looks for every process of the user
named "orca" and kills it or refuses to start. The test runs Orca's module in Debian's python3
as the launcher does, minus that, so that no other Orca on the machine is seen or touched, and
no Orca launcher sees this one.

It then walks one scripted game with real X input (xdotool) and compares what Orca spoke after
each action with the table in play(): the start (the question, the start button's new caption),
"Voir", a restart, a wrong answer, a right answer, Orca's command to read the status bar (the
last phrase again), a pass, the end, the About window opening (its credits) and closing; then
moves that change the whole map (a restart after the end, the end on the focused "Je passe", a
restart after 53 reveals); the pointer on a dot (Orca's mouse review of what lies under it); and
twice Orca's flat review of the whole window (every line it reads), before a game and during
one. Orca 43 (Debian 12) and Orca 48 (Debian 13) say some of it otherwise (Speech): each is held
to what it says. Throughout, no phrase may name a city whose name is hidden on the map, except
the question that asks for it. Prints the transcript: action -> what Orca spoke.
ORMALI_ORCA_FIRST=1 starts Orca before Ormali; ORMALI_KEEP_ORCA_LOG=FILE keeps Orca's log.

    tst_orca.py PROGRAM CATALOGUE      (CATALOGUE: engine/catalogue.cpp, for the dots' places)

Debian packages: orca speech-dispatcher xdotool, and those of support/privatedesktop.py.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from privatedesktop import DesktopError, PrivateDesktop, wait_until  # noqa: E402

PYTHON = "/usr/bin/python3"  # Debian's, which has Orca's modules
WINDOW_AT = (100, 5)  # the main window's place on the screen

# /usr/bin/orca's start, without its search for other Orcas; the log written line by line.
# Orca 48 (Debian 13) gets its settings manager from settings_manager.get_manager(), its modules
# imported in the launcher's order (another order meets an import loop), and names its calls in
# snake case; Orca 43 (Debian 12) from orca.getSettingsManager(), in camel case.
ORCA = r'''
import sys
log, prefs = sys.argv[1:3]
from orca import debug, orca_platform
debug.debugLevel = debug.LEVEL_INFO
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(log, "w", buffering=1, encoding="utf-8")
settings = {"enableBraille": False, "enableSound": False, "enableKeyEcho": False,
            "enableMouseReview": True}
if int(orca_platform.version.split(".")[0]) >= 48:
    from orca import debugging_tools_manager, messages, settings as _, script_manager
    from orca import settings_manager
    manager = settings_manager.get_manager()
    manager.activate(prefs, settings)
    sys.path.insert(0, manager.get_prefs_dir())
    from orca import orca
else:
    from orca import orca
    manager = orca.getSettingsManager()
    manager.activate(prefs, settings)
    sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())
'''
# What Orca logs as it enters its main loop, its listeners registered: Orca 43, then 48.
ORCA_READY = r"ORCA: Starting (registry|Atspi main event loop)"

SPEECHD_CONF = '''LogDir "{logs}"
AddModule "dummy" "sd_dummy" ""
DefaultModule dummy
AudioOutputMethod "libao"
'''

# The text lies between the first quote and the last one before the voice, which follows as a
# dictionary, a list of them, or None (flat review); the text itself may hold quotes.
SPEECH = re.compile(r" - SPEECH OUTPUT: '(.*)'(?: voice=\w+)?\s?(\[?\{.*\}\]?|None)?$")


class Speech:
    """How this Orca words what it says of an object, where Orca 43 and Orca 48 differ.

    Orca 43 names a role in French itself, and ends what it says of an object with a full stop.
    Orca 48 takes the role's name from AT-SPI's library, in English on this desktop; it ends with
    a stop what it says of a button only. It says a window's description (the About window's
    credits) in the phrase that names the window. Its "say all", which the first press of the
    keypad's "+" starts before the second press makes it a flat review, walks the window's texts
    and may leave Orca's focus on the last one it read, as its timing goes: the start button's
    new caption, a change of the focused button, is then not spoken (Orca 43's "say all" reads
    the focused button alone)."""

    ROLES = {43: {"frame": "cadre.", "button": "bouton.", "image": "image.",
                  "status bar": "barre d’état."},
             48: {"frame": "frame", "button": "button.", "image": "image",
                  "status bar": "status bar"}}

    def __init__(self, major):
        self.major = major
        self.roles = self.ROLES[43 if major < 48 else 48]
        self.caption_after_review = major < 48

    def object(self, name, role):
        """An object, as a regular expression: its name (one itself), then its role."""
        return name + " " + re.escape(self.roles[role])

    def window(self, name, description=None):
        """A window that comes to the front, as its phrases: its name and role, then what it
        describes itself as, if anything."""
        if self.major < 48:
            return [self.object(name, "frame")] + ([description] if description else [])
        return [" ".join([self.object(name, "frame")] + ([description] if description else []))]


def orca_major():
    """The version of Debian's Orca, from its constants (orca_platform imports nothing)."""
    out = subprocess.run([PYTHON, "-c", "from orca import orca_platform; "
                          "print(orca_platform.version)"], capture_output=True, text=True,
                         check=True).stdout
    return int(out.strip().split(".")[0])

class Failure(Exception):
    pass


class Orca:
    """Orca's debug log, read as it grows."""

    def __init__(self, path):
        self.path = path
        self.offset = 0
        self.partial = ""
        self.lines = []

    def _read(self):
        try:
            with open(self.path, encoding="utf-8", errors="replace") as f:
                f.seek(self.offset)
                data = f.read()
                self.offset = f.tell()
        except FileNotFoundError:
            return
        parts = (self.partial + data).split("\n")
        self.partial = parts.pop()
        self.lines.extend(parts)

    def mark(self):
        self._read()
        return len(self.lines)

    def spoken(self, mark):
        self._read()
        return [m.group(1) for m in map(SPEECH.search, self.lines[mark:]) if m]

    def logged(self, pattern):
        self._read()
        return any(re.search(pattern, line) for line in self.lines)

    def settle(self, mark, quiet=1.0, seconds=15, until=None):
        """What Orca spoke since mark, once it has said nothing new for quiet seconds and
        logged nothing at all for a third of that; with until, not before it spoke a phrase
        that matches it (or seconds have passed)."""
        if until:
            try:
                wait_until("", lambda: any(re.fullmatch(until, s) for s in self.spoken(mark)),
                           seconds)
            except DesktopError:
                pass
        deadline = time.monotonic() + seconds
        said, lines, said_at, logged_at = -1, -1, 0, 0
        while time.monotonic() < deadline:
            now = time.monotonic()
            count = len(self.spoken(mark))
            if count != said:
                said, said_at = count, now
            if len(self.lines) != lines:
                lines, logged_at = len(self.lines), now
            if now - said_at >= quiet and now - logged_at >= quiet / 3:
                break
            time.sleep(0.05)
        return self.spoken(mark)


def load_cities(catalogue):
    """{name: centre of its dot on the screen} from the catalogue's rows."""
    rows = re.findall(r'\{\d+, "([^"]+)", "[^"]+", (\d+), (\d+), \d+, \d+, \d+\}',
                      open(catalogue, encoding="utf-8").read())
    if len(rows) != 53:
        raise Failure("the catalogue has %d cities, not 53" % len(rows))
    return {name: (WINDOW_AT[0] + int(left) + 4, WINDOW_AT[1] + int(top) + 8)
            for name, left, top in rows}


class Screen:
    """What the test itself reads of Ormali through AT-SPI, only to know where to click and which
    city is asked; what is said is Orca's."""

    def __init__(self, env):
        os.environ.update({k: env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                                                "XDG_RUNTIME_DIR")})
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi
        self.Atspi = Atspi

    def objects(self, program):
        desktop = self.Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == program:
                app.set_cache_mask(self.Atspi.Cache.NONE)
                found = []

                def visit(acc):
                    found.append(acc)
                    for j in range(acc.get_child_count()):
                        child = acc.get_child_at_index(j)
                        if child is not None:
                            visit(child)
                visit(app)
                return found
        return []

    def named(self, program, pattern):
        return [a for a in self.objects(program) if re.fullmatch(pattern, a.get_name() or "")]

    def centre(self, acc):
        r = acc.get_extents(self.Atspi.CoordType.SCREEN)
        return r.x + r.width // 2, r.y + r.height // 2


class Walk:
    """One scripted game: each step an action, what Orca spoke after it, and the check."""

    def __init__(self, desktop, orca, screen, program, cities):
        self.desktop = desktop
        self.orca = orca
        self.screen = screen
        self.program = program
        self.cities = cities
        self.hidden = set()  # the cities whose name is hidden on the map
        self.transcript = []
        self.failures = []

    def click(self):
        """A click of the left button where the pointer is."""
        self.xdotool("click", "1")

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.desktop.env, check=True,
                       capture_output=True)

    def asked(self):
        """The city the question names, as the question label shows it."""
        def question():
            hits = self.screen.named(self.program, r"Où est .+ \?")
            return hits[0].get_name()[len("Où est "):-2] if hits else None
        return wait_until("no question shows", question, 10)

    def step(self, action, expected, keys=(), run=None, quiet=1.0, until=None, may_open=None,
             delay=120):
        """Does the action, waits until Orca is quiet, and checks what it spoke against
        expected: the phrases, each a regular expression that must match one whole phrase, in
        this order and with nothing else between them; or a function of the phrases that returns
        what is wrong with them, if anything. may_open: a phrase that Orca may or may not say
        first, as its timing goes. delay: the milliseconds between the keys."""
        mark = self.orca.mark()
        if keys:
            self.xdotool("key", "--delay", str(delay), *keys)
        if run:
            run()
        # On a slow machine Orca may be slow to speak: what is expected last is waited for.
        if until is None and not callable(expected) and expected:
            until = expected[-1]
        said = self.orca.settle(mark, quiet, until=until)
        self.transcript.append((action, said))
        print("%-52s -> %s" % (action, " | ".join(said) if said else "(silence)"), flush=True)
        wrong = []
        checked = said
        if may_open and said and re.fullmatch(may_open, said[0]):
            checked = said[1:]
        if callable(expected):
            wrong += expected(checked)
        elif len(checked) != len(expected) or not all(
                re.fullmatch(e, s) for e, s in zip(expected, checked)):
            wrong.append("expected: " + " | ".join(expected))
        wrong += self.giveaways(said)
        for w in wrong:
            print("    FAULT: " + w, flush=True)
            self.failures.append("%s: %s" % (action, w))
        return said

    def giveaways(self, said):
        """The phrases that name a city whose name is hidden on the map, other than the question
        that asks for it ("Où est Lyon ?", or "Lyon ?" in the yellow box)."""
        wrong = []
        for phrase in said:
            for city in self.hidden:
                rest = phrase.replace("Où est %s ?" % city, "").replace("%s ?" % city, "")
                if re.search(r"(?<!\w)%s(?!\w)" % re.escape(city), rest):
                    wrong.append("names %s, whose name is hidden: %r" % (city, phrase))
        return wrong


def flat_review(walk, when, shown_names):
    """Checks Orca's flat review of the whole window: no city twice on a line, no legend said
    twice, the yellow point saying what it stands for, a line for each of when (regular
    expressions), and the names that show on the map (shown_names) all read."""
    def check(lines):
        wrong = []
        if len(lines) < 10:
            return ["flat review read only %d lines" % len(lines)]
        for line in lines:
            for city in walk.cities:
                if len(re.findall(r"(?<!\w)%s(?!\w)" % re.escape(city), line)) > 1:
                    wrong.append("%s twice on a line: %r" % (city, line))
            for legend in ("bonne réponse", "réponse donnée par l'ordinateur"):
                if line.count(legend) > 1:
                    wrong.append("the legend said twice: %r" % line)
        for needed in [r"point jaune : ville demandée"] + when:
            if not any(re.search(needed, line) for line in lines):
                wrong.append("no line reads %r" % needed)
        text = "\n".join(lines)
        for city in shown_names:
            if not re.search(r"(?<!\w)%s(?!\w)" % re.escape(city), text):
                wrong.append("%s shows on the map but is not read" % city)
        return wrong
    return check


# Flat review reads from the top of the window, where the map begins.
FIRST_LINE = r"Carte de France"


def play(walk):
    """The scripted game."""
    cities = walk.cities
    speech = walk.speech
    # A double press of the keypad's "+" reads the whole window (Orca's flat review; a single
    # press starts "say all"), and its "-" leaves flat review: the next review sees the window
    # afresh. The two presses come close: Orca 48 counts a second press only on the object that
    # had its focus at the first, and its "say all" moves that focus on.
    review = dict(keys=["KP_Add", "KP_Add", "KP_Subtract"], delay=30)

    walk.step("Orca starts (Ormali running, Commencer focused)", lambda said: [],
              run=walk.start_orca, quiet=1.5)
    walk.step("flat review, before a game", flat_review(walk, [], cities), until=FIRST_LINE,
              **review)
    # A context menu, from its key and from a right click on the map: its item said as the menu
    # opens (both Orcas say a menu item's name alone); closed, the window and the button that has
    # the focus again.
    walk.step("Menu key: the context menu opens", [r"Aide\."], keys=["Menu"])
    back = speech.window("Ormali") + [speech.object("Commencer", "button")]
    walk.step("Escape: the menu closes", back, keys=["Escape"])
    map_point = walk.screen.centre(walk.screen.named(walk.program, r"Carte de France")[0])
    # The pointer comes first, in a step of its own: Orca's mouse review may say what lies under
    # it as late as after the click.
    walk.step("pointer on the map", lambda said: [],
              run=lambda: walk.xdotool("mousemove", *map(str, map_point)), quiet=1.5)
    walk.step("right click on the map: the context menu opens",
              lambda said: [] if said[-1:] == ["Aide."] and not [
                  s for s in said if re.fullmatch(speech.object("Ormali", "frame"), s)] else [
                  "expected: the item Aide, last, and not the window"],
              run=lambda: walk.xdotool("click", "3"), until=r"Aide.*")
    walk.step("Escape: the menu closes again", back, keys=["Escape"])

    walk.hidden = set(cities)
    if speech.caption_after_review:
        walk.step("Alt+C on Commencer: start", [r"Recommencer", r"Où est .+ \?"],
                  keys=["alt+c"])
    else:
        walk.step("Alt+C on Commencer: start", [r"Où est .+ \?"], keys=["alt+c"],
                  may_open=speech.object("Recommencer", "button"))
    walk.hidden.discard(walk.asked())  # "Voir" shows it
    walk.step("Alt+V: Voir", [r".+ \? Nombre d'erreurs : 1\."], keys=["alt+v"])
    walk.hidden = set(cities)
    walk.step("Alt+C: restart", [r"Où est .+ \? Nombre d'erreurs : 0\."], keys=["alt+c"])
    asked = walk.asked()
    wrong = next(c for c in cities if c != asked)
    # Orca's mouse review says what lies under the pointer; the pointer comes to a dot before
    # the click, so that what Orca says of the dot comes before the answer and apart from it.
    # The pointer starts in the window, and Orca may first say the window it entered.
    dot = speech.object("point bleu", "image")
    walk.step("pointer on %s's dot" % wrong,
              lambda said: [] if said and re.fullmatch(dot, said[-1]) and all(
                  s == "Ormali" for s in said[:-1]) else ["expected: (Ormali |) " + dot],
              run=lambda: walk.xdotool("mousemove", *map(str, cities[wrong])), until=dot)
    walk.hidden.discard(asked)  # a wrong answer shows the asked city's name
    walk.step("click: wrong, %s asked" % asked,
              [r"Où est .+ \? Nombre d'erreurs : 1\. essai n°1\."], run=walk.click)
    error = asked
    asked = walk.asked()
    # The city asked next may be the one just clicked (1 in 52): the pointer is there already,
    # and mouse review says nothing of a pointer that does not move.
    walk.step("pointer on %s's dot, the city asked" % asked, [] if asked == wrong else [dot],
              run=lambda: walk.xdotool("mousemove", *map(str, cities[asked])))
    right = walk.step("click: right", [r"Où est .+ \? Nombre de bonnes réponses : 1\."],
                      run=walk.click)
    # Orca's command to read the status bar (Orca's key, Insert, with the keypad's Enter pressed
    # twice) says the last phrase again, for a player who missed it; the first press reads the
    # window's title. The game goes on as it was.
    walk.step("Insert+KP_Enter twice: read the status bar",
              [r"Ormali", speech.object(re.escape(right[-1] if right else "?"), "status bar")],
              keys=["Insert+KP_Enter", "Insert+KP_Enter"])
    walk.step("flat review, during the game",
              flat_review(walk, [r"Où est %s \?" % walk.asked(), r"Nombre d'erreurs :\s+1",
                                 r"Nombre de bonnes réponses :\s+1", r"essai n°1"], [error]),
              until=FIRST_LINE, **review)
    walk.step("Alt+P: pass", [r"Où est .+ \?"], keys=["alt+p"])
    # Asked now: the fourth city; 49 passes more ask the last one, and one more ends the game.
    walk.step("Alt+P 49 times", lambda said: [] if said and re.fullmatch(
        r"Où est .+ \?", said[-1]) else ["the last pass did not say the question"],
        keys=["alt+p"] * 49, quiet=1.5)
    walk.step("Alt+P: the end", [r"Le jeu est terminé\."], keys=["alt+p"])
    walk.hidden = set()  # a game over gives nothing away
    about = walk.screen.named(walk.program, r"à propos\.\.\.")
    if not about:
        raise Failure("no button à propos...")
    walk.step("pointer on à propos...", [speech.object(r"à propos\.\.\.", "button")],
              run=lambda: walk.xdotool("mousemove", *map(str, walk.screen.centre(about[0]))))
    # The click gives the button the focus, which Orca says too when it hears of it before the
    # About window comes up (seen on a loaded machine).
    walk.step("click: the About window opens",
              speech.window(r"À propos d'Ormali",
                            r"Auteur : Les développeurs d'Ormali\. "
                            r"Fond de carte : GSHHG \(P\. Wessel, W\. Smith\)\.") +
              [speech.object("Retour", "button")], run=walk.click, quiet=1.5,
              may_open=speech.object(r"à propos\.\.\.", "button"))
    walk.step("Enter on Retour: back to the game",
              speech.window("Ormali") + [speech.object(r"à propos\.\.\.", "button"),
               r"Le jeu est terminé\. Nombre d'erreurs : 1\. Nombre de bonnes réponses : 1\. "
               r"essai n°1\."], keys=["Return"], quiet=1.5)

    # Moves that change many controls at once: what a screen reader hears of them must leave
    # Orca room for the phrase (Orca 43 drops what comes while over 100 events wait, and on a
    # change of focus while over 50 wait, keeps only the focus).
    walk.hidden = set(cities)
    walk.step("Alt+C: restart after the end", lambda said: [] if said and [
        s for s in said if re.fullmatch(r"Où est .+ \?( Nombre .*)?", s)] == said[-1:] else [
        "expected the new question once, last"], keys=["alt+c"], until=r"Où est .+")
    passe = walk.screen.named(walk.program, r"Je passe")
    if not passe:
        raise Failure("no button Je passe")
    walk.step("click on Je passe: pass, the focus on it", lambda said: [] if said and re.fullmatch(
        r"Où est .+ \?.*", said[-1]) else ["the question was not said last"],
        run=lambda: (walk.xdotool("mousemove", *map(str, walk.screen.centre(passe[0]))),
                     walk.click()), until=r"Où est .+")
    walk.step("Space 51 times on Je passe", lambda said: [] if said and re.fullmatch(
        r"Où est .+ \?", said[-1]) else ["the last pass did not say the question"],
        keys=["space"] * 51, quiet=1.5)
    # Disabled, "Je passe" gives the focus to the window, which Orca says too.
    walk.step("Space on Je passe: the end", lambda said: [] if said.count(
        "Le jeu est terminé.") == 1 else ["expected: Le jeu est terminé., once"], keys=["space"],
        until=r"Le jeu est terminé\.")
    walk.step("Alt+C: start again", lambda said: [] if said and re.fullmatch(
        r"Où est .+ \?", said[-1]) else ["the question was not said last"], keys=["alt+c"])
    walk.hidden = set()  # the reveals show every name
    walk.step("Alt+V 53 times: the end, every dot red and every name shown",
              lambda said: [] if said[-1:] == ["Nombre d'erreurs : 53."] else [
                  "the last reveal did not say the errors"], keys=["alt+v"] * 53, quiet=1.5)
    walk.hidden = set(cities)
    walk.step("Alt+C: restart, every dot and every name back", lambda said: [] if said and [
        s for s in said if re.fullmatch(r"Où est .+ \? Nombre d'erreurs : 0\.", s)] == said[
        -1:] else ["expected: Où est ... ? Nombre d'erreurs : 0., once, last"], keys=["alt+c"],
        until=r"Où est .+")


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    program, catalogue = map(os.path.abspath, sys.argv[1:3])
    for tool in ("xdotool", "speech-dispatcher"):
        if not shutil.which(tool):
            print("FAIL: %s is missing (see scripts/test-packages.txt)" % tool)
            return 1
    # Only looked for: importing Orca would connect to the machine's accessibility bus.
    if subprocess.run([PYTHON, "-c", "import importlib.util, sys; "
                       "sys.exit(not importlib.util.find_spec('orca'))"]).returncode:
        print("FAIL: Orca's modules are missing (Debian package orca)")
        return 1
    started = time.monotonic()
    folder = tempfile.mkdtemp(prefix="ormali-orca-")
    os.chmod(folder, 0o700)
    keep = os.environ.get("ORMALI_KEEP_ORCA_LOG")
    try:
        with PrivateDesktop(folder, accessibility=False) as desktop:
            cities = load_cities(catalogue)
            env = desktop.env
            home = os.path.join(folder, "home")
            for sub in ("home", "config", "data", "cache", "speechd/modules", "speechd-log"):
                os.makedirs(os.path.join(folder, sub), exist_ok=True)
            env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(folder, "config"),
                       XDG_DATA_HOME=os.path.join(folder, "data"),
                       XDG_CACHE_HOME=os.path.join(folder, "cache"), LANG="C.UTF-8")

            # speech-dispatcher: only the dummy module, its sound to libao's null driver.
            with open(os.path.join(folder, "speechd", "speechd.conf"), "w") as f:
                f.write(SPEECHD_CONF.format(logs=os.path.join(folder, "speechd-log")))
            with open(os.path.join(home, ".libao"), "w") as f:
                f.write("default_driver=null\nquiet\n")
            socket = os.path.join(env["XDG_RUNTIME_DIR"], "speechd.sock")
            desktop.start(["speech-dispatcher", "-s", "-t", "0", "-C",
                           os.path.join(folder, "speechd"), "-c", "unix_socket", "-S", socket,
                           "-P", os.path.join(folder, "speechd.pid")])
            env["SPEECHD_ADDRESS"] = "unix_socket:" + socket
            wait_until("speech-dispatcher did not start", lambda: os.path.exists(socket), 20)

            orca = Orca(os.path.join(folder, "orca-debug.log"))
            launcher = os.path.join(folder, "orca-launch.py")
            with open(launcher, "w") as f:
                f.write(ORCA)

            def start_orca():
                desktop.start([PYTHON, launcher, orca.path, os.path.join(folder, "data", "orca")],
                              env=dict(env, LANGUAGE="fr"), stderr=open(
                                  os.path.join(folder, "orca.err"), "w"))
                # Ready: its listeners are registered and its main loop is about to run.
                wait_until("Orca did not start", lambda: orca.logged(ORCA_READY),
                           60)

            # Qt's warnings (a key whose report to the registry timed out) are kept for a
            # failure.
            errors = os.path.join(folder, "ormali.err")

            def start_ormali():
                process = desktop.start([program], cwd=folder, stderr=open(errors, "w"),
                                        env=dict(env, QT_QPA_PLATFORM="xcb"))
                wait_until("no Ormali window", lambda: subprocess.run(
                    ["xdotool", "search", "--onlyvisible", "--name", "^Ormali$"], env=env,
                    capture_output=True).stdout.strip(), 30)
                return process

            walk = Walk(desktop, orca, Screen(env), os.path.basename(program), cities)
            walk.speech = Speech(orca_major())
            # ORMALI_ORCA_FIRST=1: Orca first, as on a desktop where it runs already (the
            # program before this change joined the accessibility bus only then).
            if os.environ.get("ORMALI_ORCA_FIRST"):
                start_orca()
                walk.start_orca = lambda: None
                ormali = start_ormali()
            else:
                ormali = start_ormali()
                walk.start_orca = start_orca
            try:
                play(walk)
            except (DesktopError, Failure, subprocess.CalledProcessError) as e:
                walk.failures.append(str(e))
                print("FAIL: %s" % e, flush=True)
            if ormali.poll() is not None:
                walk.failures.append("Ormali ended during the game (status %s)" % ormali.poll())
            if keep:
                shutil.copy(orca.path, keep)
            if walk.failures:
                print("\nOrmali's standard error:\n" + open(errors).read())
        print("\n%.1f s" % (time.monotonic() - started))
        if walk.failures:
            print("FAIL:\n  " + "\n  ".join(walk.failures))
            return 1
        print("PASS")
        return 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    # A TERM (ctest's timeout) unwinds like an error: the desktop stops everything it started.
    signal.signal(signal.SIGTERM, lambda *a: sys.exit(143))
    sys.exit(main())
