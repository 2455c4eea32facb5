#!/usr/bin/python3
"""Writes cvcode/CvcodeTables.cpp: the tables GBOrder (GB2312 to Big5) and BIG5Order
(Big5 to GB2312) as constant C++ data.

Everything comes from data shipped in Debian packages:
  - GB2312 cells as Python's cp936 codec maps them (only the cells GB2312 assigns, as the
    gb2312 codec tells), Big5 cells as its cp950 codec maps them, except the extension area
    C6A1..C8FE, taken in the layout of its big5hkscs codec (kana at C6E7..C7F2);
  - simplified and traditional forms from OpenCC's character dictionaries (libopencc-data,
    read through opencc_dict from the opencc package) and from Unihan's variants
    (unicode-data);
  - the small curated lists below, for symbols that the other code set has only as a
    look-alike, and for the few hanzi where the tables deliberately depart from the data.

Usage:
  gen_tables.py [-o FILE]    write the tables (standard output when no FILE), print counts
  gen_tables.py --check FILE compare a fresh run with FILE byte for byte; exit 0 when equal,
                             1 when they differ, 77 when the data packages are missing
Run it with Debian's /usr/bin/python3: the codecs and the package versions come from there.
"""

import argparse
import bz2
import collections
import os
import subprocess
import sys
import tempfile
import unicodedata

SKIP = 77  # exit status of --check when the data is not installed (ctest SKIP_RETURN_CODE)

OPENCC_DIR = '/usr/share/opencc'
UNIHAN_VARIANTS = '/usr/share/unicode/Unihan_Variants.txt.bz2'
OUTPUT = 'cvcode/CvcodeTables.cpp'

NONE = 0x2020  # table word of a pair without counterpart

# ---------------------------------------------------------------------------------------
# Grids and their index arithmetic

GB_LEADS = range(0xA1, 0xF8)
GB_TRAILS = range(0xA1, 0xFF)
BIG5_LEADS = range(0xA1, 0xFF)
BIG5_TRAILS = list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF))
GB_SIZE = 87 * 94
BIG5_SIZE = 94 * 157
GB_CELLS = [(lead << 8) | trail for lead in GB_LEADS for trail in GB_TRAILS]
BIG5_CELLS = [(lead << 8) | trail for lead in BIG5_LEADS for trail in BIG5_TRAILS]
GB_INDEX = {cell: i for i, cell in enumerate(GB_CELLS)}
BIG5_INDEX = {cell: i for i, cell in enumerate(BIG5_CELLS)}


def gb_area(cell):
    """The row group of a GB2312 cell, as the counts report it."""
    lead = cell >> 8
    if lead <= 0xA9:
        return '%02X' % lead
    if lead <= 0xAF:
        return 'AA..AF'
    return 'B0..D7' if lead <= 0xD7 else 'D8..F7'


BIG5_AREAS = [('A140..A3BF', 0xA140, 0xA3BF), ('A3C0..A3FE', 0xA3C0, 0xA3FE),
              ('A440..C67E', 0xA440, 0xC67E), ('C6A1..C8FE', 0xC6A1, 0xC8FE),
              ('C940..F9D5', 0xC940, 0xF9D5), ('F9D6..F9FE', 0xF9D6, 0xF9FE),
              ('FA40..FEFE', 0xFA40, 0xFEFE)]


def big5_area(cell):
    i = BIG5_INDEX[cell]
    for name, first, last in BIG5_AREAS:
        if BIG5_INDEX[first] <= i <= BIG5_INDEX[last]:
            return name
    raise AssertionError('cell %04X in no area' % cell)


def is_big5_ext(cell):
    return 0xC6A1 <= cell <= 0xC8FE


def is_kana_cell(cell):
    return 0xC6E7 <= cell <= 0xC7F2


def decode_one(cell, codec):
    try:
        text = bytes([cell >> 8, cell & 0xFF]).decode(codec)
    except UnicodeDecodeError:
        return None
    if len(text) != 1 or 0xE000 <= ord(text) <= 0xF8FF:  # private use is no character
        return None
    return text


def encode_cell(char, codec):
    try:
        raw = char.encode(codec)
    except UnicodeEncodeError:
        return None
    return (raw[0] << 8) | raw[1] if len(raw) == 2 else None


def load_gb():
    """Cell -> character of every cell GB2312 assigns, in cp936's reading."""
    grid = {}
    for cell in GB_CELLS:
        if decode_one(cell, 'gb2312') is not None:
            grid[cell] = decode_one(cell, 'cp936')
    return grid


