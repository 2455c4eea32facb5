"""Driving the real gbbig5 on an X server as a person would, through the X server's test
extension (mouse clicks and key presses): finding its windows by title, waiting until they are
painted, giving them the input focus (the X server needs no window manager), clicking, typing,
closing. The X server hands the program the events in the order they are made, so nothing
waits between them; every wait is for something the program does (a window that opens, is
painted or goes, a lock it takes). Shared by the scripts that drive the program under Xvfb and
the package's test. Needs Debian's python3-xlib.
"""
import os

from Xlib import X, XK
from Xlib.ext import xtest
from Xlib.protocol import event

from testsupport import lock_held, wait_until

# Button centres in the window, from the stored layout (left, top, width, height).
OPEN_BUTTON = (39 + 98 // 2, 26 + 27 // 2)
TABLE_BUTTON = (352 + 75 // 2, 24 + 25 // 2)

# The byte of a table file on which every program on the engine holding the table open holds
# its shared lock (platform/engine/TableOpenLock.h).
TABLE_OPEN_LOCK = 1 << 62


class Failed(Exception):
    """A step of the drive did not do what it should."""


def wait_for(what, predicate):
    """Waits until `predicate` gives a true value and returns that; Failed when it never does."""
    try:
        return wait_until(predicate, what)
    except AssertionError as e:
        raise Failed(str(e))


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


def window_titled(d, wanted):
    for w, t in top_windows(d):
        if t == wanted:
            return w
    return None


def is_painted(window):
    """Whether the window shows something drawn: on Xvfb's black root an unpainted window keeps
    the black behind it, a painted one has its face colour and the controls' edges and text."""
    try:
        geometry = window.get_geometry()
        image = window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF)
    except Exception:  # the window went away while we looked
        return False
    data = image.data
    pixels = [data[i : i + 4] for i in range(0, len(data), 4 * 7)]  # every seventh pixel is enough
    black = sum(1 for p in pixels if p[:3] == b"\0\0\0")
    return len(set(pixels)) >= 3 and black < len(pixels) // 2


def painted(d, window, what):
    """Waits until `window` is painted: the program is drawing it and takes its input."""
    wait_for(what + " to be painted", lambda: is_painted(window))
    return window


def focus(d, window):
    window.set_input_focus(X.RevertToParent, X.CurrentTime)
    d.sync()


def click(d, window, x, y):
    origin = window.translate_coords(d.screen().root, 0, 0)
    xtest.fake_input(d, X.MotionNotify, x=-origin.x + x, y=-origin.y + y)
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


def type_text(d, text):
    for c in text:
        press_key(d, KEYSYMS.get(c, c))


def close(d, window):
    """Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW)."""
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    message = event.ClientMessage(window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(message)
    d.sync()


def new_windows(d, before):
    """The top-level windows that were not there before, with their titles."""
    return [(w, t) for w, t in top_windows(d) if w.id not in before]


def new_window(d, before, what):
    """A top-level window that was not there before (a dialog that opened), once painted."""
    window = wait_for(what, lambda: next((w for w, _ in new_windows(d, before)), None))
    return painted(d, window, what)


def gone(d, window, what):
    """Waits until `window` is no longer shown."""
    wait_for(what, lambda: window.id not in {w.id for w, _ in top_windows(d)})


def choose_file(d, main, path, what):
    """Presses "Open DBF file", types `path` into the dialog's file name box and presses Return
    once: the dialog must close and the window's title become the file's base name. That
    title is what says the program has done with the choice (it may take input meanwhile,
    from inside the dialog's loop): the file must have another base name than the one shown."""
    base = os.path.splitext(os.path.basename(path))[0]
    if title(d, main) == base:
        raise Failed("choose a file of another name than the one the title shows (%s)" % base)
    focus(d, main)
    before = {w.id for w, _ in top_windows(d)}
    click(d, main, *OPEN_BUTTON)
    dialog = new_window(d, before, "the file dialog")
    focus(d, dialog)
    # The file name box has the focus when the dialog opens, and what it proposes (the file
    # chosen last) is selected there: typing replaces it, as a person types.
    type_text(d, path)
    press_key(d, "Return")
    gone(d, dialog, "the file dialog to close after one Return (%s)" % what)
    wait_for("the title %r" % base, lambda: title(d, main) == base)


def open_table(d, main, table):
    """Presses "Table": the table must open (the program then holds its open lock) without a
    window of its own (an error box)."""
    focus(d, main)
    before = {w.id for w, _ in top_windows(d)}
    click(d, main, *TABLE_BUTTON)
    wait_for("the table %s to open, or a window" % table,
             lambda: new_windows(d, before) or lock_held(table, TABLE_OPEN_LOCK))
    opened = [t for _, t in new_windows(d, before)]
    if opened:
        raise Failed("Table opened a window: %r" % opened)

