#!/usr/bin/python3
"""Writes cvcode/transcode/TranscodeTables.cpp: what s2t and t2s need to read and write the
code sets in Unicode, as constant C++ data, from data shipped in Debian packages:
  - the character of every pair of code page 936 (Python's cp936 codec, which glibc's CP936
    and ICU's windows-936 agree with on every cell it assigns) and of code page 950 (cp950;
    in its extension area C6A1..C8FE only the kana that the character tables use, in
    big5hkscs' layout), 0 for a pair that stands for no character (unassigned, private
    use, code page 950's user-defined area 8140..A0FE); with the GB2312 pairs marked
    (Python's gb2312 codec), the only ones that GB2312 text holds;
  - where a character has two pairs in a code page, the one its codec writes, when that is
    not the lower (the converter writes the lower otherwise);
  - the form in Unicode of every CJK ideograph that s2t and t2s change: for s2t the first of
    OpenCC's traditional forms, each with its Taiwan variant first (STCharacters,
    TWVariants), for t2s the first simplified form (TSCharacters, TWVariantsRev), both as
    tools/char_forms.py orders them for the word data (libopencc-data).

The pairs are indexed by (lead - 0x81) * 191 + (trail - 0x40), for lead 81..FE and trail
40..FE (0x7F, and in code page 950 80..A0, no trail: always 0).

Usage:
  gen_transcode_tables.py [-o FILE]    write the data (standard output when no FILE), print counts
  gen_transcode_tables.py --check FILE compare a fresh run with FILE; exit 0 when equal, 1 when
                                       they differ, 77 when the data packages are missing
Run it with Debian's /usr/bin/python3.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_tables as gt  # noqa: E402  (the code pages and OpenCC's dictionaries)
import char_forms  # noqa: E402

OUTPUT = 'cvcode/transcode/TranscodeTables.cpp'
LEADS = range(0x81, 0xFF)
TRAILS = range(0x40, 0xFF)
CELLS = 126 * 191


def index_of(cell):
    return ((cell >> 8) - 0x81) * 191 + ((cell & 0xFF) - 0x40)


def is_ideograph(cp):
    """The CJK ideographs that s2t and t2s take as hanzi (cvcode/transcode/CodeTables.h)."""
    return (0x3400 <= cp <= 0x4DBF or 0x4E00 <= cp <= 0x9FFF or 0xF900 <= cp <= 0xFAFF
            or 0x20000 <= cp <= 0x3FFFF)


class Tables:
    def __init__(self, data):
        self.cp936 = [0] * CELLS
        self.gb2312 = set()
        for lead in LEADS:
            for trail in TRAILS:
                cell = lead << 8 | trail
                if trail == 0x7F:
                    continue
                ch = gt.decode_one(cell, 'cp936')
                if ch is not None:
                    self.cp936[index_of(cell)] = ord(ch)
                    if cell in data.gb:
                        self.gb2312.add(index_of(cell))
        self.cp950 = [0] * CELLS
        for cell, ch in data.big5.items():
            if not gt.is_big5_ext(cell) or gt.is_kana_cell(cell):
                self.cp950[index_of(cell)] = ord(ch)
        self.choices936 = self.choices(self.cp936, 'cp936')
        self.choices950 = self.choices(self.cp950, 'cp950')
        # GB2312 text is written with the pairs of code page 936: each GB2312 character's
        # pair there must be a GB2312 pair.
        chosen = self.chosen(self.cp936, self.choices936)
        self.gb2312_faults = sorted(cp for i in self.gb2312 for cp in [self.cp936[i]]
                                    if index_of(chosen[cp]) not in self.gb2312)
        self.traditional = self.forms(list(data.traditional) + list(data.taiwan), char_forms.traditional_forms, data)
        self.simplified = self.forms(list(data.simplified) + list(data.taiwan_back), char_forms.simplified_forms, data)

    @staticmethod
    def choices(chars, codec):
        """(code point, cell) for each character of two cells whose codec writes the higher."""
        cells = {}
        for i, cp in enumerate(chars):
            if cp:
                cells.setdefault(cp, []).append(0x8140 + (i // 191 << 8) + i % 191)
        out = []
        for cp, found in sorted(cells.items()):
            if len(found) > 1:
                preferred = gt.encode_cell(chr(cp), codec)
                if preferred in found and preferred != min(found):
                    out.append((cp, preferred))
        return out

    @staticmethod
    def chosen(chars, choices):
        cell_of = {}
        for i, cp in enumerate(chars):
            if cp and cp not in cell_of:
                cell_of[cp] = 0x8140 + (i // 191 << 8) + i % 191
        cell_of.update(dict(choices))
        return cell_of

    @staticmethod
    def forms(keys, order, data):
        out = {}
        for ch in keys:
            if len(ch) == 1 and is_ideograph(ord(ch)):
                form = order(ch, data)[0]
                if form != ch:
                    out[ord(ch)] = ord(form)
        return sorted(out.items())


def format_u16(name, values):
    lines = ['const std::uint16_t %s[kPairCells] = {' % name]
    for at in range(0, len(values), 12):
        lines.append('    ' + ' '.join('0x%04X,' % v if v else '0,' for v in values[at:at + 12]))
    lines.append('};')
    return '\n'.join(lines)


def format_bits(name, indexes):
    return gt.format_bits(name, indexes, CELLS, '(kPairCells + 63) / 64')


def format_pairs(name, kind, pairs):
    lines = ['const %s %s[] = {' % (kind, name)]
    for at in range(0, len(pairs), 6):
        lines.append('    ' + ' '.join('{0x%04X, 0x%04X},' % p for p in pairs[at:at + 6]))
    lines.append('    {0, 0}};  // past the last')
    lines.append('const std::size_t %sCount = %d;' % (name, len(pairs)))
    return '\n'.join(lines)


def render(t):
    codecs = gt.codec_package()
    return '\n'.join([
        '// Generated by /usr/bin/python3 tools/gen_transcode_tables.py -o %s from %s %s (codecs cp936, '
        'gb2312, cp950, big5hkscs) and libopencc-data %s (STCharacters, TWVariants, TSCharacters, '
        'TWVariantsRev, read with opencc %s); do not edit.'
        % (OUTPUT, codecs, gt.package_version(codecs), gt.package_version('libopencc-data'),
           gt.package_version('opencc')),
        '#include "TranscodeTables.h"',
        '',
        'namespace cvconvert::transcode {',
        '',
        format_u16('kCp936Chars', t.cp936),
        '',
        format_bits('kGB2312Pairs', t.gb2312),
        '',
        format_u16('kCp950Chars', t.cp950),
        '',
        format_pairs('kCp936Choices', 'CellChoice', t.choices936),
        '',
        format_pairs('kCp950Choices', 'CellChoice', t.choices950),
        '',
        format_pairs('kTraditionalForms', 'FormPair', t.traditional),
        '',
        format_pairs('kSimplifiedForms', 'FormPair', t.simplified),
        '',
        '}  // namespace cvconvert::transcode',
        '',
    ])


def report(t, out):
    print('code page 936: %d pairs of a character, %d of them GB2312\'s; code page 950: %d'
          % (sum(1 for v in t.cp936 if v), len(t.gb2312), sum(1 for v in t.cp950 if v)), file=out)
    print('characters of two pairs written by the higher: code page 936 %d, code page 950 %d'
          % (len(t.choices936), len(t.choices950)), file=out)
    print('ideographs changed: s2t %d (%d to a supplementary form), t2s %d (%d)'
          % (len(t.traditional), sum(1 for _, f in t.traditional if f > 0xFFFF),
             len(t.simplified), sum(1 for _, f in t.simplified if f > 0xFFFF)), file=out)


def main():
    args = gt.generator_arguments('Writes the code set tables and character forms of s2t and t2s.')
    if not gt.data_installed():
        print('gen_transcode_tables: the data packages (opencc, libopencc-data, unicode-data) are '
              'not installed; run tools/install-deps', file=sys.stderr)
        return gt.SKIP if args.check else 1
    tables = Tables(gt.Data())
    if tables.gb2312_faults:
        print('gen_transcode_tables: GB2312 characters written outside GB2312: %s'
              % ' '.join('U+%04X' % cp for cp in tables.gb2312_faults), file=sys.stderr)
        return 1
    text = render(tables)
    return gt.emit('gen_transcode_tables', args, text.encode('utf-8'), 'utf-8', OUTPUT,
                   lambda out: report(tables, out))


if __name__ == '__main__':
    sys.exit(main())
