#!/usr/bin/python3
"""Writes cvcode/phrases/words_big5.txt: the word data of the word-aware Big5 to GB2312
converter (big52gb --phrases), from data shipped in Debian packages:
  - OpenCC's traditional-to-simplified dictionaries (libopencc-data): TSCharacters, the
    simplified forms of each character, and TSPhrases, the phrases that keep or change a
    character otherwise (乾隆, 乾坤, 瞭解 to 了解); Taiwan's variants back to the mainland's
    forms (TWVariantsRev: 裡 as 裏, then 里);
  - jieba's word list (python3-jieba), whose words are simplified text as people wrote it,
    each with its traditional form as the GB2312 to Big5 word data writes it
    (tools/gen_phrases.py): a traditional word stands for the simplified word it comes
    from (看著 for 看着, 著作 for 著作, 乾淨 for 干净, 以後 for 以后); not a word that
    holds a traditional character (适用於), whose keeping TSPhrases decides (乾隆).

Each character of Big5's hanzi (A440..C67E, C940..F9D5) takes by itself its first
simplified form that GB2312 has (乾 as 干, 於 as 于, 後 as 后), else itself where GB2312 has
it, else the character tables' pair. The words kept are those that hold a character that
some word writes otherwise than that (著: 看著 as 看着, 著作 as 著作; 乾: 乾隆, 乾淨): the
words where the split can change a form, with the words that compete with them for their
characters; a traditional word that stands for two simplified ones stands for the more
frequent.

Each line of the file is one word, in Big5 byte order:
  WORD FREQ [FORM]
WORD is the word in Big5 bytes, FREQ its frequency (jieba's, of the simplified word it comes
from; for a phrase of TSPhrases that no word of the list gives, a little likelier than its
own best split; 0 for a character that no word of the list has). FORM is given for every
character and for a word whose GB2312 form is not the forms of its characters one by one:
four hex digits of the GB2312 pair for each character, or '----' for a character written
as its own line says. A character without a GB2312 form has FORM 2020.

Usage:
  gen_phrases_big5.py [-o FILE]    write the data (standard output when no FILE), print counts
  gen_phrases_big5.py --check FILE compare a fresh run with FILE; exit 0 when equal, 1 when
                                   they differ, 77 when the data packages are missing
Run it with Debian's /usr/bin/python3.
"""

import collections
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_phrases as gp  # noqa: E402
import gen_tables as gt  # noqa: E402
import char_forms  # noqa: E402

OUTPUT = 'cvcode/phrases/words_big5.txt'
NONE = gt.NONE


def is_big5_hanzi_cell(cell):
    return 0xA440 <= cell <= 0xC67E or 0xC940 <= cell <= 0xF9D5