def load_big5():
    """Cell -> character of every assigned Big5 cell (cp950; big5hkscs in C6A1..C8FE)."""
    grid = {}
    for cell in BIG5_CELLS:
        char = decode_one(cell, 'big5hkscs' if is_big5_ext(cell) else 'cp950')
        if char is not None:
            grid[cell] = char
    return grid


def reverse(grid, codec, usable=lambda cell: True):
    """Character -> cell. Where a character has two cells, the codec's own choice wins."""
    cells = collections.defaultdict(list)
    for cell, char in grid.items():
        if usable(cell):
            cells[char].append(cell)
    result = {}
    for char, found in cells.items():
        preferred = encode_cell(char, codec)
        result[char] = preferred if preferred in found else min(found)
    return result


# ---------------------------------------------------------------------------------------
# Simplified and traditional forms

def opencc_entries(name):
    """Key -> its values, in OpenCC's order, from one dictionary (characters or phrases)."""
    with tempfile.TemporaryDirectory() as tmp:
        text = os.path.join(tmp, name + '.txt')
        subprocess.run(['opencc_dict', '-i', os.path.join(OPENCC_DIR, name + '.ocd2'),
                        '-o', text, '-f', 'ocd2', '-t', 'text'],
                       check=True, stdout=subprocess.DEVNULL)
        with open(text, encoding='utf-8') as f:
            entries = {}
            for line in f:
                key, _, values = line.rstrip('\n').partition('\t')
                entries[key] = values.split(' ')
            return entries


def opencc_pairs(name):
    """Character -> its forms, in OpenCC's order, from one character dictionary."""
    return {key: [v for v in values if len(v) == 1]
            for key, values in opencc_entries(name).items() if len(key) == 1}


def unihan_variants():
    """(kind, character) -> variant characters, from Unihan_Variants."""
    variants = collections.defaultdict(list)
    with bz2.open(UNIHAN_VARIANTS, 'rt', encoding='utf-8') as f:
        for line in f:
            if line.startswith('#') or not line.strip():
                continue
            code, kind, values = line.rstrip('\n').split('\t')
            char = chr(int(code[2:], 16))
            for value in values.split(' '):
                variants[(kind, char)].append(chr(int(value.split('<')[0][2:], 16)))
    return variants


# ---------------------------------------------------------------------------------------
# Curated lists. Each entry says why the table departs from "same character".

# GB2312 symbols that Big5 lacks (or must give up to another cell), mapped to the Big5
# symbol drawn most like them.
GB_LOOKALIKES = {
    0xA1A4: (0xA145, 'middle dot to the hyphenation point, the centred dot of Big5 text'),
    0xA1AD: (0xA14C, 'ellipsis to the two-dot leader: A14B goes to the dashed line A9A8'),
    0xA1C3: (0xA14A, 'ratio to the two-dot leader drawn upright'),
    0xA1C4: (0xA173, 'logical and to the upright angle bracket, drawn as a wide caret'),
    0xA1C5: (0xA174, 'logical or to the upright angle bracket, drawn as a wide vee'),
    0xA1D7: (0xA1E3, 'reversed tilde to A1E3, which the big5 codec reads as the tilde operator'),
    0xA1FE: (0xA2A4, 'geta mark to the double horizontal line A2A4, two thick bars'),
    0xA1C6: (0xA355, 'n-ary summation to the Greek capital sigma'),
    0xA1C7: (0xA353, 'n-ary product to the Greek capital pi'),
    0xA1D0: (0xA15F, 'arc to the upright left parenthesis, drawn as an arc'),
    0xA1D6: (0xA1DC, 'almost equal to the approximately-equal sign'),
    0xA1DC: (0xA1D8, 'less-than-or-equal to less-than over equal'),
    0xA1DD: (0xA1D9, 'greater-than-or-equal to greater-than over equal'),
    0xA1E5: (0xA1AA, 'double prime to the double prime quotation mark'),
    0xA3A7: (0xA1AC, 'full-width apostrophe to the prime'),
    0xA3E0: (0xA1AB, 'full-width grave accent to the reversed prime'),
    0xA3FC: (0xA1FD, 'full-width vertical line to the divides sign'),
    0xA9A6: (0xA157, 'light vertical to the upright em dash'),
    0xA9A8: (0xA14B, 'light dashed horizontal to the ellipsis'),
}

# GB2312 symbols that hold no counterpart although Big5 has the character.
GB_NONE = {
    0xA1A1: 'ideographic space: none, so that it becomes two ASCII spaces, its width',
    0xA1E4: 'prime: its Big5 cell A1AC is the full-width apostrophe\'s',
    0xA6B0: 'Greek capital pi: its Big5 cell A353 is the n-ary product\'s',
    0xA6B2: 'Greek capital sigma: its Big5 cell A355 is the n-ary summation\'s',
}

