#!/usr/bin/python3
"""Acts on the program's native GTK dialogs through the accessibility bus, as a user would.

  native_dialogs.py PID message BUTTON [TEXT]
                                          press OK or Cancel in the open message or question
                                          (the one whose text contains TEXT, when given)
  native_dialogs.py PID file PATH         type PATH into the open file chooser and accept it
  native_dialogs.py PID file --cancel     cancel the open file chooser
  native_dialogs.py PID color NAME        pick the palette colour NAME ("Red") in the open colour
                                          chooser and press Select

PID is the program's process id: several programs may show dialogs on one bus at once.

Each prints one JSON line: {"text": the dialog's message} or {"path": ...}; or {"error": ...}
and exit status 1 when no such dialog shows up in time. Needs Debian's python3-pyatspi,
the program and this script on one session bus, and the program run with GTK_A11Y=atspi.
"""
import json
import sys
import time

import pyatspi

# A loaded machine may take long to show a dialog the first time (icons, fonts).
TIMEOUT_S = 30
POLL_S = 0.1
PROGRAM_PID = 0


def walk(node):
    yield node
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            yield from walk(child)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def button_named(nodes, name):
    # GTK names stock buttons by their mnemonic label ("_OK", "_Cancel").
    for node in nodes:
        if node.getRoleName() == "push button" and (node.name or "").replace("_", "") == name and showing(node):
            return node
    return None


def top_windows(role):
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.get_process_id() != PROGRAM_PID:
            continue
        for index in range(app.childCount):
            window = app.getChildAtIndex(index)
            if window is not None and window.getRoleName() == role and showing(window):
                yield window


def wait_for(what, find):
    deadline = time.time() + TIMEOUT_S
    while time.time() < deadline:
        found = find()
        if found is not None:
            return found
        time.sleep(POLL_S)
    raise LookupError(f"no {what} showed up within {TIMEOUT_S} s")


def answer_message(button, containing):
    def find():
        for window in top_windows("alert"):
            nodes = list(walk(window))
            text = "\n".join(n.name for n in nodes if n.getRoleName() == "label" and n.name and showing(n))
            target = button_named(nodes, button)
            if target is not None and containing in text:
                return text, target
        return None

    text, target = wait_for(f"message with a {button} button", find)
    target.queryAction().doAction(0)
    return {"text": text}


def location_entry(chooser):
    for node in walk(chooser):
        state = node.getState()
        if node.getRoleName() == "text" and state.contains(pyatspi.STATE_EDITABLE) and showing(node):
            return node
    return None


def open_location_entry(chooser):
    # A chooser for opening shows no path field until one types a path: focusing its
    # file list raises the dialog and gives it the keyboard, then "/" opens the field.
    # A dialog that has only just been mapped may not take the focus yet: try again.
    files = next(n for n in walk(chooser) if n.getRoleName() == "table" and n.name == "Files")
    deadline = time.time() + TIMEOUT_S
    while time.time() < deadline:
        files.queryComponent().grabFocus()
        time.sleep(0.3)
        pyatspi.Registry.generateKeyboardEvent(ord("/"), None, pyatspi.KEY_SYM)
        for _ in range(10):
            entry = location_entry(chooser)
            if entry is not None:
                return entry
            time.sleep(POLL_S)
    raise LookupError(f"no path field in the file chooser showed up within {TIMEOUT_S} s")


def choose_file(path):
    chooser = wait_for("file chooser", lambda: next(top_windows("file chooser"), None))
    nodes = list(walk(chooser))
    accept = button_named(nodes, "Save") or button_named(nodes, "Open")
    entry = location_entry(chooser) or open_location_entry(chooser)
    entry.queryEditableText().setTextContents(path)
    # The field completes and checks the text on its own; give it a moment before accepting.
    wait_for("the typed path", lambda: entry if entry.queryText().getText(0, -1) == path else None)
    accept.queryAction().doAction(0)
    return {"path": path}


def cancel_file_chooser():
    chooser = wait_for("file chooser", lambda: next(top_windows("file chooser"), None))
    button_named(list(walk(chooser)), "Cancel").queryAction().doAction(0)
    return {"cancelled": True}


def choose_color(name):
    chooser = wait_for("colour chooser", lambda: next(top_windows("dialog"), None))
    nodes = list(walk(chooser))
    swatch = next((n for n in nodes if n.getRoleName() == "radio button" and n.name == name), None)
    if swatch is None:
        raise LookupError(f"no colour {name} in the chooser")
    swatch.queryAction().doAction(0)
    button_named(nodes, "Select").queryAction().doAction(0)
    return {"color": name}


def main(argv):
    global PROGRAM_PID
    if not argv or not argv[0].isdigit():
        print(__doc__, file=sys.stderr)
        return 2
    PROGRAM_PID, argv = int(argv[0]), argv[1:]
    try:
        if len(argv) in (2, 3) and argv[0] == "message":
            result = answer_message(argv[1], argv[2] if len(argv) == 3 else "")
        elif argv == ["file", "--cancel"]:
            result = cancel_file_chooser()
        elif len(argv) == 2 and argv[0] == "file":
            result = choose_file(argv[1])
        elif len(argv) == 2 and argv[0] == "color":
            result = choose_color(argv[1])
        else:
            print(__doc__, file=sys.stderr)
            return 2
    except LookupError as error:
        print(json.dumps({"error": str(error)}), flush=True)
        return 1
    print(json.dumps(result), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
