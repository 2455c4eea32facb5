#!/usr/bin/python3
"""Drives the real window on an X server as a person would while another program replaces the
table it has open, and checks that the edit is refused in the error box and nothing is lost.

    drive-replaced-table.py GBBIG5_PROBE TABLE.dbf    (a copy of TABLE.dbf in a temporary folder is used)

Run under Xvfb (DISPLAY set; xvfb-run does it). GBBIG5_PROBE is the program with its report of
message boxes (GBBIG5_REPORT_BOXES), which tells this script on standard error what each box
says. It starts the program, then:
  1. chooses the table with "Open DBF file" and opens it with "Table";
  2. clicks a cell of the grid and types digits, which opens the cell's editor;
  3. replaces the table file as a converter writing it over itself does: a new file beside it,
     renamed over it;
  4. presses Return: the edit must be refused with the error box
     "<table> was replaced by another program; reopen it";
  5. answers the box and closes the window.
It passes (exit 0) when the program ended with 0, the new file is as it was written and the
old one (kept through a hard link) is as it was: what was typed went nowhere without a word.
"""
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading

from Xlib import display

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testsupport", "python"))
from xdrive import (Failed, choose_file, click, close, focus, gone, new_window, open_table, painted,  # noqa: E402
                    press_key, top_windows, type_text, wait_for, window_titled)

# The middle of the grid, from the stored layout (left 20, top 65, width 397, height 248): a
# cell of a record well inside the table.
GRID_CELL = (20 + 397 // 2, 65 + 248 // 2)


def drive(d, table, lines):
    main = painted(d, wait_for("the main window", lambda: window_titled(d, "Form1")), "the main window")
    choose_file(d, main, table, "the table")
    open_table(d, main, table)

    # The X server hands the click and the keys to the program in the order they are made.
    click(d, main, *GRID_CELL)
    type_text(d, "123")  # the first key opens the cell's editor

    old = ReplacedBy(table)
    before = {w.id for w, _ in top_windows(d)}
    press_key(d, "Return")
    box = new_window(d, before, "the error box of the refused edit")
    wanted = "gbbig5: a box opened: %s was replaced by another program; reopen it" % table
    seen = []

    def reported():
        while True:
            try:
                line = lines.get_nowait()
            except queue.Empty:
                return wanted in seen
            seen.append(line.rstrip("\n"))
    try:
        wait_for("the box's report %r" % wanted, reported)
    except Failed:
        raise Failed("the boxes said %r, not %r" % (seen, wanted))
    focus(d, box)
    press_key(d, "Return")
    gone(d, box, "the error box to close")
    close(d, main)
    return old


class ReplacedBy:
    """Replaces `table` by a new file renamed over it, keeping the old one through a hard link."""

    def __init__(self, table):
        self.table = table
        self.kept = table + ".old"
        os.link(table, self.kept)
        with open(table, "rb") as f:
            self.old_bytes = f.read()
        new = bytearray(self.old_bytes)  # the same table written anew, on another day
        new[3] = new[3] % 28 + 1
        self.new_bytes = bytes(new)
        fresh = table + ".new"
        with open(fresh, "wb") as f:
            f.write(self.new_bytes)
        os.rename(fresh, table)

    def check(self):
        with open(self.table, "rb") as f:
            if f.read() != self.new_bytes:
                raise Failed("the new table file was written to")
        with open(self.kept, "rb") as f:
            if f.read() != self.old_bytes:
                raise Failed("the replaced table file was written to")


def main():
    program = sys.argv[1]
    work = tempfile.mkdtemp(prefix="drive-replaced-")
    table = os.path.join(work, os.path.basename(sys.argv[2]))
    shutil.copyfile(sys.argv[2], table)
    try:
        run(program, table)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def run(program, table):
    environment = dict(os.environ, GBBIG5_REPORT_BOXES="1", QT_QPA_PLATFORM="xcb")
    proc = subprocess.Popen([program], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=environment)
    lines = queue.Queue()
    output = []

    def read():
        for raw in proc.stderr:
            line = raw.decode("utf-8", "replace")
            output.append(line)
            lines.put(line)
    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    d = display.Display()
    try:
        replaced = drive(d, table, lines)
        status = proc.wait(timeout=20)
        reader.join(5)
        replaced.check()
    except Failed as e:
        proc.kill()
        proc.wait()
        reader.join(5)
        sys.exit("drive-replaced-table.py: %s\n%s" % (e, "".join(output)))
    if status != 0:
        sys.exit("drive-replaced-table.py: gbbig5 ended with %d, not 0\n%s" % (status, "".join(output)))
    print("drive-replaced-table.py: the edit was refused in the error box, nothing was written, gbbig5 ended with 0")


if __name__ == "__main__":
    main()
