"""A private desktop for the tests written in Python: everything a user's desktop has and a fresh
machine does not, started by the test and stopped by it again, failure or not.

    with PrivateDesktop(folder, accessibility=True) as desktop:
        desktop.env          # DISPLAY, DBUS_SESSION_BUS_ADDRESS, ... for the programs started there
        desktop.start([...]) # another process, stopped with the desktop

It starts a private X server (Xvfb, which picks a free display itself), a window manager
(Openbox), a session bus, the accessibility bus (at-spi-bus-launcher) and the AT-SPI registry on
it. With accessibility=False the bus's org.a11y.Status says that no screen reader runs, until one
starts and turns it on, as on a desktop where the screen reader comes later.

Every process goes into a process group of its own, dies with the test (PR_SET_PDEATHSIG) and
is stopped in reverse order with everything it started in turn (the accessibility bus's daemon,
speech-dispatcher's output module). Nothing of the machine's own desktop, session bus or screen
reader is seen or touched.

Debian packages: xvfb openbox dbus-daemon at-spi2-core.
"""

import ctypes
import os
import select
import shutil
import signal
import subprocess
import time

SCREEN = "1024x768x24"
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
REGISTRY = "/usr/libexec/at-spi2-registryd"

# Looked up before any process is forked: the child of a process with threads (a D-Bus client's)
# must not load anything.
_prctl = ctypes.CDLL("libc.so.6", use_errno=True).prctl


def _die_with_parent():
    _prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


class DesktopError(Exception):
    pass


def wait_until(what, predicate, seconds, step=0.05):
    """predicate()'s first true value within seconds; DesktopError(what) when there is none."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    raise DesktopError("%s (after %g s)" % (what, seconds))


def _read_line(fd, timeout):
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


class PrivateDesktop:
    def __init__(self, folder, accessibility=True):
        self.folder = folder
        self.accessibility = accessibility
        self.started = []
        # The machine's own desktop, buses, screen reader and Qt settings stay outside.
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("DBUS_", "AT_SPI", "XDG_", "WAYLAND", "QT_", "SPEECHD",
                                         "GTK_", "GDK_", "DISPLAY"))}
        runtime = os.path.join(folder, "run")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        self.env.update(XDG_RUNTIME_DIR=runtime, GSETTINGS_BACKEND="memory")

    def __enter__(self):
        try:
            self._start_desktop()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def start(self, args, **kwargs):
        """Starts a process on the desktop (env: the desktop's, unless given)."""
        kwargs.setdefault("env", self.env)
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        kwargs.setdefault("stderr", subprocess.DEVNULL)
        p = subprocess.Popen(args, start_new_session=True, preexec_fn=_die_with_parent, **kwargs)
        self.started.append(p)
        return p

    def stop(self):
        # A second TERM (ctest's timeout passing its own on) must not cut the cleanup short.
        old = signal.signal(signal.SIGTERM, signal.SIG_IGN)
        try:
            for p in reversed(self.started):
                for sig in (signal.SIGTERM, signal.SIGKILL):
                    try:
                        os.killpg(p.pid, sig)
                    except ProcessLookupError:
                        pass
                    try:
                        p.wait(5)
                        break
                    except subprocess.TimeoutExpired:
                        continue
            self.started.clear()
        finally:
            signal.signal(signal.SIGTERM, old)

    def _start_with_fd(self, args):
        """Starts a program that writes a line on the descriptor its arguments name ("{fd}");
        returns the line."""
        r, w = os.pipe()
        self.start([a.replace("{fd}", str(w)) for a in args], pass_fds=(w,))
        os.close(w)
        try:
            return _read_line(r, 20)
        finally:
            os.close(r)

    def _dbus_send(self, *args, bus=None):
        where = ["--bus=" + bus] if bus else ["--session"]
        return subprocess.run(["dbus-send", *where, "--print-reply=literal", *args],
                              env=self.env, capture_output=True, text=True)

    def _start_desktop(self):
        for tool in ("Xvfb", "openbox", "dbus-daemon", "dbus-send"):
            if not shutil.which(tool):
                raise DesktopError(tool + " is missing (see scripts/test-packages.txt)")
        if not os.access(LAUNCHER, os.X_OK) or not os.access(REGISTRY, os.X_OK):
            raise DesktopError("no AT-SPI bus launcher or registry (Debian package at-spi2-core)")

        display = self._start_with_fd(["Xvfb", "-displayfd", "{fd}", "-screen", "0", SCREEN,
                                       "-nolisten", "tcp", "-noreset"])
        if not display:
            raise DesktopError("Xvfb did not start")
        self.env["DISPLAY"] = ":" + display

        # A window manager, as on a desktop: it activates a window when it appears.
        ready = os.path.join(self.folder, "wm-ready")
        self.start(["openbox", "--sm-disable", "--startup", "touch " + ready])
        wait_until("openbox did not start", lambda: os.path.exists(ready), 20)

        session = self._start_with_fd(["dbus-daemon", "--session", "--nofork",
                                       "--print-address={fd}"])
        if not session:
            raise DesktopError("dbus-daemon did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = session

        self.start([LAUNCHER, "--launch-immediately"] +
                   (["--a11y=1"] if self.accessibility else []))

        def address():
            r = self._dbus_send("--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress")
            return r.stdout.strip() if r.returncode == 0 else ""

        self.a11y_address = wait_until("the accessibility bus did not start", address, 20)
        # The registry, on the accessibility bus; that bus would otherwise start it on the first
        # call, out of the test's hands.
        self.start([REGISTRY], env=dict(self.env, AT_SPI_BUS_ADDRESS=self.a11y_address))
        wait_until("the AT-SPI registry did not start", lambda: self._dbus_send(
            "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.atspi.Registry",
            bus=self.a11y_address).stdout.strip().endswith("true"), 20)
