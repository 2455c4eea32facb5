#!/usr/bin/python3
"""Writes cvcode/phrases/words.txt: the word data of the word-aware GB2312 to Big5
converter, from data shipped in Debian packages:
  - jieba's word list with frequencies (python3-jieba, dict.txt), restricted to words of
    GB2312 hanzi: the words that a run of hanzi is segmented into;
  - OpenCC's phrase dictionary STPhrases and character dictionary STCharacters, followed by
    its Taiwan variants TWVariants (libopencc-data), restricted to phrases whose source is
    GB2312 hanzi and whose target is as many Big5 (cp950) hanzi: how each word is written.

Each line of the file is one word, in GB2312 byte order:
  WORD FREQ [FORM]
WORD is the word in GB2312 bytes, FREQ its frequency in jieba's list (1 for a phrase that
the list lacks, 0 for a character that it lacks; every GB2312 hanzi has a line). FORM is given for every character and
for a word whose Big5 form is not the forms of its characters one by one: four hex digits
of the Big5 pair for each character, or '----' for a character written as its own line
says. A character without a Big5 form has FORM 2020.

A word that the phrase dictionary lacks is written as the longer phrases that contain it
agree (马里 as in 索马里, 马里兰: 里 stays 里), unless that writes one of the listed phrases
that the word's own best split holds otherwise (面向对象 holds 面向, listed as 面向: the
longer 面向对象语言, 面嚮對象語言, is of another sense); else as its own best split into
shorter words is (相冲突 as 相/冲突, not as the phrase 相冲 and 突), a character that is a
word of its own there taking the form that its neighbours in the word choose (the context
model, tools/gen_context.py).

The build turns the file into the converter's lookup structure (cvcode/phrases/
BuildPhraseData.cpp); this script and the build compute the words' integer scores with
the same integer logarithm (log2_fixed).

Usage:
  gen_phrases.py [-o FILE]    write the data (standard output when no FILE), print counts
  gen_phrases.py --check FILE compare a fresh run with FILE; exit 0 when equal, 1 when
                              they differ, 77 when the data packages are missing
Run it with Debian's /usr/bin/python3.
"""

import collections
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_tables as gt  # noqa: E402  (the code pages and OpenCC's dictionaries)
import char_forms  # noqa: E402
import gen_context  # noqa: E402

SKIP = 77
JIEBA_DICT = '/usr/lib/python3/dist-packages/jieba/dict.txt'
# jieba's word classes of names: of persons, transliterated or not, and of places.
NAME_CLASSES = ('nr', 'nrt', 'ns')
OUTPUT = 'cvcode/phrases/words.txt'
NONE = gt.NONE
PHRASE_ONLY_MARGIN = 256  # what a phrase that jieba's list lacks costs below its best split (1 bit)

# ---------------------------------------------------------------------------------------
# Scores: integers, computed alike here and in the build


LOG_FRACTION_BITS = 8


def log2_fixed(x):
    """floor(log2(x) * 2^8) for an integer x >= 1, by integer arithmetic only."""
    k = x.bit_length() - 1
    m = (x << 30) >> k  # x / 2^k in [1, 2) with 30 fraction bits
    frac = 0
    for _ in range(LOG_FRACTION_BITS):
        m = (m * m) >> 30
        frac <<= 1
        if m >= 2 << 30:
            m >>= 1
            frac |= 1
    return (k << LOG_FRACTION_BITS) | frac


def word_cost(freq, total):
    """The cost of a word in a split: -log2 of its probability, in 1/256 bits."""
    return log2_fixed(total) - log2_fixed(max(freq, 1))


# ---------------------------------------------------------------------------------------
# The data


class Segmenter:
    """The split of a run of hanzi into words of a list with frequencies (jieba's, and the
    phrases added to it)."""

    def __init__(self, freq):
        self.freq = freq
        self.set_costs()

    def set_costs(self):
        self.total = sum(self.freq.values())
        self.cost = {w: word_cost(f, self.total) for w, f in self.freq.items()}
        self.unknown_cost = word_cost(0, self.total)
        self.max_len = max(len(w) for w in self.freq)

    def phrase_only_freq(self, word):
        """The frequency that makes `word` cost PHRASE_ONLY_MARGIN less than its best split
        into the words of the list (at least 1)."""
        split_cost = sum(self.cost.get(word[i:j], self.unknown_cost) for i, j in self.split(word, whole=False))
        target = split_cost - PHRASE_ONLY_MARGIN
        low, high = 1, self.total  # the least frequency whose cost is at most the target
        while low < high:
            middle = (low + high) // 2
            if word_cost(middle, self.total) <= target:
                high = middle
            else:
                low = middle + 1
        return low

    def split(self, run, whole=True):
        """The best split of a run of hanzi: (start, end) of each word, lowest total cost,
        ties to the longer word; without `whole`, the run itself is no word."""
        n = len(run)
        best = [0] * (n + 1)
        choice = [1] * (n + 1)
        for i in range(n - 1, -1, -1):
            best[i] = self.cost.get(run[i], self.unknown_cost) + best[i + 1]
            choice[i] = 1
            for j in range(i + 2, min(n, i + self.max_len) + 1):
                w = run[i:j]
                if w in self.cost and (whole or j - i < n):
                    c = self.cost[w] + best[j]
                    if c <= best[i]:
                        best[i], choice[i] = c, j - i
        words, i = [], 0
        while i < n:
            words.append((i, i + choice[i]))
            i += choice[i]
        return words


