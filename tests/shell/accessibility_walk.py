#!/usr/bin/python3
# Walks what a screen reader sees of Lexido: the program is started on the
# current X display with the accessibility bus enabled, each of its windows
# and dialogs is opened with keys and clicks as a user would, and the
# accessible tree of every window shown is read through AT-SPI.
#
#   accessibility_walk.py LEXIDO SAMPLE_DICTIONARY [--report]
#
# It fails when a control has no name or no role, when a window is not
# announced as a frame, a dialog or an alert, when the lists, the progress
# bar, the filter field, the status bar or the buttons' descriptions are not
# what a user hears, when the application is not called "Lexido", and when
# selecting a dictionary sends no event with the status bar's new text
# ("N lemmata."). With --report it prints every control, named or not, and
# the counts, without failing on them.
#
# Seen with at-spi2-core 2.46, pyatspi 2.46 and Qt 6.4.2 (Debian 12), before
# the program set names and roles: 88 controls in the windows walked, 67 of
# them named. The main window was a "filler"; its four bevels and the status
# bar were unnamed "frame"s (the toolkit's role for a plain QFrame), the
# status bar's empty hint panel an unnamed label; the file list, the lemma
# list, the review's list, the restore list, the progress bar, the file
# list's menu, the question box's icon and the file dialog's containers had
# no name; the buttons had no description; the application was "Lexido-qt";
# a new status message came only as the panel label's name change. The
# review's filter field was named "Filter:" after its label. Since then: 77
# controls, all named (plain frames are unnamed panels, resize handles
# separators, both passed over as layout), and a status message is also
# object:text-changed:insert of the status bar.

import os
import shutil
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

import pyatspi  # noqa: E402

MAIN_TITLE = "Orvel Dictionary Manager 1.9 r1"
# Roles a top-level window may have.
WINDOW_ROLES = {"frame", "dialog", "alert", "file chooser", "popup menu", "menu", "window"}
# Containers that only lay out other controls and say nothing themselves: a
# screen reader passes over them when they have no name.
LAYOUT_ROLES = {"filler", "panel", "separator"}

failures = []
report = "--report" in sys.argv


def fail(text):
    failures.append(text)
    print("FAILED: " + text, flush=True)


def pump(seconds):
    """Runs the main loop for a while, so that events are delivered."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        time.sleep(0.02)


def wait_for(predicate, seconds=15):
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        try:
            result = predicate()
        except GLib.Error:
            result = None
        if result:
            return result
        time.sleep(0.05)
    caller = sys._getframe(1)
    print("(waited %g s in vain at line %d)" % (seconds, caller.f_lineno), flush=True)
    return None


def enable_accessibility():
    """Asks the accessibility bus to be on, as a screen reader's start does."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                  GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", True))), None,
                  Gio.DBusCallFlags.NONE, 10000, None)


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "50", *keys], check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)


def click(accessible, button=1, near_bottom=False):
    """Clicks the middle of a control, found by its place on the screen (or
    just above its bottom edge)."""
    extents = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    x = extents.x + extents.width // 2
    y = extents.y + (extents.height - 8 if near_bottom else extents.height // 2)
    # The pointer first, and a moment for the toolkit to see it there.
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)], check=True)
    time.sleep(0.3)
    subprocess.run(["xdotool", "click", str(button)], check=True)