# Big5 symbols that GB2312 lacks, mapped to the GB2312 symbol drawn most like them. Where
# GBOrder maps a GB2312 symbol to a Big5 symbol that GB2312 lacks, the way back is taken
# from GBOrder (big5_symbol) and is not repeated here.
BIG5_LOOKALIKES = {
    0xA156: (0xA9A5, 'en dash to the heavy horizontal line'),
    0xA14D: (0xA3AC, 'small comma to the full-width comma'),
    0xA14E: (0xA1A2, 'small ideographic comma to the ideographic comma'),
    0xA14F: (0xA3AE, 'small full stop to the full-width full stop'),
    0xA151: (0xA3BB, 'small semicolon to the full-width semicolon'),
    0xA152: (0xA3BA, 'small colon to the full-width colon'),
    0xA153: (0xA3BF, 'small question mark to the full-width question mark'),
    0xA154: (0xA3A1, 'small exclamation mark to the full-width exclamation mark'),
    0xA1C2: (0xA1A5, 'macron (overline in the big5 codec) to the modifier letter macron'),
    0xA2A5: (0xA9C1, 'vertical single and right double to vertical light and right heavy'),
    0xA2A6: (0xA9E3, 'vertical single and horizontal double to vertical light and '
                     'horizontal heavy'),
    0xA2A7: (0xA9C9, 'vertical single and left double to vertical light and left heavy'),
    0xA353: (0xA1C7, 'Greek capital pi to the n-ary product, as GBOrder pairs them'),
    0xA355: (0xA1C6, 'Greek capital sigma to the n-ary summation, as GBOrder pairs them'),
}

# Big5 symbols that hold no counterpart although GB2312 has the character.
BIG5_NONE = {
    0xA140: 'ideographic space: none, so that it becomes two ASCII spaces, its width',
}
BIG5_NONE.update({cell: 'Roman numerals one to ten: none this way, like the Hangzhou '
                        'numerals A2C3..A2CB after them (GBOrder maps GB2312 A2F1..A2FA here)'
                  for cell in range(0xA2B9, 0xA2C3)})

# Hanzi where the tables depart from "same character, else the traditional (simplified)
# form"; None gives no counterpart.
GB_HANZI = {
    0xB0CE: (0xBCB7, 'U+62D4 to U+64A5, the traditional form of its look-alike U+62E8'),
    0xB2CE: (0xB0D1, 'U+53C2 to its traditional form U+53C3'),
    0xC8FE: (0xB0D1, 'U+53C1, the formal three, to U+53C3'),
    0xC3D6: (0xC0B1, 'U+5F25 to its traditional form U+5F4C'),
    0xE5F4: (0xC0B1, 'U+5F2D to the look-alike U+5F4C'),
    0xCFF3: (0xB9B3, 'U+8C61 to U+50CF, its traditional form where it means "likeness"'),
    0xD7C5: (0xB5DB, 'U+7740 to U+8457, its traditional form'),
    0xE3E8: (0xCB53, 'U+6C68 to the look-alike U+6C69'),
    0xE3E9: (0xA851, 'U+6C69 to the look-alike U+6C68'),
    0xCDAE: (0xCB78, 'U+5F64 to the look-alike U+809C'),
    0xEBC0: (0xA7CD, 'U+809C to the look-alike U+5F64'),
    0xB9E8: (None, 'U+7845 is silicon on the mainland, written U+77FD in Big5 text'),
    0xBFE6: (None, 'U+630E "carry on the arm": none, by decision for these tables'),
}

# The Big5 pairs that two GB2312 cells share; every other pair is the value of one cell.
GB_SHARED = {
    0xBCB7: (0xB0CE, 0xB2A6), 0xB0D1: (0xB2CE, 0xC8FE), 0xABE1: (0xBAF3, 0xE1E1),
    0xC0B1: (0xC3D6, 0xE5F4), 0xB9B3: (0xCFF1, 0xCFF3), 0xA9F3: (0xD3DA, 0xECB6),
    0xBE6C: (0xD3E0, 0xE2C5), 0xB5DB: (0xD6F8, 0xD7C5),
}