class Big5Words:
    def __init__(self, words):
        self.words = words
        data = self.data = words.data
        self.table = dict(zip(gt.BIG5_CELLS, gt.build_big5_order(data, gt.build_gb_order(data))))
        self.hanzi = {ch: cell for cell, ch in data.big5.items() if is_big5_hanzi_cell(cell)}
        self.gb_hanzi = {ch: cell for ch, cell in data.gb_cell.items() if cell >= 0xB0A1}
        self.char_form = {ch: self.simplified_form(ch, cell) for ch, cell in self.hanzi.items()}
        self.freq, self.form, self.sources = {}, {}, collections.Counter()
        self.invert_jieba()
        self.add_ts_phrases()
        self.keep_changeable()

    def char_freq(self, ch):
        """A character's frequency: that of its simplified form in jieba's list."""
        return self.words.freq.get(self.data.gb.get(self.char_form[ch]), 0)

    def simplified_form(self, ch, cell):
        """The GB2312 pair of a Big5 hanzi by itself."""
        for form in char_forms.simplified_forms(ch, self.data):
            if form in self.gb_hanzi:
                return self.gb_hanzi[form]
        return self.table[cell]

    def invert_jieba(self):
        """Each word of jieba's list, by its traditional form as words.txt writes it."""
        for simplified, freq in sorted(self.words.freq.items()):
            if len(simplified) < 2 or simplified in self.words.phrase_only:
                continue
            if any(self.data.simplified.get(ch, [ch])[0] != ch for ch in simplified):
                # A traditional character kept in simplified text (适用於, 乾陵): TSPhrases
                # says where the simplified text keeps one.
                self.sources['jieba words holding a traditional character'] += 1
                continue
            traditional = self.words.big5_text(self.words.form[simplified])
            if len(traditional) != len(simplified) or not all(ch in self.hanzi for ch in traditional):
                self.sources['jieba words without a Big5 hanzi form'] += 1
                continue
            form = tuple(self.gb_hanzi[ch] for ch in simplified)
            if traditional not in self.freq or freq > self.freq[traditional]:
                if traditional in self.freq:
                    self.sources['traditional forms of two words (the more frequent kept)'] += 1
                self.freq[traditional], self.form[traditional] = freq, form

    def add_ts_phrases(self):
        """TSPhrases' first candidate, over what the list gives; a phrase that the list lacks
        a little likelier than its best split into the list's words."""
        self.added = set()
        for key, values in sorted(gt.opencc_entries('TSPhrases').items()):
            target = values[0]
            if len(key) < 2 or len(target) != len(key) or not all(ch in self.hanzi for ch in key):
                self.sources['TSPhrases not of Big5 hanzi, or of another length'] += 1
                continue
            if not all(ch in self.gb_hanzi for ch in target):
                self.sources['TSPhrases without a GB2312 form'] += 1
                continue
            self.form[key] = tuple(self.gb_hanzi[ch] for ch in target)
            if key not in self.freq:
                self.added.add(key)
                self.sources['TSPhrases added to the list'] += 1
            else:
                self.sources['TSPhrases of the list'] += 1

    def chars_form(self, word):
        return tuple(self.char_form[ch] for ch in word)

    def keep_changeable(self):
        """Only the words that hold a character some word writes otherwise than it is
        written alone."""
        changeable = set()
        for word, form in self.form.items():
            for ch, pair in zip(word, form):
                if pair != self.char_form[ch]:
                    changeable.add(ch)
        self.changeable = changeable
        kept = {w for w in self.form if any(ch in changeable for ch in w)}
        self.sources['words dropped, none of whose characters changes'] = len(self.form) - len(kept)
        self.freq = {w: f for w, f in self.freq.items() if w in kept}
        self.form = {w: f for w, f in self.form.items() if w in kept}
        self.weigh_added(kept)

    def weigh_added(self, kept):
        """The frequency of each phrase that TSPhrases added to the list, weighed against the
        words written out and the characters' own: the converter's costs come from the total of
        what the word data holds, so a phrase weighed against the larger list before the
        unchanging words were dropped would lose the margin that lets it win over its split."""
        listed = {w: f for w, f in self.freq.items() if w not in self.added}
        segmenter = gp.Segmenter(dict(listed, **{ch: self.char_freq(ch) for ch in self.hanzi}))
        for key in sorted(self.added & kept):
            self.freq[key] = segmenter.phrase_only_freq(key)


def big5_bytes(text):
    return text.encode('cp950')


def render(b5):
    lines = [
        '# Generated by /usr/bin/python3 tools/gen_phrases_big5.py -o %s from libopencc-data %s '
        '(TSCharacters, TSPhrases, TWVariantsRev, read with opencc %s), python3-jieba %s (dict.txt) '
        'through the GB2312 to Big5 word data (tools/gen_phrases.py); do not edit.'
        % (OUTPUT, gt.package_version('libopencc-data'), gt.package_version('opencc'),
           gt.package_version('python3-jieba')),
        '# WORD FREQ [FORM]: the word in Big5, its frequency, its GB2312 pairs in hex where',
        '# they are not its characters\' forms (---- for a character written as its own).',
    ]
    entries = []
    for ch in b5.hanzi:
        entries.append((big5_bytes(ch), b5.char_freq(ch), '%04X' % b5.char_form[ch]))
    for w, f in b5.freq.items():
        form, chars = b5.form[w], b5.chars_form(w)
        text = ''
        if form != chars:
            text = ''.join('----' if a == b else '%04X' % a for a, b in zip(form, chars))
        entries.append((big5_bytes(w), f, text))
    entries.sort()
    out = bytearray('\n'.join(lines).encode('ascii') + b'\n')
    for w, f, text in entries:
        out += w + (b' %d' % f) + ((b' ' + text.encode('ascii')) if text else b'') + b'\n'
    return bytes(out)


def report(b5, out):
    differ = sum(1 for w in b5.form if b5.form[w] != b5.chars_form(w))
    print('Big5 hanzi: %d, %d without a GB2312 form, %d written otherwise in some word'
          % (len(b5.hanzi), sum(1 for f in b5.char_form.values() if f == NONE), len(b5.changeable)),
          file=out)
    print('words: %d, written otherwise than their characters: %d' % (len(b5.form), differ), file=out)
    print('sources: %s' % ', '.join('%s %d' % kv for kv in sorted(b5.sources.items())), file=out)


def main():
    args = gt.generator_arguments('Writes the word data of the Big5 to GB2312 phrase converter.')
    if not gp.data_installed():
        print('gen_phrases_big5: the data packages are not installed; run tools/install-deps',
              file=sys.stderr)
        return gp.SKIP if args.check else 1
    b5 = Big5Words(gp.Words())
    text = render(b5)
    return gt.emit('gen_phrases_big5', args, text, 'cp950', OUTPUT,
                   lambda out: report(b5, out))


if __name__ == '__main__':
    sys.exit(main())
