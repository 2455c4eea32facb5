"""What the Python tests share, and what the C++ tests ask of Python: dBASE tables written by
python3-dbf and read back by python3-dbfread or python3-dbf, libraries independent of this
program's engine, so that the engine is not checked only against itself; and waits that end
on an event (a condition met, such as a lock that another program has taken), never after a
fixed time.
Debian's /usr/bin/python3 owns the dbf and dbfread modules. A script finds this module by
putting its folder on sys.path; the C++ tests' Python finds it on PYTHONPATH.

As a command, for the C++ tests (values and bytes pass as hexadecimal, so that any byte does):
    testsupport.py table OUT FIELDS TYPE CODEPAGE [RECORD ...]
        writes the table OUT with python3-dbf: FIELDS as python3-dbf takes them
        ("ID N(6,0); LWTM C(254)"), TYPE db3 or fp, text in CODEPAGE; each RECORD gives the
        record's values in the order of the fields, separated by commas, each the hexadecimal
        of its text (the bytes of a C or M field, the digits of a number); no RECORD gives a
        table without records
    testsupport.py records TABLE [dbfread|dbf]
        prints each record of TABLE that is not deleted, as the library reads it, on one line:
        its values in the order of the fields, separated by tabs, each the hexadecimal of its
        text (see value_bytes); then a last line "deleted N"
"""

import datetime
import fcntl
import os
import struct
import sys
import tempfile
import time

# How long a wait for something that should come at once waits before it calls it a failure:
# long, since a machine under full load may leave a process waiting for seconds.
PATIENCE = 60.0


def read_file(path):
    """The bytes of the file at `path`."""
    with open(path, "rb") as f:
        return f.read()


def write_file(path, data):
    """Writes `data` as the whole file at `path`."""
    with open(path, "wb") as f:
        f.write(data)


def make_table(path, fields, rows, dbf_type="db3", codepage=None, deleted=()):
    """Writes the table `path` with python3-dbf: `fields` ("NAME C(20); AMT N(8,2); NOTES M"),
    text in `codepage` ("cp936"; none: python3-dbf's own), the records `rows` (tuples of
    values in the order of the fields, as python3-dbf takes them: text as str, bytes for a
    binary field), then the records numbered in `deleted` (from 0) marked deleted. A memo file goes beside it under
    the table's base name. Written under a plain name and renamed into place, since
    python3-dbf adds ".dbf" to a name it does not take for a table's (".dbf", "a.b")."""
    import dbf
    folder = os.path.dirname(os.path.abspath(path))
    work = tempfile.mkdtemp(dir=folder)
    try:
        t = dbf.Table(os.path.join(work, "fixture"), fields, dbf_type=dbf_type, codepage=codepage)
        t.open(dbf.READ_WRITE)
        for row in rows:
            t.append(row)
        for i in deleted:
            dbf.delete(t[i])
        t.close()
        base = os.path.splitext(path)[0]
        for name in os.listdir(work):
            extension = os.path.splitext(name)[1]
            os.replace(os.path.join(work, name), path if extension.lower() == ".dbf" else base + extension)
    finally:
        for name in os.listdir(work):
            os.remove(os.path.join(work, name))
        os.rmdir(work)


def patch_record(path, record, offset, data):
    """Overwrites bytes of a record in place, at `offset` from its deletion flag: what
    python3-dbf will not write (a zero byte in a text, leading blanks it drops)."""
    with open(path, "r+b") as f:
        head = f.read(12)
        header_length = int.from_bytes(head[8:10], "little")
        record_length = int.from_bytes(head[10:12], "little")
        f.seek(header_length + record * record_length + offset)
        f.write(data)


def value_bytes(value):
    """A value read from a table as bytes of text: a text as its bytes as stored, a number as
    Python writes it ("42.0"), a logical True or False, a date YYYY-MM-DD, none "<null>"."""
    if value is None:
        return b"<null>"
    if isinstance(value, bytes):
        return value
    if isinstance(value, str):
        return value.encode("latin-1")
    if isinstance(value, bool):
        return b"True" if value else b"False"
    if isinstance(value, (datetime.date, datetime.datetime)):
        return value.isoformat().encode()
    return repr(value).encode()


def records(path, reader="dbfread"):
    """The records of the table `path` that are not deleted, as `reader` (python3-dbfread, or
    python3-dbf) reads them: a list of the values of each, in the order of the fields, as
    value_bytes gives them (a text field without its trailing blanks, as dbfread drops them);
    and the number of deleted records."""
    if reader == "dbfread":
        import dbfread
        table = dbfread.DBF(path, encoding="latin-1", char_decode_errors="strict", load=True)
        return [[value_bytes(v) for v in r.values()] for r in table.records], len(table.deleted)
    import dbf
    # cp437 maps every byte to a character and back: the text comes as stored.
    t = dbf.Table(path, codepage="cp437")
    t.open(dbf.READ_ONLY)
    try:
        text = [chr(t.field_info(name)[0]) == "C" for name in t.field_names]
        live, deleted = [], 0
        for r in t:
            if dbf.is_deleted(r):
                deleted += 1
                continue
            values = []
            for value, is_text in zip(r, text):
                if isinstance(value, str):
                    value = value.encode("cp437")
                    if is_text:
                        value = value.rstrip(b" ")
                values.append(value_bytes(value))
            live.append(values)
        return live, deleted
    finally:
        t.close()


def wait_until(condition, what, timeout=PATIENCE):
    """Polls `condition` until it gives a true value, and returns that; raises AssertionError
    naming `what` when `timeout` seconds pass first."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("waited %g s for %s" % (timeout, what))
        time.sleep(0.001)


def lock_held(path, offset, length=1):
    """Whether another process (or another open file description) holds a lock that excludes
    a write lock on [offset, offset + length) of the file `path`: F_GETLK asks, taking nothing."""
    flock = struct.Struct("hhqqi4x")  # struct flock on Linux: type, whence, start, length, pid
    with open(path, "rb") as f:
        answer = fcntl.fcntl(f.fileno(), fcntl.F_GETLK, flock.pack(fcntl.F_WRLCK, os.SEEK_SET, offset, length, 0))
    return flock.unpack(answer)[0] != fcntl.F_UNLCK


def _write_table(out, fields, dbf_type, codepage, *encoded):
    types = [field.split()[1][0].upper() for field in fields.split(";") if field.strip()]

    def value(kind, text):
        if kind in "CM":  # the bytes as given: the code page must map every byte (cp437 does)
            return text.decode(codepage)
        if kind in "NF":
            return float(text) if b"." in text else int(text)
        raise SystemExit("testsupport.py table: a field of type %s takes no value here" % kind)
    rows = [tuple(value(kind, bytes.fromhex(v)) for kind, v in zip(types, record.split(","))) for record in encoded]
    make_table(out, fields, rows, dbf_type, codepage)


def _print_records(path, reader="dbfread"):
    live, deleted = records(path, reader)
    for values in live:
        print("\t".join(v.hex() for v in values))
    print("deleted %d" % deleted)


if __name__ == "__main__":
    commands = {"table": _write_table, "records": _print_records}
    if len(sys.argv) < 3 or sys.argv[1] not in commands:
        sys.exit(__doc__)
    commands[sys.argv[1]](*sys.argv[2:])