BIG5_HANZI = {
    0xC972: (None, 'U+5B81: GB2312 C4FE stands for U+5BE7 in the other direction'),
    0xA7CD: (0xEBC0, 'U+5F64 to the look-alike U+809C'),
    0xF5CC: (0xBBB6, 'U+61FD, a semantic variant of U+6B61, to U+6B22'),
    0xF94E: (0xBBB6, 'U+8B99, an old form of U+6B61, to U+6B22'),
    0xF9C2: (0xBBB6, 'U+9A69, an old form of U+6B61, to U+6B22'),
}

# The one entry of the Big5 extension area that is not 0x2020.
BIG5_EXTENSION = {0xC6E7: (0xEBCA, 'GB2312 EBCA, U+80E7, by decision for these tables')}


# ---------------------------------------------------------------------------------------
# Building the tables

class Data:
    """The published data, loaded once."""

    def __init__(self):
        self.gb = load_gb()
        self.big5 = load_big5()
        self.gb_cell = reverse(self.gb, 'cp936')
        # Values of GBOrder: the extension area offers its kana only.
        self.big5_cell = reverse(self.big5, 'cp950',
                                 lambda cell: not is_big5_ext(cell) or is_kana_cell(cell))
        self.traditional = opencc_pairs('STCharacters')
        self.taiwan = opencc_pairs('TWVariants')
        self.taiwan_back = opencc_pairs('TWVariantsRev')
        self.simplified = opencc_pairs('TSCharacters')
        self.variants = unihan_variants()


def is_hanzi(char):
    return unicodedata.name(char, '').startswith('CJK UNIFIED IDEOGRAPH')


def cp950_disputed(char, big5_cell):
    """Whether the two published Big5 mappings (cp950, big5) disagree about `char`."""
    return encode_cell(char, 'big5') != big5_cell


def box_counterpart(char, thicker, grid, reverse_map, cells=None):
    """The box-drawing character named like `char` with LIGHT/SINGLE words replaced,
    where the grid has it (within `cells` when given)."""
    name = unicodedata.name(char, '')
    if not name.startswith('BOX DRAWINGS'):
        return None
    words = [thicker.get(w, w) for w in name.split(' ')]
    try:
        other = unicodedata.lookup(' '.join(words))
    except KeyError:
        return None
    if cells is not None:
        found = [c for c in cells if grid.get(c) == other]
        return found[0] if found else None
    return reverse_map.get(other)


def gb_symbol(cell, char, data):
    """GBOrder entry of a symbol row A1..A9."""
    if cell in GB_NONE:
        return NONE
    if cell in GB_LOOKALIKES:
        return GB_LOOKALIKES[cell][0]
    lead = cell >> 8
    if lead == 0xA9 and 'HEAVY' in unicodedata.name(char):
        # Heavy and mixed heavy-and-light lines to the double and mixed double-and-single
        # lines of the Big5 extension F9DD..F9F9, named alike.
        target = box_counterpart(char, {'HEAVY': 'DOUBLE', 'LIGHT': 'SINGLE'}, data.big5, None,
                                 range(0xF9DD, 0xF9FA))
        return target if target else NONE
    target = data.big5_cell.get(char)
    if target is None:
        return NONE
    if is_big5_ext(target):
        return target if lead in (0xA4, 0xA5) else NONE
    if cp950_disputed(char, target):
        # Where the published Big5 mappings put the character elsewhere, or nowhere, the
        # table follows the other mapping: the cp950 cell is not certain to hold it.
        other = encode_cell(char, 'big5')
        return other if other in data.big5 else NONE
    return target


def lookalikes_back(gb_order, data):
    """Big5 cell -> the GB2312 symbol that GBOrder maps there, for cells whose character is
    not that symbol's."""
    back = {}
    for cell, value in zip(GB_CELLS, gb_order):
        if (is_gb_symbol_cell(cell) and value != NONE and cell in data.gb
                and data.big5.get(value) != data.gb[cell]):
            back[value] = cell
    return back


def big5_symbol(cell, char, data, back):
    """BIG5Order entry of the symbol area A140..A3BF."""
    if cell in BIG5_NONE:
        return NONE
    if cell in BIG5_LOOKALIKES:
        return BIG5_LOOKALIKES[cell][0]
    heavy = box_counterpart(char, {'LIGHT': 'HEAVY'}, data.gb, data.gb_cell)
    if heavy is not None:
        # Big5's light lines go to GB2312's heavy lines of the same shape (the light cross
        # A271 to the heavy cross A9EF): one weight up, as GBOrder takes GB2312's heavy
        # lines to Big5's double ones.
        return heavy
    target = data.gb_cell.get(char)
    # The Hangzhou numerals ten and thirty (A2CC, A2CE) read as hanzi that Big5 also has
    # among its hanzi; both cells stand for the hanzi.
    if (target is not None and decode_one(target, 'gb2312') == char
            and (is_hanzi(char) or not cp950_disputed(char, cell))):
        return target
    # GB2312 lacks the character, or the published mappings disagree about one of the two
    # cells: where GBOrder maps a GB2312 symbol here as a look-alike, go back there.
    return back.get(cell, NONE)


