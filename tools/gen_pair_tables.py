#!/usr/bin/python3
"""Writes cvcode/PairTables.cpp: the pair tables of the scan, one a direction, as constant
C++ data, and the sets of pairs that the scan copies unchanged.

A pair table has an entry for every 16-bit value: at the value that a pair's two bytes make
when read as one little-endian word (lead byte low), the converted pair in the same order.
  - GB2312/GBK to Big5: the pairs of the GB2312 grid (lead A1..F7, trail A1..FE) take GBOrder's
    word; every other pair of code page 936 (lead 81..FE, trail 40..7E or 80..FE) takes the
    Big5 (code page 950) pair of its character's traditional form: the character itself where
    code page 950 has it (a traditional character, or a symbol), else the first of OpenCC's
    traditional forms (STCharacters, each preceded by its Taiwan standard form from
    TWVariants) that code page 950 has, else 0x2020. A cell that code page 936 leaves without
    a character (its user-defined areas and a few single cells) is its own entry, and is in
    the set of pairs passed unchanged.
  - Big5/CP950 to GB2312: the Big5 pairs (lead A1..FE, trail 40..7E or A1..FE) take BIG5Order's
    word; the pairs of code page 950's user-defined area below them (lead 81..A0) are their
    own entries, in the set of pairs passed unchanged.
Entries of other values are 0 and never read. Each table has one entry more, 0, so that a
path may read the last entry as a 32-bit word.
Beside them, for each code page, the set of pairs that stand for a character of it: every
pair that the code page assigns a character (private use is none), and every pair of the
tables' grid that the tables convert to a counterpart (code page 950's kana C6E7..C7F2). What
else the rules take for a pair (an unassigned cell of the GB2312 grid, a user-defined one)
stands for no character, whatever the scan writes for it; cvconv's test of text that looks
like UTF-8 reads them so.

Code page 936 is read as Python's cp936 codec maps it and code page 950 as its cp950 codec
does (glibc's CP936 and CP950 agree with both on every cell they assign); code page 950's cells
C6A1..C8FE, which glibc and ICU leave to private use, are never a target. OpenCC's
dictionaries come from libopencc-data; GBOrder and BIG5Order as tools/gen_tables.py builds
them.

Usage:
  gen_pair_tables.py [-o FILE]    write the tables (standard output when no FILE), print counts
  gen_pair_tables.py --check FILE compare a fresh run with FILE byte for byte; exit 0 when
                                  equal, 1 when they differ, 77 when the data is missing
Run it with Debian's /usr/bin/python3.
"""

import collections
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_tables as gt  # noqa: E402  (the code pages, OpenCC's dictionaries, the tables)

SKIP = 77
OUTPUT = 'cvcode/PairTables.cpp'
NONE = gt.NONE

CP936_TRAILS = list(range(0x40, 0x7F)) + list(range(0x80, 0xFF))
CP950_TRAILS = list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF))
CP936_CELLS = [(lead << 8) | trail for lead in range(0x81, 0xFF) for trail in CP936_TRAILS]
CP950_USER_CELLS = [(lead << 8) | trail for lead in range(0x81, 0xA1) for trail in CP950_TRAILS]


def in_gb2312_grid(cell):
    return 0xA1 <= cell >> 8 <= 0xF7 and 0xA1 <= cell & 0xFF <= 0xFE


def cp950_cell(char):
    """The code page 950 pair of `char`, or None: a Big5 pair (lead A1..FE) outside
    C6A1..C8FE, which reads back as the character."""
    cell = gt.encode_cell(char, 'cp950')
    if cell is None or cell >> 8 < 0xA1 or gt.is_big5_ext(cell):
        return None
    return cell if gt.decode_one(cell, 'cp950') == char else None


def gbk_area(cell):
    """The area of a code page 936 cell outside the GB2312 grid, as the counts report it."""
    lead, trail = cell >> 8, cell & 0xFF
    if lead <= 0xA0:
        return '8140..A0FE'
    if lead >= 0xF8 and trail >= 0xA1:
        return 'F8A1..FEFE'
    if lead <= 0xA7:
        return 'A140..A7A0'
    if lead <= 0xA9:
        return 'A840..A9A0'
    return 'AA40..FEA0'


GBK_AREAS = ['8140..A0FE', 'A140..A7A0', 'A840..A9A0', 'AA40..FEA0', 'F8A1..FEFE']


def gbk_entry(cell, data):
    """(kind, word) for a code page 936 cell outside the GB2312 grid; kind is 'same' (the
    character itself), 'traditional' (a traditional form of it), 'none' (no Big5
    counterpart: 0x2020) or 'passed' (no character: the cell itself)."""
    char = gt.decode_one(cell, 'cp936')
    if char is None:
        return 'passed', cell
    own = cp950_cell(char)
    forms = data.traditional.get(char)
    if own is not None and (forms is None or char in forms):
        return 'same', own
    for form in forms or [char]:
        for candidate in data.taiwan.get(form, []) + [form]:
            target = cp950_cell(candidate)
            if target is not None:
                return ('same' if target == own else 'traditional'), target
    return ('same', own) if own is not None else ('none', NONE)


def little_endian(word):
    """A pair as the scan reads it: the lead byte low."""
    return ((word & 0xFF) << 8) | (word >> 8)


