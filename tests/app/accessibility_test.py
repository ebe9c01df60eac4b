#!/usr/bin/python3
"""Reads every window of the desktop program as a screen reader does, through
AT-SPI, and fails on what a screen reader user could not use: a control
without a name, a name with a line break, a check cell that is not checkable
or speaks a bare "0" or "1", a button or column heading that says nothing of
what it does.

Runs on buses and a display of its own: a virtual X server, a private D-Bus
session bus, and the accessibility bus with its registry started by the
accessibility bus launcher on that session bus.

usage: accessibility_test.py WINDOWS-PROGRAM
"""

import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

DEADLINE = 60.0  # seconds any one wait may take on a loaded machine

# Windows the program opens on request, each over the main window.
WINDOWS = ["description", "question", "failure", "sites", "newsite", "log", "about", "wait", "compare",
           "report"]
# A window that stays open while the next one, opened from it, is read.
OPENS_OVER = {"sites": "newsite"}
# Where every push button and column heading must also say what it does.
TIPPED = {"main", "description", "sites", "newsite", "log", "compare", "report"}
# Names a screen reader must meet in a window: what the port box, the
# description's field and the site's values are called.
EXPECTED = {
    "main": ["Port", "Port:", "Show Log", "Devices", "Relay outputs"],
    "description": ["Description of place 12"],
    "sites": ["Site name: Bakery North", "Site address: Nordweg 7 20457 Hamburg", "Clear the search"],
}
# Captions: one per kind of box.
CAPTIONS = {"question": "Confirmation", "failure": "Error!"}

# The program's own grids: a cell there is a check or option cell or a text.
GRIDS = {"Devices", "Relay outputs"}
# Whether this Qt's AT-SPI bridge carries the checkable state at all (Qt 6.4's
# does not, for no control); learnt from a check menu item of the main window.
BRIDGE_TELLS_CHECKABLE = [True]

# Roles a user reaches and a screen reader names.
NAMED_ROLES = {
    "push button", "toggle button", "check box", "radio button", "combo box", "text", "password text",
    "spin button", "table", "tree table", "list", "list box", "tree", "page tab", "menu", "menu item",
    "check menu item", "radio menu item", "slider", "table cell", "column header", "row header", "list item",
    "image", "icon", "animation", "date editor", "dialog", "frame", "window", "alert", "tool bar",
    "progress bar", "entry",
}
# Containers and decorations that need no name of their own.
UNNAMED_ROLES = {"filler", "panel", "scroll pane", "viewport", "separator", "redundant object", "unknown",
                 "section", "layered pane", "menu bar", "scroll bar", "label", "static", "grouping",
                 "tool tip", "invalid"}


class Failure(Exception):
    pass


def start_buses(scratch):
    """The virtual display, a session bus and the accessibility bus; the
    environment the program and this script use."""
    env = dict(os.environ)
    for var in ("XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"):
        path = os.path.join(scratch, var.lower())
        os.makedirs(path, mode=0o700)
        env[var] = path
    env.pop("AT_SPI_BUS_ADDRESS", None)
    procs = []

    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-nolisten",
                             "tcp"], pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    procs.append(xvfb)
    os.close(write_fd)
    display = read_line(read_fd, "the virtual X server's display")
    os.close(read_fd)
    env["DISPLAY"] = ":" + display

    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                            "--address=unix:tmpdir=" + scratch], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, env=env)
    procs.append(bus)
    env["DBUS_SESSION_BUS_ADDRESS"] = read_line(bus.stdout.fileno(), "the session bus's address")

    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    procs.append(launcher)
    # The registry on the accessibility bus, once the launcher serves its address.
    address = poll(lambda: bus_address(env), "the accessibility bus")
    registry = subprocess.Popen(["/usr/libexec/at-spi2-registryd"],
                                env=dict(env, AT_SPI_BUS_ADDRESS=address), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
    procs.append(registry)
    # The program finds the bus as a desktop's programs do, through the
    # session bus: a Qt that is given the address misses its own start.
    env["ZUVO_A11Y_BUS"] = address
    env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    env["QT_QPA_PLATFORM"] = "xcb"
    env["QT_ACCESSIBILITY"] = "1"
    env.pop("QT_SCALE_FACTOR", None)
    return env, procs


def bus_address(env):
    result = subprocess.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
                             "/org/a11y/bus", "org.a11y.Bus.GetAddress"], env=env, capture_output=True, text=True)
    return result.stdout.strip() if result.returncode == 0 and result.stdout.strip() else None