def gb_hanzi_candidates(char, data):
    """Big5 pairs for a GB2312 hanzi, best first: OpenCC's traditional forms in its order,
    each preceded by its Taiwan standard form where OpenCC's TWVariants gives one (Big5 is
    Taiwan's code set), the character itself among them where OpenCC keeps it (U+540E gives
    U+5F8C first); then the character itself; then Unihan's traditional variants."""
    forms = []
    for form in data.traditional.get(char, []):
        forms += data.taiwan.get(form, []) + [form]
    candidates = []
    for form in forms + [char] + data.variants.get(('kTraditionalVariant', char), []):
        target = data.big5_cell.get(form)
        if target is not None and not is_big5_ext(target) and target not in candidates:
            candidates.append(target)
    return candidates


def big5_hanzi(cell, char, data):
    """GB2312 pair for a Big5 hanzi: the character itself where GB2312 has it, else the
    first GB2312 hanzi among OpenCC's simplified forms, then those of the character's
    mainland form where OpenCC's TWVariantsRev gives one, then Unihan's simplified
    variants. Semantic variants are not taken: they include characters of other meaning
    (U+59B3 "you" has U+5976 "milk" among them)."""
    if cell in BIG5_HANZI:
        return BIG5_HANZI[cell][0] or NONE
    target = data.gb_cell.get(char)
    if target is not None:
        return target
    forms = list(data.simplified.get(char, []))
    for mainland in data.taiwan_back.get(char, []):
        forms += data.simplified.get(mainland, []) + [mainland]
    for form in forms + data.variants.get(('kSimplifiedVariant', char), []):
        target = data.gb_cell.get(form)
        if target is not None and not is_gb_symbol_cell(target):
            return target
    return NONE


def is_gb_symbol_cell(cell):
    return cell < 0xB0A1


def is_big5_hanzi_cell(cell):
    return big5_area(cell) in ('A440..C67E', 'C940..F9D5')




def build_gb_order(data):
    table = []
    for cell in GB_CELLS:
        char = data.gb.get(cell)
        if char is None:
            table.append(NONE)
        elif is_gb_symbol_cell(cell):
            table.append(gb_symbol(cell, char, data))
        elif cell in GB_HANZI:
            table.append(GB_HANZI[cell][0] or NONE)
        else:
            candidates = gb_hanzi_candidates(char, data)
            table.append(candidates[0] if candidates else NONE)
    resolve_shared_values(table, data)
    return table


def resolve_shared_values(table, data):
    """A Big5 pair is the value of one GB2312 cell only, but for the pairs of GB_SHARED.
    Where the data leads several cells to one pair, a cell of GB_HANZI keeps it, else the
    cell whose own character it is, else the first; each other cell takes its next
    candidate that no cell holds, or none."""
    holders = collections.defaultdict(list)
    for cell, value in zip(GB_CELLS, table):
        if value != NONE:
            holders[value].append(cell)
    for value, cells in sorted(holders.items()):
        if len(cells) < 2 or value in GB_SHARED:
            continue
        if any(is_gb_symbol_cell(c) for c in cells):
            raise SystemExit('gen_tables: GB2312 symbols %s share the Big5 pair %04X; fix '
                             'the curated lists' % (', '.join('%04X' % c for c in cells), value))
        keeper = next((c for c in cells if c in GB_HANZI),
                      next((c for c in cells if data.gb[c] == data.big5[value]), cells[0]))
        for cell in cells:
            if cell == keeper:
                continue
            if cell in GB_HANZI:
                raise SystemExit('gen_tables: GB_HANZI gives %04X and %04X the Big5 pair %04X'
                                 % (keeper, cell, value))
            free = [t for t in gb_hanzi_candidates(data.gb[cell], data)
                    if t not in holders]
            table[GB_INDEX[cell]] = free[0] if free else NONE
            holders[value].remove(cell)
            if free:
                holders[free[0]].append(cell)


def build_big5_order(data, gb_order):
    back = lookalikes_back(gb_order, data)
    table = []
    for cell in BIG5_CELLS:
        char = data.big5.get(cell)
        if cell in BIG5_EXTENSION:
            table.append(BIG5_EXTENSION[cell][0])
        elif char is None:
            table.append(NONE)
        elif cell <= 0xA3BF:
            table.append(big5_symbol(cell, char, data, back))
        elif is_big5_hanzi_cell(cell):
            table.append(big5_hanzi(cell, char, data))
        else:
            table.append(NONE)
    return table


