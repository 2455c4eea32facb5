#!/usr/bin/python3
"""Prints the records of a dBASE table as Debian's python3-dbfread reads them, one line per
record that is not deleted: the ID, a tab, and the LWTM bytes in hexadecimal (trailing blanks
dropped).

    read_table.py TABLE
"""
import sys

import dbfread


def main():
    for record in dbfread.DBF(sys.argv[1], raw=True):
        print(f"{int(record['ID'])}\t{record['LWTM'].rstrip(b' ').hex()}")


if __name__ == "__main__":
    main()
