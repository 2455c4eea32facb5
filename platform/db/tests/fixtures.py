"""Fixture tables for the data component tests, written with python3-dbf (an independent
dBASE library) through the test support's module.

    fixtures.py DIR    writes the fixture tables into DIR

Run with Debian's /usr/bin/python3, which owns the dbf module, with the test support's Python
folder on PYTHONPATH (the tests run it so).
"""
import os
import sys

import dbf
import testsupport

GB = 'cp936'


def make(folder):
    # paper.dbf: dBASE III with a memo; records 1 and 5 (from 0) are deleted.
    path = os.path.join(folder, 'paper.dbf')
    testsupport.make_table(path, 'LWTM C(20); NUM N(8,2); FLAG L; DAY D; NOTE M',
                           [('简转繁', 3.5, True, dbf.Date(2024, 1, 2), '备注文字'),
                            ('gone', None, None, None, ''),
                            ('Hello world', -12, False, None, ''),
                            ('', None, None, None, ''),
                            ('ABxCD', None, None, None, ''),
                            ('also gone', None, None, None, ''),
                            ('  lead', None, None, None, '')],
                           dbf_type='db3', codepage=GB, deleted=(1, 5))
    testsupport.patch_record(path, 4, 1 + 2, b'\0')  # 'AB\0CD': python-dbf refuses zero bytes
    testsupport.patch_record(path, 6, 1, b'  lead')  # python-dbf drops leading blanks

    # empty.dbf: fields, no records.
    testsupport.make_table(os.path.join(folder, 'empty.dbf'), 'LWTM C(20)', [], dbf_type='db3')

    # deleted.dbf: FoxPro with a memo; deleted records at the start, in the middle and at the end.
    testsupport.make_table(os.path.join(folder, 'deleted.dbf'), 'LWTM C(10); N2 N(4,0); NOTE M',
                           [('r%d' % i, i, '注%d' % i) for i in range(8)],
                           dbf_type='fp', codepage=GB, deleted=(0, 1, 4, 7))

    # A table whose name needs a delimited identifier.
    testsupport.make_table(os.path.join(folder, 'My "odd" select.dbf'), 'LWTM C(10)', [('odd',)], dbf_type='db3')


if __name__ == '__main__':
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    make(sys.argv[1])