# ---------------------------------------------------------------------------------------
# Counts, beside the figures that the tables are meant to have

GB_EXPECTED = {  # rows: same, other, none in an assigned cell, none in an unassigned cell
    'A1': (60, 14, 20, 0), 'A2': (10, 0, 62, 22), 'A3': (84, 5, 5, 0), 'A4': (83, 0, 0, 11),
    'A5': (86, 0, 0, 8), 'A6': (46, 0, 2, 46), 'A7': (0, 0, 66, 28), 'A8': (37, 0, 26, 31),
    'A9': (10, 31, 35, 18), 'AA..AF': (0, 0, 0, 564), 'B0..D7': (2438, 1309, 8, 5),
    'D8..F7': (1782, 935, 291, 0), 'all': (4636, 2294, 515, 733),
}
BIG5_EXPECTED = {  # areas: cells, same, other, none
    'A140..A3BF': (408, 231, 42, 135), 'A3C0..A3FE': (63, 0, 0, 63),
    'A440..C67E': (5401, 3313, 1927, 161), 'C6A1..C8FE': (408, 0, 1, 407),
    'C940..F9D5': (7652, 975, 622, 6055), 'F9D6..F9FE': (41, 0, 0, 41),
    'FA40..FEFE': (785, 0, 0, 785), 'all': (14758, 4519, 2592, 7647),
}
RELATIONS_EXPECTED = {
    'GBOrder values held by two cells': 8,
    'BIG5Order values held by more than one cell': 362,
    'BIG5Order cells holding such a value': 755,
    'there and back pairs': 6667,
    'GBOrder entries leading to a 0x2020 Big5 cell': 225,
    'GBOrder entries leading to another GB2312 pair': 38,
    'BIG5Order entries leading to a 0x2020 GB2312 cell': 15,
    'BIG5Order entries leading to another Big5 pair': 429,
}


def gb_counts(gb_order, data):
    counts = collections.defaultdict(lambda: [0, 0, 0, 0])
    for cell, value in zip(GB_CELLS, gb_order):
        char = data.gb.get(cell)
        if char is None:
            column = 3
        elif value == NONE:
            column = 2
        else:
            column = 0 if data.big5.get(value) == char else 1
        for key in (gb_area(cell), 'all'):
            counts[key][column] += 1
    return counts


def big5_counts(big5_order, data):
    counts = collections.defaultdict(lambda: [0, 0, 0, 0])
    for cell, value in zip(BIG5_CELLS, big5_order):
        if value == NONE:
            column = 3
        else:
            column = 1 if data.gb.get(value) == data.big5.get(cell) else 2
        for key in (big5_area(cell), 'all'):
            counts[key][0] += 1
            counts[key][column] += 1
    return counts


def relations(gb_order, big5_order):
    gb_held = collections.Counter(v for v in gb_order if v != NONE)
    big5_held = collections.Counter(v for v in big5_order if v != NONE)
    shared = [n for n in big5_held.values() if n > 1]
    back = 0
    gb_to_none = gb_to_other = big5_to_none = big5_to_other = 0
    for cell, value in zip(GB_CELLS, gb_order):
        if value == NONE:
            continue
        there = big5_order[BIG5_INDEX[value]]
        if there == cell:
            back += 1
        elif there == NONE:
            gb_to_none += 1
        else:
            gb_to_other += 1
    for cell, value in zip(BIG5_CELLS, big5_order):
        if value == NONE:
            continue
        there = gb_order[GB_INDEX[value]]
        if there == NONE:
            big5_to_none += 1
        elif there != cell:
            big5_to_other += 1
    return {
        'GBOrder values held by two cells': sum(1 for n in gb_held.values() if n > 1),
        'BIG5Order values held by more than one cell': len(shared),
        'BIG5Order cells holding such a value': sum(shared),
        'there and back pairs': back,
        'GBOrder entries leading to a 0x2020 Big5 cell': gb_to_none,
        'GBOrder entries leading to another GB2312 pair': gb_to_other,
        'BIG5Order entries leading to a 0x2020 GB2312 cell': big5_to_none,
        'BIG5Order entries leading to another Big5 pair': big5_to_other,
    }


HANZI_ROWS = ('B0..D7', 'D8..F7', 'all')
HANZI_AREAS = ('A440..C67E', 'C940..F9D5', 'all')


