#!/usr/bin/python3
"""Runs a benchmark on a private desktop with the accessibility bus, as a desktop session has it.

    bench/on_desktop.py [--reader] COMMAND [ARGUMENT...]

The desktop is the tests' (tests/support/privatedesktop.py): Xvfb, Openbox, a session bus, the
accessibility bus and the AT-SPI registry. COMMAND runs there on X11 (QT_QPA_PLATFORM=xcb).
Without --reader the bus says that no screen reader is on, as on most desktops. With --reader it
says that one is, and this script listens as one: it registers, through the AT-SPI client
library, for the kinds of event Orca 43 listens to, so that Qt's bridge sends them on the bus as
it would to Orca; it takes them in, and does nothing with them. Everything it started stops with
it.
"""

import os
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "support"))
from privatedesktop import PrivateDesktop  # noqa: E402

# What Orca 43's default script listens to (orca/scripts/default.py), those a Qt program sends.
ORCA_EVENTS = (
    "object:property-change:accessible-name",
    "object:property-change:accessible-description",
    "object:text-changed:insert",
    "object:text-changed:delete",
    "object:state-changed:showing",
    "object:state-changed:sensitive",
    "object:state-changed:focused",
    "object:state-changed:active",
    "object:children-changed",
    "window:activate",
    "window:deactivate",
)


def listen(env):
    """Listens as a screen reader, in a thread of its own; returns once it listens."""
    os.environ.update({k: env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                                            "XDG_RUNTIME_DIR", "GSETTINGS_BACKEND")})
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
    heard = [0]

    def count(event):
        heard[0] += 1

    listener = Atspi.EventListener.new(count)
    for kind in ORCA_EVENTS:
        listener.register(kind)
    loop = GLib.MainLoop()
    threading.Thread(target=loop.run, daemon=True).start()
    return heard, listener


def main():
    args = sys.argv[1:]
    reader = bool(args) and args[0] == "--reader"
    if reader:
        args = args[1:]
    if not args:
        print(__doc__)
        return 2
    folder = tempfile.mkdtemp(prefix="ormali-bench-")
    with PrivateDesktop(folder, accessibility=reader) as desktop:
        heard = None
        if reader:
            heard, _listener = listen(desktop.env)
        code = subprocess.run(args, env=dict(desktop.env, QT_QPA_PLATFORM="xcb")).returncode
        if heard:
            print("(events heard as a screen reader: %d)" % heard[0])
    return code


if __name__ == "__main__":
    sys.exit(main())
