"""Fixture tables for the data component tests, made with python3-dbf (an independent
dBASE library), and read-back of tables through python3-dbfread.

    fixtures.py make DIR    writes the fixture tables into DIR
    fixtures.py hold FILE WHAT
                            takes a POSIX lock on the header (WHAT "header") or on record
                            N from 0 (WHAT N) of FILE, prints "locked", and holds it
                            until its standard input closes
    fixtures.py dump FILE   prints each live record of FILE on one line: its values
                            separated by tabs, text as GB2312 bytes, a null as <null>;
                            then a last line "deleted N"
Run with Debian's /usr/bin/python3, which owns the dbf and dbfread modules.
"""
import datetime
import fcntl
import os
import sys

import dbf
import dbfread

GB = 'cp936'


def patch_record_bytes(path, record, offset, data):
    """Overwrites bytes of a record in place (python-dbf refuses zero bytes in text)."""
    with open(path, 'r+b') as f:
        head = f.read(12)
        header_length = int.from_bytes(head[8:10], 'little')
        record_length = int.from_bytes(head[10:12], 'little')
        f.seek(header_length + record * record_length + offset)
        f.write(data)


def make(folder):
    # paper.dbf: dBASE III with a memo; records 1 and 5 (from 0) are deleted.
    path = os.path.join(folder, 'paper.dbf')
    t = dbf.Table(path, 'LWTM C(20); NUM N(8,2); FLAG L; DAY D; NOTE M',
                  dbf_type='db3', codepage=GB)
    t.open(dbf.READ_WRITE)
    t.append(('简转繁', 3.5, True, dbf.Date(2024, 1, 2), '备注文字'))
    t.append(('gone', None, None, None, ''))
    t.append(('Hello world', -12, False, None, ''))
    t.append(('', None, None, None, ''))
    t.append(('ABxCD', None, None, None, ''))
    t.append(('also gone', None, None, None, ''))
    t.append(('  lead', None, None, None, ''))
    dbf.delete(t[1])
    dbf.delete(t[5])
    t.close()
    patch_record_bytes(path, 4, 1 + 2, b'\0')  # 'AB\0CD'
    patch_record_bytes(path, 6, 1, b'  lead')  # python-dbf drops leading blanks

    # empty.dbf: fields, no records.
    t = dbf.Table(os.path.join(folder, 'empty.dbf'), 'LWTM C(20)', dbf_type='db3')
    t.open(dbf.READ_WRITE)
    t.close()

    # deleted.dbf: FoxPro with a memo; deleted records at the start, in the middle and at the end.
    t = dbf.Table(os.path.join(folder, 'deleted.dbf'), 'LWTM C(10); N2 N(4,0); NOTE M',
                  dbf_type='fp', codepage=GB)
    t.open(dbf.READ_WRITE)
    for i in range(8):
        t.append(('r%d' % i, i, '注%d' % i))
    for i in (0, 1, 4, 7):
        dbf.delete(t[i])
    t.close()

    # A table whose name needs a delimited identifier.
    t = dbf.Table(os.path.join(folder, 'My "odd" select.dbf'), 'LWTM C(10)', dbf_type='db3')
    t.open(dbf.READ_WRITE)
    t.append(('odd',))
    t.close()


def text(value):
    if value is None:
        return b'<null>'
    if isinstance(value, bytes):
        return value
    if isinstance(value, str):
        return value.encode(GB)
    if isinstance(value, bool):
        return b'True' if value else b'False'
    if isinstance(value, (datetime.date, datetime.datetime)):
        return value.isoformat().encode()
    return repr(value).encode()


def dump(path):
    table = dbfread.DBF(path, encoding=GB, char_decode_errors='strict', load=True)
    out = sys.stdout.buffer
    for record in table.records:
        out.write(b'\t'.join(text(v) for v in record.values()) + b'\n')
    out.write(b'deleted %d\n' % len(table.deleted))


def hold(path, what):
    with open(path, 'r+b') as f:
        head = f.read(12)
        if what == 'header':
            start, length = 0, 32
        else:
            record_length = int.from_bytes(head[10:12], 'little')
            start = int.from_bytes(head[8:10], 'little') + int(what) * record_length
            length = record_length
        fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB, length, start)
        print('locked', flush=True)
        sys.stdin.read()


if __name__ == '__main__':
    commands = {'make': make, 'dump': dump, 'hold': hold}
    if len(sys.argv) < 3 or sys.argv[1] not in commands:
        sys.exit(__doc__)
    commands[sys.argv[1]](*sys.argv[2:])