def focus_window(title):
    """Gives the keyboard focus to our window with that title (with or
    without a window manager)."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"],
                           capture_output=True, text=True).stdout.split()
    if found:
        subprocess.run(["xdotool", "windowfocus", found[-1]], check=False)
        time.sleep(0.2)


def role_name(accessible):
    try:
        return accessible.getRoleName()
    except GLib.Error:
        return ""


def children(accessible):
    try:
        return [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]
    except GLib.Error:
        return []


def find_application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except GLib.Error:
            continue
    return None


def windows(app):
    return [w for w in children(app) if w is not None]


def showing_windows(app):
    return [w for w in windows(app) if w.getState().contains(pyatspi.STATE_SHOWING)]


def only_main_window_left(app):
    return len(showing_windows(app)) == 1


def find_window(app, name=None, role=None, showing=True):
    for window in windows(app):
        if name is not None and window.name != name:
            continue
        if role is not None and role_name(window) != role:
            continue
        if showing and not window.getState().contains(pyatspi.STATE_SHOWING):
            continue
        return window
    return None


def descendants(accessible, depth=0):
    for child in children(accessible):
        if child is None:
            continue
        yield child, depth + 1
        # The entries of a list are its contents, not controls of their own.
        if role_name(child) in {"list", "table", "tree table", "tree"}:
            continue
        yield from descendants(child, depth + 1)


def walk(window, label, counts):
    """Checks one window and every control in it; returns its controls."""
    controls = [(window, 0)] + list(descendants(window))
    named = 0
    total = 0
    for accessible, depth in controls:
        role = role_name(accessible)
        name = accessible.name or ""
        states = accessible.getState()
        # Hidden controls are not read out.
        if depth > 0 and not states.contains(pyatspi.STATE_VISIBLE):
            continue
        if role in LAYOUT_ROLES and not name and not states.contains(pyatspi.STATE_FOCUSABLE):
            if report:
                print("  " * depth + "(%s)" % role)
            continue
        total += 1
        ok = bool(name) and role not in {"", "unknown", "invalid"}
        if ok:
            named += 1
        if report:
            description = accessible.description or ""
            print("  " * depth + "%s %r%s%s" % (role, name, " - " + repr(description) if description else "",
                                                 "" if ok else "   <-- no name or role"))
        elif not ok:
            fail("%s: %r without a name" % (label, role or "a control without a role"))
    if role_name(window) not in WINDOW_ROLES:
        fail("%s: the window is a %r, not a frame or a dialog" % (label, role_name(window)))
    counts.append((label, total, named))
    print("%s: %d controls, %d named" % (label, total, named), flush=True)
    return controls


def control(controls, role, name=None):
    for accessible, _ in controls:
        if role_name(accessible) == role and (name is None or accessible.name == name):
            return accessible
    return None


def expect_control(controls, label, role, name):
    found = control(controls, role, name)
    if found is None and not report:
        fail("%s: no %s named %r" % (label, role, name))
    return found


def hold_display():
    """Keeps a connection to the X server for the whole test. Xvfb starts
    afresh whenever its last client leaves, and refuses connections
    meanwhile; without a window manager, a client that came and went before
    (the wait for the display) would leave the program to start in that gap.
    """
    for _ in range(100):
        holder = subprocess.Popen(["xprop", "-root", "-spy"], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        time.sleep(0.1)
        if holder.poll() is None:
            return holder
    fail("the X display does not answer")
    return None


def main():
    lexido = os.path.abspath(sys.argv[1])
    sample = os.path.abspath(sys.argv[2])
    holder = hold_display()
    if holder is None:
        return 1
    enable_accessibility()

    work = tempfile.mkdtemp()
    try:
        return run(lexido, sample, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
        holder.terminate()
        holder.wait()


def run(lexido, sample, work):
    # A portable copy in a folder of its own, with two dictionaries and a
    # text whose new words the review offers.
    shutil.copy(lexido, os.path.join(work, "Lexido"))
    shutil.copy(sample, os.path.join(work, "Sample.OVD"))
    shutil.copy(sample, os.path.join(work, "Spare.OVD"))
    text = os.path.join(work, "letter.txt")
    with open(text, "w") as out:
        out.write("zyxomma quorble frintle zyxomma\n")
    runtime = os.path.join(work, "runtime")
    os.mkdir(runtime, 0o700)
    environment = dict(os.environ, XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="xcb")
    environment.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
    process = subprocess.Popen([os.path.join(work, "Lexido")], cwd=work, env=environment)
    counts = []
    events = []
    focused = []

    def on_event(event):
        try:
            source = event.source
            data = event.any_data if isinstance(event.any_data, str) else ""
            if event.type.startswith("object:state-changed:focused"):
                if event.detail1:
                    focused.append(source)
                return
            events.append((event.type, role_name(source), source.name or "", data))
        except GLib.Error:
            pass

    listener_types = ["object:property-change:accessible-name", "object:text-changed",
                      "object:property-change:accessible-value", "object:state-changed:focused"]
    pyatspi.Registry.registerEventListener(on_event, *listener_types)

    def open_menu(where, near_bottom=False):
        """Opens the file list's menu with a right click. A popup menu is not
        among the application's windows: it is found through its first item,
        which takes the focus."""
        focus_window(MAIN_TITLE)
        focused.clear()
        click(where, button=3, near_bottom=near_bottom)
        pump(0.3)
        key("Down")
        item = wait_for(lambda: [s for s in focused if role_name(s) == "menu item"], 10)
        return item[-1].parent if item else None

    try:
        app = wait_for(lambda: find_application(process.pid), 30)
        if app is None:
            fail("Lexido does not appear on the accessibility bus")
            return 1
        if app.name != "Lexido":
            fail("the application is announced as %r, not 'Lexido'" % app.name)
        main_window = wait_for(lambda: find_window(app, MAIN_TITLE), 30)
        if main_window is None:
            fail("the main window does not appear")
            return 1
        pump(0.5)
        controls = walk(main_window, "main window", counts)
        if role_name(main_window) != "frame":
            fail("the main window is a %r, not a frame" % role_name(main_window))
        files = expect_control(controls, "main window", "list", "Dictionaries") or control(controls, "list")
        expect_control(controls, "main window", "progress bar", "Progress")
        status = expect_control(controls, "main window", "status bar", "Status")
        descriptions = {
            "Create new": "Creates a blank dictionary",
            "Edit": "Manually add, modify and delete lemmas",
            "Merge": "Extends a dictionary (more info in help)",
            "Duplicate": "Duplicates the selected dictionary file",
            "Delete": "Deletes the selected dictionary file",
            "Rename": "Renames the selected dictionary file",
            "Split a file": "...leaving the original file untouched",
            "Help": "Yeah, help!",
        }
        for name, hint in descriptions.items():
            button = control(controls, "push button", name)
            if button is None:
                fail("main window: no button %r" % name)
            elif button.description != hint and not report:
                fail("main window: the button %r is described as %r, not %r" % (name, button.description, hint))

        # Selecting a dictionary loads it: the status bar's new text is sent
        # as an event.
        events.clear()
        focus_window(MAIN_TITLE)
        if files is not None:
            click(files.getChildAtIndex(0))
        announced = wait_for(lambda: [e for e in events if " lemmata." in e[2] + e[3]], 15)
        if report or not announced:
            for e in events:
                print("  event:", e)
        if not announced:
            fail("selecting a dictionary sends no event with the status text 'N lemmata.'")
        elif not any(e[0] == "object:text-changed:insert" and e[1] == "status bar" for e in announced):
            fail("the status bar sends no text change with 'N lemmata.'")
        if status is not None and not any(" lemmata." in (c.name or "") for c in children(status)) and not report:
            fail("the status bar's panels do not read 'N lemmata.'")

        # The lemma editor.
        focus_window(MAIN_TITLE)
        key("alt+e")
        editor = wait_for(lambda: find_window(app, "LexidoEdit"))
        if editor is None:
            fail("the editor does not open with Alt+E")
        else:
            pump(0.3)
            controls = walk(editor, "lemma editor", counts)
            expect_control(controls, "lemma editor", "list", "Lemmata")
            focus_window("LexidoEdit")
            key("Escape")
            wait_for(lambda: find_window(app, "LexidoEdit") is None)

        # The question for a new dictionary's name.
        focus_window(MAIN_TITLE)
        key("alt+n")
        asked = wait_for(lambda: [w for w in showing_windows(app) if w.name != MAIN_TITLE])
        if asked:
            pump(0.3)
            walk(asked[0], "name of a new dictionary", counts)
            key("Escape")
            wait_for(lambda: only_main_window_left(app))

        # The review of new words: the file is typed into the file dialog,
        # the question about proper nouns is answered No.
        menu = open_menu(files.getChildAtIndex(0))
        if menu is None:
            fail("the file list's menu does not open with a right click")
        else:
            walk(menu, "file list's menu", counts)
        key("v")
        chooser = wait_for(lambda: find_window(app, "Review new words - Please choose a file"))
        if chooser is None:
            fail("the review's file dialog does not open")
        else:
            pump(0.5)
            walk(chooser, "file dialog", counts)
            type_text(text)
            key("Return")
            question = wait_for(lambda: find_window(app, "Please confirm"))
            if question is None:
                fail("the question about proper nouns does not come")
            else:
                pump(0.3)
                walk(question, "confirmation box", counts)
                key("n")
            review = wait_for(lambda: [w for w in showing_windows(app) if (w.name or "").startswith("Review new words - ")
                                       and w.name != "Review new words - Please choose a file"])
            if not review:
                fail("the review of new words does not open")
            else:
                pump(0.5)
                controls = walk(review[0], "review of new words", counts)
                expect_control(controls, "review of new words", "list", "New words")
                expect_control(controls, "review of new words", "text", "Filter")
                key("Escape")
                wait_for(lambda: only_main_window_left(app))

        # A kept version to restore: none yet, a message box says so.
        open_menu(files.getChildAtIndex(0))
        key("r")
        message = wait_for(lambda: [w for w in showing_windows(app) if role_name(w) in {"alert", "dialog"}])
        if message:
            pump(0.3)
            walk(message[0], "message box", counts)
            key("Return")
            wait_for(lambda: only_main_window_left(app))

        # Delete the selected dictionary (the confirmation answered Yes),
        # then bring it back from the deleted ones.
        focus_window(MAIN_TITLE)
        main_controls = list(descendants(main_window))
        delete = control(main_controls, "push button", "Delete")
        if delete is not None:
            click(delete)
            question = wait_for(lambda: find_window(app, "Please confirm"))
            if question is not None:
                key("y")
        focus_window(MAIN_TITLE)
        pump(0.5)
        # Nothing is selected now: the menu offers the deleted ones.
        open_menu(files, near_bottom=True)
        key("d")
        restore = wait_for(lambda: find_window(app, "Restore deleted dictionary"))
        if restore is None:
            fail("the list of deleted dictionaries does not open")
        else:
            pump(0.3)
            controls = walk(restore, "restore dialog", counts)
            expect_control(controls, "restore dialog", "list",
                           "Deleted dictionaries; each comes back as it was when deleted")
            key("Escape")
    finally:
        pyatspi.Registry.deregisterEventListener(on_event, *listener_types)
        if process.poll() is not None:
            fail("Lexido ended while the windows were walked (status %d)" % process.returncode)
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()

    total = sum(c[1] for c in counts)
    named = sum(c[2] for c in counts)
    print("all windows: %d controls, %d named" % (total, named), flush=True)
    return 1 if failures and not report else 0


if __name__ == "__main__":
    sys.exit(main())