def load_jieba_tags(hanzi):
    """jieba's words of GB2312 hanzi with their word classes (nrt: a transliterated name)."""
    tags = {}
    with open(JIEBA_DICT, encoding='utf-8') as f:
        for line in f:
            fields = line.split()
            if len(fields) == 3 and all(ch in hanzi for ch in fields[0]):
                tags[fields[0]] = fields[2]
    return tags


def load_jieba(hanzi):
    """jieba's words of GB2312 hanzi (`hanzi`), with their frequencies."""
    freq = {}
    with open(JIEBA_DICT, encoding='utf-8') as f:
        for line in f:
            word, count = line.split(' ')[:2]
            if int(count) > 0 and all(ch in hanzi for ch in word):
                freq[word] = max(freq.get(word, 0), int(count))
    return freq


class Words(Segmenter):
    """The published data restricted to GB2312 and Big5, and the forms derived from it."""

    def __init__(self):
        self.data = gt.Data()
        self.hanzi = {ch: cell for cell, ch in self.data.gb.items() if cell >= 0xB0A1}
        self.table = dict(zip(gt.GB_CELLS, gt.build_gb_order(self.data)))
        # Each character's form and its other candidates (hanzi_candidates); where Unicode
        # leads to no Big5 pair, the character tables' pair (叁 to 參, as the tables give it).
        self.candidates = {ch: char_forms.hanzi_candidates(ch, self.data) for ch in self.hanzi}
        self.char_form = {ch: (c[0] if c else self.table[self.hanzi[ch]])
                          for ch, c in self.candidates.items()}
        # Symbols of the rows A1..AF as code page 936 reads them (GB2312's, and those GBK
        # adds there: vertical forms, small Roman numerals): the Big5 pair of the same
        # character where Big5 has it, else the tables'.
        self.symbols = {cell: ch for cell in gt.GB_CELLS if cell < 0xB0A1
                        for ch in [gt.decode_one(cell, 'cp936')] if ch is not None}
        self.symbol_form = {cell: char_forms.symbol_form(cell, ch, self.data, self.table[cell])
                            for cell, ch in self.symbols.items()}
        Segmenter.__init__(self, load_jieba(self.hanzi))
        # Names of persons and places (jieba's word classes), transliterated ones among them.
        tags = load_jieba_tags(self.hanzi)
        self.names = {w for w, tag in tags.items() if tag in NAME_CLASSES}
        chars, neighbours, name_chars, translit, self.context_sources, _, corpus = gen_context.learn(
            self.data, Segmenter(dict(self.freq)).split, load_jieba_tags(self.hanzi))
        self.name_forms = gen_context.name_forms(chars, corpus, self.data)
        self.transliteration_forms = gen_context.name_forms(chars, corpus, self.data,
                                                            gen_context.TRANSLITERATION_SEEN)
        self.context = gen_context.Chooser(chars, neighbours, name_chars, translit)
        self.phrase_form, self.phrase_dropped = self.load_phrases()
        self.phrases_in_jieba = sum(1 for w in self.phrase_form if w in self.freq)
        self.transliterated = self.transliterated_phrases(tags, name_chars, corpus)
        # A phrase that the word list lacks enters it a little likelier than its own best
        # split into the list's words, so that it wins over the characters it covers where
        # it applies (回卷, 卷动, 借由), and loses where a likelier word of the list takes
        # one of its characters; but as the rarest word where Taiwan's text writes its
        # characters as that split does more often than as the phrase does (对表: 對表,
        # not 對錶; 天后: 天後), a phrase of a rarer sense.
        self.phrase_only, self.phrase_only_rare = {}, 0
        outside = [w for w in self.phrase_form if w not in self.freq]
        split_forms = {w: self.big5_text(sum((self.listed_form(w[i:j]) for i, j in self.split(w, whole=False)), ()))
                       for w in outside}
        taiwan = corpus.counts([self.big5_text(self.phrase_form[w]) for w in outside] +
                               list(split_forms.values()))
        for w in outside:
            phrase = self.big5_text(self.phrase_form[w])
            if phrase != split_forms[w] and taiwan[split_forms[w]] > taiwan[phrase]:
                self.phrase_only[w] = 1
                self.phrase_only_rare += 1
            else:
                self.phrase_only[w] = self.phrase_only_freq(w)
        self.freq.update(self.phrase_only)
        self.set_costs()
        self.form = {}
        self.derived = collections.Counter()
        self.other_sense = []
        self.superstrings = self.index_superstrings()
        self.agreed = self.agreed_forms()
        self.rough_own = {}
        self.taiwan = self.sense_counts(corpus)
        for w in sorted(self.freq, key=len):
            if len(w) > 1:
                self.form[w] = self.word_form(w)

    def transliterated_phrases(self, tags, name_chars, corpus):
        """Word -> its form, for the transliterated names (jieba's class nrt) that the phrase
        dictionary writes with a character of transliterated names in another form than
        Taiwan's names write it (普里什蒂纳 as 普裏什蒂納, 马托格罗索 as 馬託格羅索: in a
        transliteration 里 and 托 are only sounds), unless Taiwan's text has the dictionary's
        form (拜託, tagged nrt too)."""
        changed = {}
        for word, form in self.phrase_form.items():
            if tags.get(word) == gen_context.NAME_TAG:
                name = tuple(self.transliteration_forms.get(ch, pair) if ch in name_chars else pair
                             for ch, pair in zip(word, form))
                if name != form:
                    changed[word] = name
        taiwan = corpus.counts([self.big5_text(self.phrase_form[w]) for w in changed], in_words=True)
        return {w: name for w, name in changed.items() if taiwan[self.big5_text(self.phrase_form[w])] == 0}

    def context_triggers(self):
        """The pairs of characters beside which the context model may choose another form than
        a character's first: a neighbour that weighs for another form, or for it past the
        character's own lead (gen_context.chooses_another), and a character right after the
        same one. Where a run holds none of them, and no character of several forms begins or
        ends it beside an edge of such weight, every character keeps its first form."""
        pairs = set()
        chars, neighbours = self.context.chars, self.context.neighbours
        for (side, s, n), weights in neighbours.items():
            if n != gen_context.EDGE and gen_context.chooses_another(chars[s][1], weights):
                # The class of the characters of names stands for each of them (that of any
                # other hanzi never leans to another form).
                for one in sorted(self.context.name_chars) if n == gen_context.NAMES else [n]:
                    pairs.add(one + s if side in 'Ll' else s + one)
        pairs.update(s + s for s in chars)
        # A character of several forms in a transliteration stands beside another character
        # of transliterations.
        for s in self.context.transliteration.forms:
            for one in self.context.transliteration.chars:
                pairs.update((one + s, s + one))
        return pairs

    def listed_form(self, word):
        """The Big5 pairs of a word as the phrase dictionary lists it, else as its characters
        chosen by their neighbours in the word."""
        if word in self.phrase_form:
            return self.phrase_form[word]
        return tuple(self.context.choose_in(word, i, ('l', word[i - 1]) if i > 0 else None,
                                            ('r', word[i + 1]) if i + 1 < len(word) else None)
                     if ch in self.context.chars else self.char_form[ch] for i, ch in enumerate(word))

    def big5_text(self, pairs):
        return ''.join(self.data.big5.get(p, ' ') for p in pairs)

    def is_gb_hanzi(self, word):
        return all(ch in self.hanzi for ch in word)

    def big5_of(self, ch):
        cell = self.data.big5_cell.get(ch)
        return None if cell is None or gt.is_big5_ext(cell) else cell

    def load_phrases(self):
        """GB2312 word -> its Big5 pairs, from STPhrases' first candidate and TWVariants."""
        forms, dropped = {}, collections.Counter()
        for key, values in gt.opencc_entries('STPhrases').items():
            if len(key) < 2:
                continue
            if not self.is_gb_hanzi(key):
                dropped['source not GB2312 hanzi'] += 1
                continue
            target = ''.join(self.data.taiwan.get(ch, [ch])[0] for ch in values[0])
            pairs = [self.big5_of(ch) for ch in target]
            if len(target) != len(key):
                dropped['target of another length'] += 1
            elif None in pairs:
                dropped['target not Big5'] += 1
            else:
                forms[key] = tuple(pairs)
        return forms, dropped

    def index_superstrings(self):
        """Substring -> Counter of its forms inside the phrases that contain it."""
        index = collections.defaultdict(collections.Counter)
        for key, pairs in self.phrase_form.items():
            for i in range(len(key)):
                for j in range(i + 2, len(key) + 1):
                    if j - i < len(key):
                        index[key[i:j]][pairs[i:j]] += 1
        return index

    def chars_form(self, word):
        return tuple(self.char_form[ch] for ch in word)

    def word_form(self, word):
        """The Big5 pairs of a multi-character word of the segmentation list."""
        if word in self.transliterated:
            self.derived['a transliterated name in the phrase dictionary, as Taiwan\'s names write it'] += 1
            return self.transliterated[word]
        if word in self.phrase_form:
            self.derived['in the phrase dictionary'] += 1
            return self.phrase_form[word]
        own = self.split_form(word, whole=False)
        if word in self.names:
            # A name: each character of several forms in the form that Taiwan's names write
            # it in (里, not 裡; 托, not 託).
            self.derived['as a name'] += 1
            return tuple(self.name_forms.get(ch, pair) for ch, pair in zip(word, own))
        agreed = self.agreed.get(word)
        if agreed is None or agreed == own:
            self.derived['as its best split into shorter words' if agreed is None
                         else 'as the longer phrases that contain it'] += 1
            return own
        if self.same_sense(word, agreed, own):
            self.derived['as the longer phrases that contain it'] += 1
            return agreed
        self.derived['as its best split, against longer phrases of another sense'] += 1
        self.other_sense.append(word)
        return own

    def agreed_forms(self):
        """Word -> the form that the longer phrases containing it agree on, for the words of
        the list that the phrase dictionary lacks."""
        agreed = {}
        for word in self.freq:
            inside = self.superstrings.get(word)
            if len(word) > 1 and word not in self.phrase_form and inside:
                ranked = inside.most_common(2)
                if len(ranked) == 1 or ranked[0][1] > ranked[1][1]:
                    agreed[word] = ranked[0][0]
        return agreed

    def sense_counts(self, corpus):
        """Taiwan's counts of what same_sense compares, for every word of self.agreed."""
        wanted = []
        for word, agreed in self.agreed.items():
            own = sum((self.listed_form(word[i:j]) for i, j in self.split(word, whole=False)), ())
            self.rough_own[word] = own
            wanted += [self.big5_text(agreed), self.big5_text(own)]
        return corpus.counts(wanted, in_words=True)

    def same_sense(self, word, agreed, own):
        """Whether the longer phrases' form `agreed` writes `word` in its own sense: unless it
        writes otherwise one of the word's own parts that the phrase dictionary lists (its
        best split's words), and Taiwan's text does not write the word as the longer
        phrases do more often than as its own split does. 面向对象 holds 面向, listed as
        面向, which the longer 面向对象语言 (面嚮對象語言, an idiom of the phrase dictionary)
        writes otherwise, and the text has neither form: 面向對象."""
        conflict = any(j - i > 1 and word[i:j] in self.phrase_form and agreed[i:j] != own[i:j]
                       for i, j in self.split(word, whole=False))
        if not conflict:
            return True
        rough = self.rough_own.get(word, own)
        return self.taiwan[self.big5_text(agreed)] > self.taiwan[self.big5_text(rough)]

    def split_form(self, run, whole=True):
        """The Big5 pairs of a run as its best split writes it, a character that is a word
        of its own with the form that its neighbours in the run choose."""
        pairs = []
        words = self.split(run, whole)
        alone = {i for i, j in words if j == i + 1}
        for i, j in words:
            w = run[i:j]
            if j - i > 1:
                pairs += self.form[w]
            elif w in self.context.chars:
                pairs.append(self.context.choose_in(
                    run, i, (gen_context.side_of('L', i - 1, alone, run[i - 1]), run[i - 1]) if i > 0 else None,
                    (gen_context.side_of('R', j, alone, run[j]), run[j]) if j < len(run) else None))
            else:
                pairs.append(self.char_form[w])
        return tuple(pairs)