def verify(gb_order, big5_order, data):
    """The faults that forbid writing the tables: a count outside the hanzi that is not the
    expected one, or a shared Big5 pair other than those of GB_SHARED."""
    faults = []
    counts = gb_counts(gb_order, data)
    for key, expected in GB_EXPECTED.items():
        if key not in HANZI_ROWS and tuple(counts[key]) != expected:
            faults.append('GBOrder row %s counts %s, expected %s' % (key, counts[key], expected))
    counts = big5_counts(big5_order, data)
    for key, expected in BIG5_EXPECTED.items():
        if key not in HANZI_AREAS and tuple(counts[key]) != expected:
            faults.append('BIG5Order area %s counts %s, expected %s'
                          % (key, counts[key], expected))
    holders = collections.defaultdict(list)
    for cell, value in zip(GB_CELLS, gb_order):
        if value != NONE:
            holders[value].append(cell)
    shared = {value: tuple(cells) for value, cells in holders.items() if len(cells) > 1}
    if shared != GB_SHARED:
        faults.append('GBOrder shares %s, expected %s' % (
            sorted('%04X' % v for v in shared), sorted('%04X' % v for v in GB_SHARED)))
    return faults


def report(gb_order, big5_order, data, out):
    def row(label, mine, expected, width=11):
        cells = ['%5d/%-5d' % (m, e) for m, e in zip(mine, expected)]
        flag = '' if tuple(mine) == tuple(expected) else '   <- differs'
        print('  %-*s %s%s' % (width, label, '  '.join(cells), flag), file=out)

    print('GBOrder by rows (generated/expected): same, other, 0x2020 assigned, '
          '0x2020 unassigned', file=out)
    counts = gb_counts(gb_order, data)
    for key in GB_EXPECTED:
        row(key, counts[key], GB_EXPECTED[key])
    print('BIG5Order by areas (generated/expected): cells, same, other, 0x2020', file=out)
    counts = big5_counts(big5_order, data)
    for key in BIG5_EXPECTED:
        row(key, counts[key], BIG5_EXPECTED[key])
    print('Relations (generated/expected)', file=out)
    for key, value in relations(gb_order, big5_order).items():
        row(key, [value], [RELATIONS_EXPECTED[key]], width=50)


# ---------------------------------------------------------------------------------------
# Output

def package_version(package):
    """The upstream version of an installed Debian package: without the Debian revision,
    which changes with security updates that leave the data alone."""
    result = subprocess.run(['dpkg-query', '-W', '-f=${Version}', package],
                            capture_output=True, text=True)
    if result.returncode != 0 or not result.stdout.strip():
        return 'unknown'
    return result.stdout.strip().rsplit('-', 1)[0]


def codec_package():
    """The Debian package that ships Python's CJK codecs."""
    import _codecs_tw
    result = subprocess.run(['dpkg-query', '-S', os.path.realpath(_codecs_tw.__file__)],
                            capture_output=True, text=True)
    return result.stdout.split(':')[0] if result.returncode == 0 else 'python3'


def provenance():
    codecs = codec_package()
    return ('// Generated by /usr/bin/python3 tools/gen_tables.py -o %s from %s %s '
            '(codecs cp936, gb2312, cp950, big5, big5hkscs), libopencc-data %s '
            '(STCharacters, TSCharacters, TWVariants, TWVariantsRev, read with opencc %s) '
            'and unicode-data %s (Unihan_Variants); do not edit.'
            % (OUTPUT, codecs, package_version(codecs), package_version('libopencc-data'),
               package_version('opencc'), package_version('unicode-data')))


def format_table(name, size, table, cells, line_breaks):
    lines = ['const std::uint16_t %s[%s] = {' % (name, size)]
    line = []
    for cell, value in zip(cells, table):
        if line and (cell in line_breaks):
            lines.append(' '.join(line))
            line = []
        if not line:
            line.append('    /* %04X */' % cell)
        line.append('0x%04X,' % value)
    lines.append(' '.join(line))
    lines.append('};')
    return '\n'.join(lines)