def read_line(fd, what):
    """One line from fd, waiting on the descriptor, not on the clock."""
    data = b""
    end = time.monotonic() + DEADLINE
    while not data.endswith(b"\n"):
        left = end - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise Failure("no word of %s within %d s" % (what, DEADLINE))
        chunk = os.read(fd, 1)
        if not chunk:
            raise Failure("%s ended before saying anything" % what)
        data += chunk
    return data.decode().strip()


def poll(probe, what):
    """probe() until it gives something; the tree is filled as the program's
    events reach the bus, so it is asked again until a generous deadline."""
    end = time.monotonic() + DEADLINE
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure("%s did not appear within %d s" % (what, DEADLINE))
        time.sleep(0.05)


class Program:
    def __init__(self, path, env, scratch):
        self.proc = subprocess.Popen([path, os.path.join(scratch, "sites.db")], env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=None)

    def send(self, line):
        self.proc.stdin.write((line + "\n").encode())
        self.proc.stdin.flush()

    def expect(self, word):
        line = read_line(self.proc.stdout.fileno(), "the windows program")
        if not line.startswith(word):
            raise Failure("expected %r from the program, got %r" % (word, line))
        return line[len(word):].strip()


def role_of(node):
    return node.getRoleName()


def states_of(node):
    import pyatspi
    states = node.getState()
    return {"showing": states.contains(pyatspi.STATE_SHOWING),
            "checkable": states.contains(pyatspi.STATE_CHECKABLE),
            "checked": states.contains(pyatspi.STATE_CHECKED)}


def find_app(desktop, pid):
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def find_window(app, title):
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if window is not None and window.name == title and states_of(window)["showing"]:
            return window
    return None


def labelled(node):
    """True when a label names node (a box with a buddy label whose name is its value)."""
    import pyatspi
    try:
        for relation in node.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                for i in range(relation.getNTargets()):
                    if (relation.getTarget(i).name or "").strip():
                        return True
    except Exception:
        pass
    return False


def walk(node, path, problems, found, name, table=""):
    """Checks node and what it holds."""
    role = role_of(node)
    text = node.name or ""
    where = "%s > %s %r" % (path, role, text) if text else "%s > %s" % (path, role)
    state = states_of(node)
    # Cells, and menu items in closed menus, are reached without being on the screen.
    reached = state["showing"] or role in ("table cell", "column header", "row header") or "menu" in role
    if reached:
        if re.search(r"[\r\n\t]", text):
            problems.append("%s: a line break or tab in the name" % where)
        if role in NAMED_ROLES and not text.strip() and not labelled(node):
            problems.append("%s: no name" % where)
        if role == "table cell" and table in GRIDS:
            if text.strip() in ("0", "1"):
                problems.append("%s: speaks a bare value" % where)
            mark = re.search(r": (on|off)$", text)
            if mark:
                found["check cells"] += 1
                if found["bridge tells checkable"] and not state["checkable"]:
                    problems.append("%s: a check cell that is not checkable" % where)
                if state["checked"] != (mark.group(1) == "on"):
                    problems.append("%s: checked state disagrees with the name" % where)
        if name in TIPPED and role in ("push button", "column header") and state["showing"]:
            if not (node.description or "").strip():
                problems.append("%s: no tooltip saying what it does" % where)
        found["names"].add(text)
        if role == "table":
            found["tables"].append(text)
            table = text
        if state["checkable"]:
            found["checkable"] += 1
    # A table's cells hang below it; Qt lists its headers and cells as children.
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            walk(child, where if len(where) < 160 else path, problems, found, name, table)


def bridge_tells_checkable(window):
    """Whether a checked check menu item ("Verify after sending") is told checkable."""
    stack = [window]
    while stack:
        node = stack.pop()
        if role_of(node) in ("menu item", "check menu item") and "Verify" in (node.name or ""):
            return states_of(node)["checkable"]
        stack.extend(node.getChildAtIndex(i) for i in range(node.childCount))
    raise Failure("no \"Verify after sending\" menu item to learn the bridge's states from")


def check_window(app, title, name):
    window = poll(lambda: find_window(app, title), "the %s window (%r) in the tree" % (name, title))
    problems = []
    found = {"names": set(), "check cells": 0, "checkable": 0, "tables": [], "bridge tells checkable": BRIDGE_TELLS_CHECKABLE[0]}
    started = time.monotonic()
    walk(window, name, problems, found, name)
    for wanted in EXPECTED.get(name, []):
        if wanted not in found["names"]:
            problems.append("%s: nothing named %r" % (name, wanted))
    return problems, found, time.monotonic() - started