class Tables:
    """The two pair tables, their passed sets, and the counts of the GBK cells."""

    def __init__(self, data):
        gb_order = gt.build_gb_order(data)
        big5_order = gt.build_big5_order(data, gb_order)
        self.to_big5 = [0] * (1 << 16)
        self.to_gb = [0] * (1 << 16)
        self.passed_to_big5 = set()
        self.passed_to_gb = set()
        self.characters_936 = set()
        self.characters_950 = set()
        self.counts = collections.defaultdict(collections.Counter)
        self.examples = collections.defaultdict(list)
        for cell in CP936_CELLS:
            if in_gb2312_grid(cell):
                word = gb_order[gt.GB_INDEX[cell]]
            else:
                kind, word = gbk_entry(cell, data)
                for key in (gbk_area(cell), 'all'):
                    self.counts[key][kind] += 1
                if kind == 'passed':
                    self.passed_to_big5.add(little_endian(cell))
            self.to_big5[little_endian(cell)] = little_endian(word)
            if gt.decode_one(cell, 'cp936') is not None or (in_gb2312_grid(cell) and word != NONE):
                self.characters_936.add(little_endian(cell))
        for cell in gt.BIG5_CELLS:
            word = big5_order[gt.BIG5_INDEX[cell]]
            self.to_gb[little_endian(cell)] = little_endian(word)
            if gt.decode_one(cell, 'cp950') is not None or word != NONE:
                self.characters_950.add(little_endian(cell))
        for cell in CP950_USER_CELLS:
            self.to_gb[little_endian(cell)] = little_endian(cell)
            self.passed_to_gb.add(little_endian(cell))


# The counts of the cells of code page 936 outside the GB2312 grid: same, traditional, none
# (0x2020), passed (no character). A change of the data shows here first.
GBK_EXPECTED = {
    '8140..A0FE': (3536, 57, 2487, 0),
    'A140..A7A0': (0, 0, 0, 672),
    'A840..A9A0': (137, 0, 16, 39),
    'AA40..FEA0': (5146, 178, 2756, 80),
    'F8A1..FEFE': (0, 0, 0, 658),
    'all': (8819, 235, 5259, 1449),
}
KINDS = ('same', 'traditional', 'none', 'passed')


def verify(tables):
    faults = []
    for key, expected in GBK_EXPECTED.items():
        mine = tuple(tables.counts[key][k] for k in KINDS)
        if mine != expected:
            faults.append('GBK cells %s count %s, expected %s' % (key, mine, expected))
    return faults


def report(tables, out):
    print('GBK cells outside GB2312 by area (generated/expected): same character, '
          'traditional form, 0x2020, passed (no character)', file=out)
    for key, expected in GBK_EXPECTED.items():
        mine = [tables.counts[key][k] for k in KINDS]
        cells = ['%5d/%-5d' % (m, e) for m, e in zip(mine, expected)]
        flag = '' if tuple(mine) == expected else '   <- differs'
        print('  %-11s %s%s' % (key, '  '.join(cells), flag), file=out)
    print('CP950 user-defined pairs passed unchanged: %d' % len(CP950_USER_CELLS), file=out)
    print('Pairs that stand for a character: code page 936 %d, code page 950 %d'
          % (len(tables.characters_936), len(tables.characters_950)), file=out)


def format_words(name, words):
    lines = ['const std::uint16_t %s[(1 << 16) + 1] = {' % name]
    for trail in range(256):
        row = words[trail << 8:(trail + 1) << 8]
        if not any(row):
            for at in range(0, 256, 32):
                lines.append('    %s%s' % ('/* ..%02X */ ' % trail if at == 0 else '', ' '.join(['0,'] * 32)))
            continue
        for at in range(0, 256, 16):
            part = ', '.join('0x%04X' % w if w else '0' for w in row[at:at + 16])
            lines.append('    /* %02X%02X */ %s,' % (at, trail, part))
    lines.append('    0};')
    return '\n'.join(lines)


def format_bits(name, values):
    return gt.format_bits(name, values, 1 << 16, '1 << 10')


def provenance():
    codecs = gt.codec_package()
    return ('// Generated by /usr/bin/python3 tools/gen_pair_tables.py -o %s from %s %s '
            '(codecs cp936, cp950), libopencc-data %s (STCharacters, TWVariants, read with '
            'opencc %s) and the tables of tools/gen_tables.py; do not edit.'
            % (OUTPUT, codecs, gt.package_version(codecs), gt.package_version('libopencc-data'),
               gt.package_version('opencc')))


def render(tables):
    return '\n'.join([
        provenance(),
        '#include "PairTables.h"',
        '',
        'namespace cvscan::detail {',
        '',
        '// Each line: the entries of 16 values, the first named by its lead byte and trail',
        '// byte (/* A1B0 */: lead A1, trail B0, up to lead B0); /* ..1F */: the 256 values of',
        '// trail 1F, none of them a pair.',
        format_words('kToBig5Pairs', tables.to_big5),
        '',
        format_words('kToGBPairs', tables.to_gb),
        '',
        format_bits('kPassedToBig5', tables.passed_to_big5),
        '',
        format_bits('kPassedToGB', tables.passed_to_gb),
        '',
        format_bits('kCharactersOf936', tables.characters_936),
        '',
        format_bits('kCharactersOf950', tables.characters_950),
        '',
        '}  // namespace cvscan::detail',
        '',
    ])


def main():
    args = gt.generator_arguments('Writes the pair tables of the scan.')
    if not gt.data_installed():
        print('gen_pair_tables: the data packages (opencc, libopencc-data, unicode-data) are '
              'not installed; run tools/install-deps', file=sys.stderr)
        return SKIP if args.check else 1
    tables = Tables(gt.Data())
    faults = verify(tables)
    if faults and not args.output:
        report(tables, sys.stderr)
    if faults:
        print('gen_pair_tables: the tables break their rules:\n  ' + '\n  '.join(faults),
              file=sys.stderr)
        return 1
    text = render(tables)
    return gt.emit('gen_pair_tables', args, text.encode('utf-8'), 'utf-8', OUTPUT,
                   lambda out: report(tables, out))


if __name__ == '__main__':
    sys.exit(main())