# ---------------------------------------------------------------------------------------
# Output


def gb_bytes(word):
    return word.encode('cp936')


def render(words):
    lines = [
        '# Generated by /usr/bin/python3 tools/gen_phrases.py -o %s from python3-jieba %s '
        '(dict.txt) and libopencc-data %s (STPhrases, STCharacters, TWVariants, read with '
        'opencc %s); do not edit.' % (OUTPUT, gt.package_version('python3-jieba'),
                                      gt.package_version('libopencc-data'),
                                      gt.package_version('opencc')),
        '# A character of several forms that is a word of its own in the split of a word not in the '
        'phrase dictionary takes the form that its neighbours there choose (tools/gen_context.py, '
        'learned from %s).' % words.context_sources,
        '# WORD FREQ [FORM]: the word in GB2312, its frequency, its Big5 pairs in hex where',
        '# they are not its characters\' forms (---- for a character written as its own).',
        '# A symbol of the rows A1..A9 has a line of its own, SYMBOL 0 FORM. A pair of characters',
        '# beside which the context model may choose another form than the first (a word of them',
        '# written with its FORM, even where it is its characters\' forms; else PAIR -) tells the',
        '# converter that the run needs the split and the model.',
    ]
    entries = []
    for cell, form in words.symbol_form.items():
        entries.append((bytes([cell >> 8, cell & 0xFF]), b'0', '%04X' % form))
    for ch in words.hanzi:
        entries.append((gb_bytes(ch), b'%d' % words.freq.get(ch, 0), '%04X' % words.char_form[ch]))
    triggers = words.context_triggers()
    for w, f in words.freq.items():
        if len(w) < 2:
            continue
        form, chars = words.form[w], words.chars_form(w)
        text = ''
        if form != chars or w in triggers:
            text = ''.join('----' if a == b else '%04X' % a for a, b in zip(form, chars))
        entries.append((gb_bytes(w), b'%d' % f, text))
    for w in triggers:
        if w not in words.freq:
            entries.append((gb_bytes(w), b'-', ''))
    entries.sort()
    out = bytearray('\n'.join(lines).encode('ascii') + b'\n')
    for w, f, text in entries:
        out += w + b' ' + f + ((b' ' + text.encode('ascii')) if text else b'') + b'\n'
    return bytes(out)