def check_cell_move(program):
    """A move of the device table's current cell reaches a screen reader as
    the focus going to the new cell: the cell of the place moved to."""
    import pyatspi
    from gi.repository import GLib
    focused = []

    def heard(event):
        try:
            if event.detail1 == 1 and role_of(event.source) == "table cell":
                focused.append(event.source.name or "")
        except Exception:
            pass

    pyatspi.Registry.registerEventListener(heard, "object:state-changed:focused")
    try:
        program.send("move")
        row = int(program.expect("moved"))
        wanted = "place %d" % (row + 1)
        # The bus's events arrive in GLib's loop; it wakes for them or at the deadline.
        context = GLib.MainContext.default()
        expired = []
        timer = GLib.timeout_add(int(DEADLINE * 1000), lambda: expired.append(True) or False)
        while not any(wanted in name for name in focused) and not expired:
            context.iteration(True)
        if not expired:
            GLib.source_remove(timer)
    finally:
        pyatspi.Registry.deregisterEventListener(heard, "object:state-changed:focused")
    if not any(wanted in name for name in focused):
        return ["main: moving to %s was not announced (focus went to: %s)" % (wanted, focused or "nothing")]
    print("main: the move to %s was announced" % wanted)
    return []


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    for tool in ("Xvfb", "dbus-daemon", "dbus-send"):
        if not shutil.which(tool):
            print("missing %s (scripts/setup.sh installs it)" % tool, file=sys.stderr)
            return 1
    scratch = tempfile.mkdtemp(prefix="zuvo-a11y-")
    procs = []
    program = None
    problems = []
    try:
        env, procs = start_buses(scratch)
        # pyatspi finds the bus through the environment when it is loaded.
        os.environ.update({k: env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS")})
        os.environ["AT_SPI_BUS_ADDRESS"] = env["ZUVO_A11Y_BUS"]
        import pyatspi
        program = Program(sys.argv[1], env, scratch)
        title = program.expect("ready")
        desktop = pyatspi.Registry.getDesktop(0)
        app = poll(lambda: find_app(desktop, program.proc.pid), "the program on the accessibility bus")

        main_window = poll(lambda: find_window(app, title), "the main window in the tree")
        BRIDGE_TELLS_CHECKABLE[0] = bridge_tells_checkable(main_window)
        if not BRIDGE_TELLS_CHECKABLE[0]:
            print("note: this AT-SPI bridge reports no checkable state for any control (a checked menu item "
                  "included): check cells are checked by their checked state and name")
        window_problems, found, took = check_window(app, title, "main")
        print("main: %d tables, %d check cells, read in %.1f s" % (len(found["tables"]),
                                                                   found["check cells"], took))
        problems += window_problems
        for table in ("Devices", "Relay outputs"):
            if table not in found["tables"]:
                problems.append("main: no table named %r (tables: %s)" % (table, found["tables"]))
        # Active, None, R1 to TRBL, Supervision on every place; Normally Open of every output.
        if found["check cells"] != 180 * 8 + 5:
            problems.append("main: %d check cells, not %d" % (found["check cells"], 180 * 8 + 5))

        problems += check_cell_move(program)

        for name in WINDOWS:
            program.send("open " + name)
            title = program.expect("shown " + name)
            if name in CAPTIONS and title != CAPTIONS[name]:
                problems.append("%s: caption %r, not %r" % (name, title, CAPTIONS[name]))
            window_problems, found, took = check_window(app, title, name)
            print("%s (%r): read in %.1f s" % (name, title, took))
            problems += window_problems
            if name in OPENS_OVER:
                continue  # the next window opens from this one
            program.send("close")
            program.expect("closed " + name)
            if name in OPENS_OVER.values():  # and the one it was opened from
                program.send("close")
                program.expect("closed ")
        program.send("quit")
        program.proc.wait(timeout=DEADLINE)
    except Failure as failure:
        problems.append(str(failure))
    finally:
        if program and program.proc.poll() is None:
            program.proc.kill()
            program.proc.wait()
        for proc in reversed(procs):
            if proc.poll() is None:
                proc.send_signal(signal.SIGTERM)
                try:
                    proc.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        shutil.rmtree(scratch, ignore_errors=True)
    for problem in problems:
        print("FAIL " + problem)
    print("%d problems" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
