#!/usr/bin/python3
"""Drives the real gbbig5 on an X server as a person would, through the X server's test
extension (mouse clicks and key presses), and checks how it ends.

    drive-gbbig5.py GBBIG5 TABLE.dbf    (two copies of TABLE.dbf in a temporary folder are used)

Run under Xvfb (DISPLAY set; xvfb-run does it). It starts GBBIG5, then:
  1. presses "Table" before any file is chosen: the error box opens; Return dismisses it;
  2. twice, once for each copy: presses "Open DBF file", types the copy's full path into the
     dialog's file name box (the second time over the first copy, which the dialog proposes)
     and presses Return once: the dialog must close and the window's title become the copy's
     base name;
  3. presses "Table": the second copy opens (the program holds its open lock) without an
     error box;
  4. closes the main window as its close button does (WM_DELETE_WINDOW).
It passes (exit 0) when every step did what it should and gbbig5 ended with status 0.
Needs Debian's python3-xlib; the X server needs no window manager: like one, this script
gives the input focus to each new window.
"""
import os
import shutil
import subprocess
import sys
import tempfile

from Xlib import display

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testsupport", "python"))
from xdrive import (TABLE_BUTTON, Failed, choose_file, click, close, focus, gone, new_window, open_table,  # noqa: E402
                    painted, press_key, top_windows, wait_for, window_titled)


def drive(d, tables):
    main = painted(d, wait_for("the main window", lambda: window_titled(d, "Form1")), "the main window")
    focus(d, main)

    before = {w.id for w, _ in top_windows(d)}
    click(d, main, *TABLE_BUTTON)
    box = new_window(d, before, "the error box of Table without a file")
    focus(d, box)
    press_key(d, "Return")
    gone(d, box, "the error box to close")

    for run, table in enumerate(tables):
        choose_file(d, main, table, "open %d" % (run + 1))

    open_table(d, main, tables[-1])
    close(d, main)


def main():
    program = sys.argv[1]
    work = tempfile.mkdtemp(prefix="drive-gbbig5-")
    base, extension = os.path.splitext(os.path.basename(sys.argv[2]))
    # Two names, so that the title says which one the dialog took.
    tables = [os.path.join(work, base + extension), os.path.join(work, base + "-again" + extension)]
    for table in tables:
        shutil.copyfile(sys.argv[2], table)  # the program may write to what it opens
    try:
        run(program, tables)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def run(program, tables):
    proc = subprocess.Popen([program], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    d = display.Display()
    try:
        drive(d, tables)
        status = proc.wait(timeout=20)
    except Failed as e:
        proc.kill()
        output = proc.communicate()[0].decode(errors="replace")
        sys.exit("drive-gbbig5.py: %s\n%s" % (e, output))
    output = proc.communicate()[0].decode(errors="replace")
    if status != 0:
        sys.exit("drive-gbbig5.py: gbbig5 ended with %d, not 0\n%s" % (status, output))
    print("drive-gbbig5.py: every step done, gbbig5 ended with 0")


if __name__ == "__main__":
    main()