def report(words, out):
    multi = [w for w in words.freq if len(w) > 1]
    differ = sum(1 for w in multi if words.form[w] != words.chars_form(w))
    print('hanzi: %d, of them %d in the word list, %d without a Big5 form'
          % (len(words.hanzi), sum(1 for ch in words.hanzi if ch in words.freq),
             sum(1 for ch in words.hanzi if words.char_form[ch] == NONE)), file=out)
    print('words of two or more hanzi: %d (longest %d), total frequency %d'
          % (len(multi), words.max_len, words.total), file=out)
    print('phrases kept: %d; dropped: %s' % (
        len(words.phrase_form), ', '.join('%s %d' % kv for kv in sorted(words.phrase_dropped.items()))),
        file=out)
    freqs = sorted(words.phrase_only.values())
    print('phrases added to the word list: %d, %d bit below their best split (frequencies %d to %d, '
          'median %d), but %d of a rarer sense than that split in Taiwan\'s text with frequency 1'
          % (len(freqs), PHRASE_ONLY_MARGIN >> LOG_FRACTION_BITS, freqs[0], freqs[-1],
             freqs[len(freqs) // 2], words.phrase_only_rare), file=out)
    print('word forms: %s' % ', '.join('%s %d' % kv for kv in sorted(words.derived.items())), file=out)
    print('words written otherwise than their characters: %d' % differ, file=out)
    print('not as the longer phrases of another sense: %s' % ' '.join(
        '%s %s' % (w, words.big5_text(words.form[w])) for w in sorted(words.other_sense)), file=out)
    for kind, cells in (('symbols', words.symbol_form.items()),
                        ('hanzi', ((c, words.char_form[ch]) for ch, c in words.hanzi.items()))):
        changed = sorted((cell, form) for cell, form in cells if form != words.table[cell])
        print('%s whose form differs from the character tables\': %d' % (kind, len(changed)), file=out)
        for cell, form in changed:
            print('  %04X %s: tables %04X, here %04X %s' % (
                cell, words.symbols.get(cell) or words.data.gb[cell], words.table[cell], form, words.data.big5.get(form, '  ')),
                file=out)


def data_installed():
    return gt.data_installed() and os.path.exists(JIEBA_DICT)


def main():
    args = gt.generator_arguments('Writes the word data of the phrase converter.')
    if not data_installed():
        print('gen_phrases: the data packages (python3-jieba, opencc, libopencc-data, '
              'unicode-data) are not installed; run tools/install-deps', file=sys.stderr)
        return SKIP if args.check else 1
    words = Words()
    text = render(words)
    return gt.emit('gen_phrases', args, text, 'cp936', OUTPUT,
                   lambda out: report(words, out))


if __name__ == '__main__':
    sys.exit(main())
