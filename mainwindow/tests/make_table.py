#!/usr/bin/python3
"""Writes a dBASE III table for the command tests with Debian's python3-dbf, an independent
writer, so that the program's reader is not only checked against its own writer.

    make_table.py OUTPUT [LWTM_HEX ...]

The table has the fields ID N(6,0) and LWTM C(254); record n gets ID n and the bytes of the
n-th argument, given in hexadecimal ("" for an empty field). No argument: a table without
records. The bytes are stored exactly as given (the table is written in code page 437, which
maps every byte to a character and back).
"""
import os
import sys
import tempfile

import dbf


def main():
    out, values = sys.argv[1], sys.argv[2:]
    # Written under a plain name and then renamed, since python3-dbf appends ".dbf" to a
    # name such as ".dbf" that it does not take for one with that extension.
    work = tempfile.mkdtemp(dir=os.path.dirname(os.path.abspath(out)))
    plain = os.path.join(work, "fixture.dbf")
    table = dbf.Table(plain, "ID N(6,0); LWTM C(254)", dbf_type="db3", codepage="cp437")
    table.open(dbf.READ_WRITE)
    for n, value in enumerate(values, start=1):
        table.append((n, bytes.fromhex(value).decode("cp437")))
    table.close()
    os.replace(plain, out)
    os.rmdir(work)


if __name__ == "__main__":
    main()
