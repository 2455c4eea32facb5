#!/usr/bin/python3
"""Drives the real window on an X server as a person would while cvconv is asked to convert the
table that the window has open, and checks that cvconv refuses to replace it and that the edit
typed in the window is kept and converted once the window is closed.

    drive-open-table-conversion.py GBBIG5_PROBE CVCONV TABLE.dbf
                                   (a copy of TABLE.dbf in a temporary folder is used)

Run under Xvfb (DISPLAY set; xvfb-run does it). GBBIG5_PROBE is the program with its report of
message boxes (GBBIG5_REPORT_BOXES), which tells this script on standard error of any box. It
starts the program, then:
  1. chooses the table with "Open DBF file" and opens it with "Table", and waits until the
     table's open lock is held (the lock that the engine holds while a table is open);
  2. clicks a cell of the grid and types digits, which opens the cell's editor;
  3. runs `cvconv gb2big5 --table --in-place` on the table: it must exit with 1 and
     "cvconv: <table>: the table is open in another program; close it there first", the file
     as it was; `cvconv gb2big5 --table -o` from it (a reader) must succeed;
  4. presses Return: the edit is written to the table (the file changes), with no box;
  5. closes the window, which must end with 0;
  6. runs `cvconv gb2big5 --table --in-place` again: now it converts the table, the edit with
     it, exactly as it converts a copy of the edited table to another file.
It passes (exit 0) when every step did what it should.
"""
import fcntl
import os
import shutil
import subprocess
import sys
import tempfile
import threading

from Xlib import display

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdrive import Failed, choose_file, click, close, open_table, press_key, type_text, wait_for, window_titled  # noqa: E402

# The middle of the grid, from the stored layout (left 20, top 65, width 397, height 248): a
# cell of a record well inside the table.
GRID_CELL = (20 + 397 // 2, 65 + 248 // 2)
OPEN_LOCK = 1 << 62  # the byte of the table file that the engine's open lock covers


def read(path):
    with open(path, "rb") as f:
        return f.read()


def held_open(table):
    """Whether another process holds the table's open lock (as the engine does while the
    table is open): an exclusive lock on its byte cannot be had."""
    with open(table, "r+b") as f:
        try:
            fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, OPEN_LOCK)
        except OSError:
            return True
        fcntl.lockf(f, fcntl.LOCK_UN, 1, OPEN_LOCK)
        return False


def cvconv(program, *args):
    r = subprocess.run([program, "gb2big5", "--table", "--quiet", *args], capture_output=True, timeout=60)
    return r.returncode, r.stderr.decode("utf-8", "replace")


def drive(d, table, program):
    main = wait_for("the main window", lambda: window_titled(d, "Form1"), 30)
    choose_file(d, main, table, "the table")
    open_table(d, main)
    wait_for("the window to hold the table open", lambda: held_open(table))

    click(d, main, *GRID_CELL)
    type_text(d, "123", 0.05)  # the first key opens the cell's editor

    before = read(table)
    status = cvconv(program, "--in-place", table)
    wanted = (1, "cvconv: %s: the table is open in another program; close it there first\n" % table)
    if status != wanted:
        raise Failed("cvconv --in-place on the open table gave %r, not %r" % (status, wanted))
    if read(table) != before or sorted(os.listdir(os.path.dirname(table))) != [os.path.basename(table)]:
        raise Failed("cvconv --in-place refused wrote something: %r" % os.listdir(os.path.dirname(table)))
    reader = os.path.join(os.path.dirname(table), "..", "read-beside.dbf")
    status = cvconv(program, table, "-o", reader)
    if status != (0, ""):
        raise Failed("cvconv -o from the open table gave %r" % (status,))

    press_key(d, "Return")
    wait_for("the edit to be written to the table", lambda: read(table) != before)
    close(d, main)


def main():
    program, converter = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="drive-open-table-")
    os.mkdir(os.path.join(work, "table"))
    table = os.path.join(work, "table", os.path.basename(sys.argv[3]))
    shutil.copyfile(sys.argv[3], table)
    try:
        run(program, converter, table)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def run(program, converter, table):
    environment = dict(os.environ, GBBIG5_REPORT_BOXES="1", QT_QPA_PLATFORM="xcb")
    original = read(table)
    proc = subprocess.Popen([program], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=environment)
    output = []

    def reader():
        for raw in proc.stderr:
            output.append(raw.decode("utf-8", "replace"))
    thread = threading.Thread(target=reader, daemon=True)
    thread.start()
    d = display.Display()
    try:
        drive(d, table, converter)
        try:
            status = proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            raise Failed("gbbig5 did not end once its window was closed")
        thread.join(5)
        if status != 0:
            raise Failed("gbbig5 ended with %d, not 0" % status)
        boxes = [line for line in output if "a box opened" in line]
        if boxes:
            raise Failed("the window opened boxes: %r" % boxes)
        edited = read(table)
        if edited.count(b"123") <= original.count(b"123"):
            raise Failed("the digits typed are not in the table")
        copy = os.path.join(os.path.dirname(table), "..", "edited.dbf")
        with open(copy, "wb") as f:
            f.write(edited)
        if cvconv(converter, copy, "-o", copy[:-4] + "-big5.dbf") != (0, ""):
            raise Failed("cvconv -o from a copy of the edited table failed")
        status = cvconv(converter, "--in-place", table)
        if status != (0, ""):
            raise Failed("cvconv --in-place on the closed table gave %r" % (status,))
        if read(table) != read(copy[:-4] + "-big5.dbf"):
            raise Failed("the table converted in place is not the edited table converted")
    except Failed as e:
        proc.kill()
        proc.wait()
        thread.join(5)
        sys.exit("drive-open-table-conversion.py: %s\n%s" % (e, "".join(output)))
    print("drive-open-table-conversion.py: cvconv --in-place was refused while the window had the table open, "
          "the edit was written, and converted once the window was closed")


if __name__ == "__main__":
    main()
