"""Driving the real gbbig5 on an X server as a person would, through the X server's test
extension (mouse clicks and key presses): finding its windows by title, giving them the input
focus (the X server needs no window manager), clicking, typing, closing. Shared by the scripts
that drive the program under Xvfb. Needs Debian's python3-xlib.
"""
import os
import time

from Xlib import X, XK
from Xlib.ext import xtest
from Xlib.protocol import event

# Button centres in the window, from the stored layout (left, top, width, height).
OPEN_BUTTON = (39 + 98 // 2, 26 + 27 // 2)
TABLE_BUTTON = (352 + 75 // 2, 24 + 25 // 2)


class Failed(Exception):
    """A step of the drive did not do what it should."""


def title(d, window):
    try:
        name = window.get_full_property(d.intern_atom("_NET_WM_NAME"), d.intern_atom("UTF8_STRING"))
        if name is not None:
            return name.value.decode("utf-8", "replace")
        name = window.get_wm_name()
        return name if isinstance(name, str) else (name or b"").decode("latin-1")
    except Exception:
        return None


def top_windows(d):
    """The mapped top-level windows with their titles."""
    found = []
    for w in d.screen().root.query_tree().children:
        try:
            if w.get_attributes().map_state != X.IsViewable:
                continue
        except Exception:
            continue
        t = title(d, w)
        if t is not None:
            found.append((w, t))
    return found


def wait_for(what, predicate, seconds=10):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise Failed("timed out waiting for " + what)


def window_titled(d, wanted):
    for w, t in top_windows(d):
        if t == wanted:
            return w
    return None


def focus(d, window):
    window.set_input_focus(X.RevertToParent, X.CurrentTime)
    d.sync()


def click(d, window, x, y):
    origin = window.translate_coords(d.screen().root, 0, 0)
    xtest.fake_input(d, X.MotionNotify, x=-origin.x + x, y=-origin.y + y)
    d.sync()
    time.sleep(0.05)
    xtest.fake_input(d, X.ButtonPress, 1)
    xtest.fake_input(d, X.ButtonRelease, 1)
    d.sync()


KEYSYMS = {"/": "slash", ".": "period", "-": "minus", "_": "underscore", " ": "space"}


def press_key(d, keysym_name):
    keysym = XK.string_to_keysym(keysym_name)
    keycode = d.keysym_to_keycode(keysym)
    if keycode == 0:
        raise Failed("no key for " + keysym_name)
    shift = d.keycode_to_keysym(keycode, 0) != keysym
    shift_code = d.keysym_to_keycode(XK.XK_Shift_L)
    if shift:
        xtest.fake_input(d, X.KeyPress, shift_code)
    xtest.fake_input(d, X.KeyPress, keycode)
    xtest.fake_input(d, X.KeyRelease, keycode)
    if shift:
        xtest.fake_input(d, X.KeyRelease, shift_code)
    d.sync()
    time.sleep(0.02)


def type_text(d, text, pause):
    for c in text:
        press_key(d, KEYSYMS.get(c, c))
        time.sleep(pause)


def close(d, window):
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    message = event.ClientMessage(window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(message)
    d.sync()


def new_window(d, before, what):
    """A top-level window that was not there before (a dialog that opened)."""
    def find():
        for w, t in top_windows(d):
            if w.id not in before:
                return w
        return None
    return wait_for(what, find)


def choose_file(d, main, path, what):
    """Presses "Open DBF file", types `path` into the dialog's file name box and presses Return
    once: the dialog must close and the window's title become the file's base name."""
    base = os.path.splitext(os.path.basename(path))[0]
    focus(d, main)
    before = {w.id for w, _ in top_windows(d)}
    click(d, main, *OPEN_BUTTON)
    dialog = new_window(d, before, "the file dialog")
    time.sleep(0.5)  # it lists its folder
    focus(d, dialog)
    # The file name box has the focus when the dialog opens, and what it proposes (the file
    # chosen last) is selected there: typing replaces it, as a person types.
    type_text(d, path, 0.05)
    time.sleep(0.3)
    press_key(d, "Return")
    wait_for("the file dialog to close after one Return (%s)" % what,
             lambda: dialog.id not in {w.id for w, _ in top_windows(d)}, 5)
    wait_for("the title %r" % base, lambda: title(d, main) == base)


def open_table(d, main):
    """Presses "Table": the table must open without a window of its own (an error box)."""
    focus(d, main)
    before = {w.id for w, _ in top_windows(d)}
    click(d, main, *TABLE_BUTTON)
    time.sleep(0.5)
    opened = [t for w, t in top_windows(d) if w.id not in before]
    if opened:
        raise Failed("Table opened a window: %r" % opened)
