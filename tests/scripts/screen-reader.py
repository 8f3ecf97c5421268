#!/usr/bin/python3
"""What a screen reader hears of the running program, through AT-SPI: every control of the main
window and of the options dialog has a name in the user's language, the bars say what they set
and hold their value, and the dialog opens and closes through the actions a reader offers.
Exits 1 with what is wrong.
    screen-reader.py ja|en
"""
import sys
import time

import pyatspi

japanese = sys.argv[1] == "ja"
problems = []


def wait_for(find, what, seconds=20):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = find()
        if found:
            return found
        time.sleep(0.1)
    sys.exit(f"{what} did not appear")


def program():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "thumbrix":
            return app
    return None


def controls(node):
    """Every node under `node` that a user acts on or reads."""
    kinds = {"push button", "radio button", "check box", "scroll bar", "text", "label"}
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        if child.getRoleName() in kinds:
            yield child
        yield from controls(child)


def has_japanese(text):
    return any(ord(c) >= 0x3000 for c in text)


def check_names(window, where):
    found = list(controls(window))
    if not found:
        problems.append(f"{where}: no controls")
    for c in found:
        if not c.name.strip():
            problems.append(f"{where}: a {c.getRoleName()} without a name")
        elif has_japanese(c.name) != japanese:
            problems.append(f"{where}: {c.getRoleName()} {c.name!r} is not in the user's language")
    return found


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("press", "Press", "click"):
            action.doAction(i)
            return
    action.doAction(0)


app = wait_for(program, "the program")
window = wait_for(lambda: app.childCount and app.getChildAtIndex(0), "its window")
buttons = [c for c in check_names(window, "main window") if c.getRoleName() == "push button"]
options_name = "オプション" if japanese else "Options"
options = [b for b in buttons if b.name == options_name]
if not options:
    sys.exit(f"no button named {options_name!r}: {[b.name for b in buttons]}")
press(options[0])

dialog = wait_for(lambda: app.childCount > 1 and app.getChildAtIndex(app.childCount - 1), "the options dialog")
found = check_names(dialog, "options dialog")
width_name = "幅（ピクセル）" if japanese else "Width in pixels"
bars = {c.name: c for c in found if c.getRoleName() == "scroll bar"}
if width_name not in bars:
    problems.append(f"no bar named {width_name!r}: {list(bars)}")
elif bars[width_name].queryValue().currentValue != 64:
    problems.append(f"the width bar holds {bars[width_name].queryValue().currentValue}, not 64")
close_name = "閉じる" if japanese else "Close"
close = [c for c in found if c.getRoleName() == "push button" and c.name == close_name]
if not close:
    problems.append(f"no button named {close_name!r}")
else:
    press(close[0])
    wait_for(lambda: app.childCount == 1, "the dialog's closing")

if problems:
    print("\n".join(problems))
    sys.exit(1)