def render(gb_order, big5_order):
    # Sixteen words a line; a line never runs across a row of the grid or, in Big5, across
    # the gap between the trail bytes 0x7E and 0xA1.
    gb_breaks = {c for c in GB_CELLS if ((c & 0xFF) - 0xA1) % 16 == 0}
    big5_breaks = {c for c in BIG5_CELLS
                   if (0x40 <= (c & 0xFF) <= 0x7E and ((c & 0xFF) - 0x40) % 16 == 0)
                   or ((c & 0xFF) >= 0xA1 and ((c & 0xFF) - 0xA1) % 16 == 0)}
    return '\n'.join([
        provenance(),
        '#include "Cvcode.h"',
        '',
        '// GB2312 to Big5: 87 rows A1..F7 of 94 cells A1..FE; each word is the Big5 pair of',
        '// the counterpart, or 0x2020.',
        format_table('GBOrder', 'kGBOrderSize', gb_order, GB_CELLS, gb_breaks),
        '',
        '// Big5 to GB2312: 94 rows A1..FE of 157 cells 40..7E, A1..FE; each word is the',
        '// GB2312 pair of the counterpart, or 0x2020.',
        format_table('BIG5Order', 'kBIG5OrderSize', big5_order, BIG5_CELLS, big5_breaks),
        '',
    ])


def generator_arguments(description):
    """The command line of a generator: -o FILE, or --check FILE."""
    parser = argparse.ArgumentParser(description=description)
    group = parser.add_mutually_exclusive_group()
    group.add_argument('-o', '--output', help='file to write (standard output when absent)')
    group.add_argument('--check', metavar='FILE',
                       help='compare a fresh run with FILE; exit 1 when they differ')
    return parser.parse_args()


def check_committed(prog, path, fresh, encoding, regenerate):
    """The exit status of --check: 0 when the file at `path` holds the bytes `fresh`, else 1
    after saying where it differs (its lines read in `encoding`) and how to regenerate it."""
    with open(path, 'rb') as f:
        committed = f.read()
    if committed == fresh:
        return 0
    for n, (a, b) in enumerate(zip(committed.split(b'\n'), fresh.split(b'\n')), 1):
        if a != b:
            print('%s: %s differs from a fresh run at line %d:\n  file:  %s\n  fresh: %s'
                  % (prog, path, n, a.decode(encoding, 'replace'), b.decode(encoding, 'replace')),
                  file=sys.stderr)
            break
    else:
        print('%s: %s differs from a fresh run in length' % (prog, path), file=sys.stderr)
    print('Regenerate it with: /usr/bin/python3 %s' % regenerate, file=sys.stderr)
    return 1


def format_bits(name, indexes, bits, size):
    """A C++ array `name` of 64-bit words, its size written as `size`, with bit i (of `bits`)
    set for each i of `indexes`, four words a line."""
    words = [0] * ((bits + 63) // 64)
    for i in indexes:
        words[i >> 6] |= 1 << (i & 63)
    lines = ['const std::uint64_t %s[%s] = {' % (name, size)]
    for at in range(0, len(words), 4):
        lines.append('    ' + ' '.join('0x%016X,' % w if w else '0,' for w in words[at:at + 4]))
    lines.append('};')
    return '\n'.join(lines)


def emit(prog, args, data, encoding, output, report):
    """The end of a generator's main, for the bytes `data` it made (lines in `encoding`): with
    --check, whether the committed file holds them (check_committed); with -o, writes them
    there and the counts, report(stream), to standard output; else the bytes to standard
    output and the counts to standard error. Returns the exit status."""
    if args.check:
        return check_committed(prog, args.check, data, encoding, 'tools/%s.py -o %s' % (prog, output))
    if args.output:
        with open(args.output, 'wb') as f:
            f.write(data)
        report(sys.stdout)
    else:
        sys.stdout.buffer.write(data)
        sys.stdout.flush()
        report(sys.stderr)
    return 0


def data_installed():
    import shutil
    return (shutil.which('opencc_dict') is not None and os.path.exists(UNIHAN_VARIANTS)
            and os.path.exists(os.path.join(OPENCC_DIR, 'STCharacters.ocd2')))


def main():
    args = generator_arguments('Writes the GB2312/Big5 conversion tables.')

    if not data_installed():
        print('gen_tables: the data packages (opencc, libopencc-data, unicode-data) are not '
              'installed; run tools/install-deps', file=sys.stderr)
        return SKIP if args.check else 1
    data = Data()
    gb_order = build_gb_order(data)
    big5_order = build_big5_order(data, gb_order)
    assert len(gb_order) == GB_SIZE and len(big5_order) == BIG5_SIZE
    faults = verify(gb_order, big5_order, data)
    if faults:
        print('gen_tables: the tables break their rules:\n  ' + '\n  '.join(faults),
              file=sys.stderr)
        return 1
    text = render(gb_order, big5_order)

    return emit('gen_tables', args, text.encode('utf-8'), 'utf-8', OUTPUT,
                lambda out: report(gb_order, big5_order, data, out))


if __name__ == '__main__':
    sys.exit(main())
