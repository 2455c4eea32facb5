#!/usr/bin/python3
"""Writes cvcode/phrases/context.txt: the context model of the word-aware GB2312 to Big5
converter, which chooses the traditional form of a character that no phrase form covers
(干 as 乾 or 幹, 面 as 面 or 麵, 里 as 裡 or 里) by its neighbours.

It is learned from Traditional Chinese that people wrote in Taiwan, shipped in Debian
packages:
  - the zh_TW message catalogues that the project's packages install (CATALOGUE_NAMES, in
    /usr/share/locale/zh_TW/LC_MESSAGES), each message once, without the catalogues that
    look converted by a program from their zh_CN counterparts (most long messages exactly
    what OpenCC makes of the zh_CN ones);
  - the phrase list of the Chewing input method (libchewing3-data: dictionary.dat with the
    frequencies of index_tree.dat), Taiwan's words with their counts in its text corpus,
    each count weighing CHEWING_SCALE of a message; a phrase's ends are no edges of a run.
No converter's output is learned from: OpenCC serves only to find catalogues that are one.

For each GB2312 hanzi whose simplified form stands for several traditional ones (OpenCC's
STCharacters, with Taiwan's variants, where Big5 has them), the text gives counts n(T) of
each candidate T where it is a word of its own in the converter's split of the text's
simplified form (the only place where the converter uses the model), and n(N, T) of T
beside the neighbour N (the simplified form of the character before it, or after it, and
whether that is a word of its own or part of a longer word; ^ where a run of hanzi begins
or ends). Smoothed towards
the candidate's own probability,
  P(T | N) = (n(N, T) + LAMBDA * P(T)) / (n(N) + LAMBDA),
a neighbour weighs log2 P(T | N) / P(T) for T, and a character takes the candidate of the
highest log2 P(T) + the weights of its two neighbours; the first candidate (the form the
converter writes without the model) is given FIRST_BONUS, a neighbour seen fewer than
MIN_SEEN times weighs nothing, and a character neither of whose neighbours the model holds
keeps its first candidate, so that thin evidence leaves the first candidate.
Weights are in eighths of a bit.

The file, GB2312 text (one record a line):
  C S F0 F1 [F2 [F3]] P0 P1 [P2 [P3]]   a character S, its candidates' Big5 pairs in hex
                                         (F0 its form without context) and their weights
  L S N W0 W1 ...                        the weights of the left neighbour N of S
  R S N W0 W1 ...                        the weights of the right neighbour N of S
  N S                                    S is a character of transliterated names
  T S                                    S is a character of transliterations
  M S F                                  S takes the form F (a Big5 pair in hex, one of its
                                         candidates) in a transliteration
N is a GB2312 hanzi, or ^ for the edge of a run; l and r in place of L and R give the
weights of a neighbour that is part of a longer word (L and R: a word of its own). A
neighbour that the model does not hold by itself weighs as its class: @ for a character of
transliterated names (one of many of jieba's words of the class nrt), * for any other
hanzi; the weights of * never lean to another form than the first (they only say how sure
the first is), so that a run needs the model only beside a held neighbour or @.

Usage:
  gen_context.py [-o FILE]    write the model (standard output when no FILE), print counts
  gen_context.py --check FILE compare a fresh run with FILE; exit 0 when equal, 1 when
                              they differ, 77 when the data packages are missing
Run it with Debian's /usr/bin/python3.
"""

import collections
import gettext
import math
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import char_forms  # noqa: E402
import gen_tables as gt  # noqa: E402

SKIP = 77
OUTPUT = 'cvcode/phrases/context.txt'
CATALOGUES = '/usr/share/locale/zh_TW/LC_MESSAGES'
# The catalogues learned from: those that the packages of tools/debian-packages.txt install
# (a catalogue that another package brings is not learned from until it is named here).
CATALOGUE_NAMES = (
    'Linux-PAM', 'PackageKit', 'appstream', 'apt', 'at-spi2-core', 'avahi', 'bash',
    'binutils', 'coreutils', 'diffutils', 'dpkg', 'findutils', 'gdk-pixbuf',
    'gettext-runtime', 'gettext-tools', 'git', 'glib20', 'gnupg2', 'grep',
    'gsettings-desktop-schemas', 'gstreamer-1.0', 'gtk20-properties', 'gtk20', 'iso_15924',
    'iso_3166-1', 'iso_3166-2', 'iso_3166-3', 'iso_3166', 'iso_3166_2', 'iso_4217',
    'iso_639-2', 'iso_639-3', 'iso_639', 'iso_639_3', 'ld', 'libapt-pkg6.0', 'libc', 'make',
    'man-db-gnulib', 'man-db', 'polkit-1', 'psmisc', 'python-apt', 'sed', 'shadow',
    'shared-mime-info', 'software-properties', 'systemd', 'tar', 'wget-gnulib', 'wget',
    'xdg-user-dirs', 'xkeyboard-config', 'xz',
)
CN_CATALOGUES = '/usr/share/locale/zh_CN/LC_MESSAGES'
CHEWING = '/usr/share/libchewing'
EDGE = '^'
# The classes of a neighbour that the model does not hold by itself: a character of
# transliterated names (NAMES), any other hanzi (OTHER).
NAMES = '@'
OTHER = '*'
# jieba's word class of transliterated names: a character of at least NAME_SEEN such words,
# NAME_SHARE of jieba's words that hold it, is a character of transliterated names.
NAME_TAG = 'nrt'
NAME_SHARE = 0.1
NAME_SEEN = 10
# The catalogues of names (countries, their parts, languages, scripts, currencies), where a
# character of several forms is written as Taiwan writes it in names.
NAME_CATALOGUE_PREFIX = 'iso_'
# A character of transliterated names takes its form of names inside a transliteration
# where the catalogues of names write that form at least so often (里 93 times, 托 22; not
# 杰, twice, where Taiwan writes 傑克).
TRANSLITERATION_SEEN = 10
# A run of at least TRANSLITERATION_RUN characters of transliterations (each in at least
# TRANSLITERATION_WORDS of jieba's words of the class nrt, TRANSLITERATION_SHARE of those
# that hold it: a wider set than that of the class @) is a transliteration, in which a
# character that is a word of its own takes its form of names (格拉哥里: 里, not 裡).
TRANSLITERATION_WORDS = 5
TRANSLITERATION_SHARE = 0.03
TRANSLITERATION_RUN = 3

LAMBDA = 16.0        # how many observations the smoothing towards P(T) stands for
MIN_SEEN = 3        # a neighbour seen fewer times beside the character weighs nothing
FIRST_BONUS = 1.0   # bits given to the first candidate
MIN_SPREAD = 0.5    # bits: a neighbour whose weights differ less is left out
CHEWING_SCALE = 1.0  # what one of Chewing's counts of a phrase weighs beside one message
UNIT = 8            # weights are in 1/UNIT bits
MAX_WEIGHT = 127

# A catalogue looks converted by a program when, of its messages of at least LONG hanzi
# that its zh_CN counterpart also has, at least CONVERTED_SHARE are exactly what one of
# OpenCC's conversions makes of the zh_CN message (and there are at least MIN_LONG).
LONG = 12
CONVERTED_SHARE = 0.5
MIN_LONG = 10
OPENCC_CONFIGS = ('s2t.json', 's2tw.json', 's2twp.json')


def is_ideograph(ch):
    return '\u3400' <= ch <= '\u9fff' or '\uf900' <= ch <= '\ufaff'


# ---------------------------------------------------------------------------------------
# Sources


def catalogue_messages(path):
    with open(path, 'rb') as f:
        catalog = gettext.GNUTranslations(f)._catalog
    return {key: text for key, text in catalog.items() if key != '' and text}


def opencc(config, texts):
    out = subprocess.run(['opencc', '-c', config], input='\n'.join(texts).encode('utf-8'),
                         capture_output=True, check=True).stdout.decode('utf-8')
    return out.split('\n')


def converted_share(tw, cn):
    """(long messages both have, the share of them that an OpenCC conversion gives)."""
    keys = sorted((k for k, v in tw.items() if k in cn and '\n' not in v and '\n' not in cn[k]
                   and sum(map(is_ideograph, v)) >= LONG), key=str)
    if not keys:
        return 0, 0.0
    same = set()
    for config in OPENCC_CONFIGS:
        for key, text in zip(keys, opencc(config, [cn[k] for k in keys])):
            if text == tw[key]:
                same.add(key)
    return len(keys), len(same) / len(keys)


def catalogue_texts(report, names=None):
    """The messages of the zh_TW catalogues that people wrote, each text once; those of the
    catalogues of names also into `names`."""
    texts = set()
    for name in CATALOGUE_NAMES:
        tw = catalogue_messages(os.path.join(CATALOGUES, name + '.mo'))
        cn_path = os.path.join(CN_CATALOGUES, name + '.mo')
        long, share = converted_share(tw, catalogue_messages(cn_path)) if os.path.exists(cn_path) else (0, 0.0)
        used = not (long >= MIN_LONG and share >= CONVERTED_SHARE)
        report.append('  %-30s %5d messages, %4d long ones beside zh_CN, %3.0f%% as OpenCC converts: %s'
                      % (name, len(tw), long, 100 * share, 'used' if used else 'LEFT OUT (converted)'))
        if used:
            texts.update(tw.values())
            if names is not None and name.startswith(NAME_CATALOGUE_PREFIX):
                names.update(tw.values())
    return sorted(texts)


def chewing_phrases():
    """Phrase -> its count, from the Chewing data: index_tree.dat's leaves (a zero key)
    hold a phrase's offset in dictionary.dat and its frequency, three bytes each."""
    with open(os.path.join(CHEWING, 'dictionary.dat'), 'rb') as f:
        strings = f.read()
    with open(os.path.join(CHEWING, 'index_tree.dat'), 'rb') as f:
        tree = f.read()
    counts = collections.Counter()
    for at in range(0, len(tree) - 7, 8):
        node = tree[at:at + 8]
        if node[0] or node[1]:
            continue
        pos = int.from_bytes(node[2:5], 'little')
        freq = int.from_bytes(node[5:8], 'little')
        phrase = strings[pos:strings.index(b'\0', pos)].decode('utf-8')
        if len(phrase) > 1 and freq > 0:
            counts[phrase] += freq
    return counts


# ---------------------------------------------------------------------------------------
# The model


class Model:
    def __init__(self, data):
        self.data = data
        self.hanzi = {ch for cell, ch in data.gb.items() if cell >= 0xB0A1}
        self.candidates = {}
        for ch in sorted(self.hanzi):
            forms = model_candidates(ch, data)
            if len(forms) > 1:
                self.candidates[ch] = forms[:4]
        # Traditional character -> the ambiguous characters it is a candidate of.
        self.of = collections.defaultdict(list)
        for ch, forms in self.candidates.items():
            for cell in forms:
                self.of[data.big5[cell]].append(ch)
        self.n = collections.defaultdict(collections.Counter)
        # Sides: L and R for a neighbour that is a word of its own, l and r for one that is
        # part of a longer word (an edge is L or R).
        self.beside = {side: collections.defaultdict(collections.Counter) for side in 'LRlr'}
        self.repeats = collections.Counter()
        self.name_chars = set()

    def find_name_chars(self, tags):
        """The characters of transliterated names: in at least NAME_SEEN of jieba's words of
        the class NAME_TAG (`tags`: word -> class), NAME_SHARE of its words that hold them."""
        seen, named = collections.Counter(), collections.Counter()
        for word, tag in tags.items():
            if len(word) > 1:
                seen.update(set(word))
                if tag == NAME_TAG:
                    named.update(set(word))
        self.name_chars = {c for c, n in named.items() if n >= NAME_SEEN and n >= NAME_SHARE * seen[c]}
        self.transliteration_chars = {c for c, n in named.items() if n >= TRANSLITERATION_WORDS
                                      and n >= TRANSLITERATION_SHARE * seen[c]}

    def class_of(self, neighbour):
        return NAMES if neighbour in self.name_chars else OTHER

    def simplified(self, ch):
        """The GB2312 hanzi that a traditional character is written as in simplified text,
        or None."""
        if ch in self.hanzi and ch not in self.data.simplified:
            return ch
        for form in self.data.simplified.get(ch, []):
            if form in self.hanzi:
                return form
        return ch if ch in self.hanzi else None

    def count(self, text, weight, split, edges=True):
        """Counts the candidates in `text` that are words of their own in `split` of the
        text's simplified form, each `weight` times; without `edges`, the text is a word,
        whose ends are no edges of a run."""
        runs, run = [], []
        for ch in text + '\n':
            if is_ideograph(ch):
                run.append(ch)
            elif run:
                runs.append(run)
                run = []
        for run in runs:
            simple = [self.simplified(ch) for ch in run]
            alone = {i for i, j in split(''.join(c or '\0' for c in simple)) if j == i + 1}
            for i, ch in enumerate(run):
                if i not in alone:
                    continue
                for s in self.of.get(ch, ()):
                    t = ch
                    if edges:  # running text: a phrase's counts say how often it is said, not how often alone
                        self.n[s][t] += weight
                    left = (EDGE if edges else None) if i == 0 else simple[i - 1]
                    right = (EDGE if edges else None) if i + 1 == len(run) else simple[i + 1]
                    if left is not None:
                        self.beside[side_of('L', i - 1, alone, left)][(s, left)][t] += weight
                    if right is not None:
                        self.beside[side_of('R', i + 1, alone, right)][(s, right)][t] += weight
                    if i > 0 and simple[i - 1] == s and run[i - 1] in self.of:
                        self.repeats['same' if run[i - 1] == ch else 'other'] += weight

    def weights(self):
        """(characters, neighbours, characters of names): per character its forms and prior
        weights, per (side, character, neighbour) the weights of its forms; a neighbour held
        by itself where it is seen often enough and its weights differ enough, and the
        classes NAMES and OTHER from the neighbours of each class not held by themselves."""
        chars, neighbours = {}, {}
        for s, forms in self.candidates.items():
            names = [self.data.big5[c] for c in forms]
            n = self.n[s]
            total = sum(n[t] for t in names) + len(names)
            p = [(n[t] + 1) / total for t in names]
            prior = [math.log2(x) for x in p]
            prior[0] += FIRST_BONUS
            top = max(prior)
            chars[s] = (forms, [quantize(x - top) for x in prior])

            def weigh(seen):
                """The weights of a neighbour seen so, or None where it weighs nothing."""
                seen_total = sum(seen[t] for t in names)
                if seen_total < MIN_SEEN:
                    return None
                w = [math.log2((seen[t] + LAMBDA * pt) / (seen_total + LAMBDA) / pt) for t, pt in zip(names, p)]
                return [quantize(x) for x in w] if max(w) - min(w) >= MIN_SPREAD else None

            classes = collections.defaultdict(collections.Counter)
            for side in 'LRlr':
                for (c, neighbour), seen in sorted(self.beside[side].items()):
                    if c != s:
                        continue
                    weights = weigh(seen)
                    if weights is not None:
                        neighbours[(side, s, neighbour)] = weights
                    elif neighbour != EDGE:
                        classes[(side, self.class_of(neighbour))].update(seen)
            for (side, of_class), seen in sorted(classes.items()):
                weights = weigh(seen)
                if weights is not None and not (of_class == OTHER and chooses_another(chars[s][1], weights)):
                    neighbours[(side, s, of_class)] = weights
        return prune(chars, neighbours, self.name_chars)


def decide(prior, left, right):
    """The index of the form chosen with the weights `left` and `right` (None: not held),
    as Chooser.choose and the converter decide."""
    if left is None and right is None:
        return 0
    scores = [sum(w[i] for w in (prior, left, right) if w is not None) for i in range(len(prior))]
    return max(range(len(prior)), key=lambda i: (scores[i], -i))


def chooses_another(prior, weights):
    """Whether a neighbour's weights lean to a form other than the first at all, or past the
    character's own lead (`prior`): two neighbours that do neither, alone or together,
    choose the first form."""
    return any(weights[i] - weights[0] > 0 or weights[i] - weights[0] + prior[i] - prior[0] > 0
               for i in range(1, len(weights)))


def prune(chars, neighbours, name_chars):
    """The model without the neighbours that change no choice: whose weights leave every
    choice as it is without them (where the neighbour weighs as its class instead), whatever
    the other side holds. Every character stays, for the one right after the same character
    takes the form written there."""
    kept = dict(neighbours)
    for s, (forms, prior) in chars.items():
        for side, other in (('L', 'R'), ('R', 'L')):
            mine = [k for k in kept if k[1] == s and k[0].upper() == side and k[2] not in (NAMES, OTHER)]
            others = [None] + [kept[k] for k in kept if k[1] == s and k[0].upper() == other]
            for key in mine:
                weights = kept[key]
                instead = None if key[2] == EDGE else kept.get(
                    (key[0], s, NAMES if key[2] in name_chars else OTHER))
                if all(decide(prior, *((weights, o) if side == 'L' else (o, weights))) ==
                       decide(prior, *((instead, o) if side == 'L' else (o, instead))) for o in others):
                    del kept[key]
    return chars, kept, name_chars


class Transliteration:
    """The characters of transliterations (`chars`), and the form that a character of several
    candidates takes in one where that is not its first (`forms`, character -> Big5 pair)."""

    def __init__(self, chars, forms):
        self.chars = chars
        self.forms = forms

    def form_in(self, run, i):
        """The form of run[i], a word of its own, where it stands in a transliteration (a run
        of at least TRANSLITERATION_RUN characters of transliterations), else None; as
        ContextModel.h's TransliterationForm decides."""
        if run[i] not in self.forms:
            return None
        begin, end = i, i + 1
        while begin > 0 and run[begin - 1] in self.chars:
            begin -= 1
        while end < len(run) and run[end] in self.chars:
            end += 1
        return self.forms[run[i]] if end - begin >= TRANSLITERATION_RUN else None


def transliteration(chars, chars_of_transliterations, corpus, data):
    """The Transliteration of the model: each character of several candidates that is itself
    a character of transliterations takes the form of names that the catalogues of names
    write at least TRANSLITERATION_SEEN times, where that is not its first."""
    forms = {s: form for s, form in name_forms(chars, corpus, data, TRANSLITERATION_SEEN).items()
             if s in chars_of_transliterations and form != chars[s][0][0]}
    return Transliteration(chars_of_transliterations, forms)


class Chooser:
    """The converter's choice (ContextModel.h's ChooseForm), on the model's weights: the
    form of the highest weight, the first where neither neighbour is known or on a tie. A
    neighbour None is none at all (inside a word that the text around does not reach)."""

    def __init__(self, chars, neighbours, name_chars, transliteration):
        self.chars = chars
        self.neighbours = neighbours
        self.name_chars = name_chars
        self.transliteration = transliteration

    def weights_of(self, s, n):
        """The weights of the neighbour n, (side, neighbour) or None, of s: its own, else
        its class's, or None."""
        if n is None:
            return None
        side, neighbour = n
        own = self.neighbours.get((side, s, neighbour))
        if own is not None or neighbour == EDGE:
            return own
        return self.neighbours.get((side, s, NAMES if neighbour in self.name_chars else OTHER))

    def choose(self, s, left, right):
        """The form of s between `left` and `right`, each (side, neighbour) as side_of
        names them, or None."""
        forms, prior = self.chars[s]
        return forms[decide(prior, self.weights_of(s, left), self.weights_of(s, right))]

    def choose_in(self, run, i, left, right):
        """The form of run[i], a word of its own between `left` and `right` (as for choose):
        its form in a transliteration where it stands in one, else as choose gives it."""
        named = self.transliteration.form_in(run, i)
        return named if named is not None else self.choose(run[i], left, right)


class Corpus:
    """The Traditional text learned from: the catalogues' messages and Chewing's phrases."""

    def __init__(self, report):
        self.names = set()
        self.texts = catalogue_texts(report, self.names)
        self.phrases = chewing_phrases()

    def counts(self, strings, in_words=False):
        """How often each of `strings` occurs in the running text, the messages; with
        `in_words`, in Chewing's phrases too (CHEWING_SCALE for each count of a phrase that
        holds it), for strings that are part of a word, since no string across two words
        can be found in them."""
        wanted = set(strings)
        lengths = sorted({len(w) for w in wanted})
        found = collections.Counter()
        sources = [(t, 1) for t in self.texts]
        if in_words:
            sources += [(p, f * CHEWING_SCALE) for p, f in sorted(self.phrases.items())]
        for text, weight in sources:
            for i in range(len(text)):
                for n in lengths:
                    if i + n <= len(text) and text[i:i + n] in wanted:
                        found[text[i:i + n]] += weight
        return found


def side_of(side, at, alone, neighbour):
    """The side of a neighbour at `at`, L or R, as l or r where it is part of a longer word
    (not in `alone`, the places of the words of one character); an edge is L or R."""
    return side if neighbour == EDGE or at in alone else side.lower()


def name_forms(chars, corpus, data, least=1):
    """Character of several forms -> the Big5 pair that Taiwan's names write it as: the
    candidate found most often in the catalogues of names, where it is found there at least
    `least` times."""
    found = collections.Counter(ch for text in corpus.names for ch in text if is_ideograph(ch))
    forms = {}
    for s, (candidates, _) in chars.items():
        counts = [found[data.big5[c]] for c in candidates]
        if max(counts) >= least:
            forms[s] = candidates[counts.index(max(counts))]
    return forms


def learn(data, split, tags):
    """(chars, neighbours, what was read, as lines, the corpus) learned from the installed
    sources, counting the characters that are words of their own in `split`, the
    converter's split into jieba's words (gen_phrases.Segmenter), as the converter uses the
    model on those only."""
    model = Model(data)
    report = ['zh_TW catalogues (%s):' % CATALOGUES]
    corpus = Corpus(report)
    texts, phrases = corpus.texts, corpus.phrases
    catalogue_hanzi = sum(sum(map(is_ideograph, t)) for t in texts)
    model.find_name_chars(tags)
    for text in texts:
        model.count(text, 1, split)
    for phrase, freq in sorted(phrases.items()):
        model.count(phrase, freq * CHEWING_SCALE, split, edges=False)
    chars, neighbours, name_chars = model.weights()
    translit = transliteration(chars, model.transliteration_chars, corpus, data)
    sides = collections.Counter(side.upper() for side, _, _ in neighbours)
    sources = ('the zh_TW message catalogues (%d messages, %d hanzi) and the phrases of '
               'libchewing3-data %s (%d phrases, their counts %d), with the candidates of '
               'libopencc-data %s' % (len(texts), catalogue_hanzi, gt.package_version('libchewing3-data'),
                                      len(phrases), sum(phrases.values()),
                                      gt.package_version('libopencc-data')))
    report += [
        'characters with several candidates: %d; neighbours kept: %d left, %d right'
        % (len(chars), sides['L'], sides['R']),
        'characters of transliterated names (in at least %d of jieba\'s words of the class %s, %d%% '
        'of those that hold them): %d' % (NAME_SEEN, NAME_TAG, 100 * NAME_SHARE, len(name_chars)),
        'characters of transliterations (in at least %d of jieba\'s words of the class %s, %d%% of '
        'those that hold them): %d; in a run of at least %d of them, %s'
        % (TRANSLITERATION_WORDS, NAME_TAG, 100 * TRANSLITERATION_SHARE, len(translit.chars),
           TRANSLITERATION_RUN, ', '.join('%s as %s' % (s, data.big5[f]) for s, f in sorted(translit.forms.items()))),
        'a candidate right after a character of the same simplified form: the same form %d '
        'times, another %d times' % (model.repeats['same'], model.repeats['other'])]
    return chars, neighbours, name_chars, translit, sources, report, corpus


def quantize(bits):
    return max(-MAX_WEIGHT, min(MAX_WEIGHT, int(round(bits * UNIT))))


def model_candidates(ch, data):
    """The Big5 pairs among which the context chooses: the converter's candidates
    (gen_phrases.hanzi_candidates) that OpenCC's character dictionary offers for `ch`,
    directly or as a Taiwan variant; the first is the converter's form without context."""
    offered = set()
    for form in data.traditional.get(ch, []):
        offered.update(data.taiwan.get(form, []) + [form])
    candidates = char_forms.hanzi_candidates(ch, data)
    return [c for i, c in enumerate(candidates) if i == 0 or data.big5[c] in offered]


# ---------------------------------------------------------------------------------------
# Output


def gb(ch):
    return ch if ch in (EDGE, NAMES, OTHER) else ch.encode('cp936').decode('latin-1')


def render(chars, neighbours, name_chars, translit, header):
    lines = ['# ' + line for line in header]
    lines += ['N %s' % gb(c) for c in sorted(name_chars, key=lambda c: c.encode('cp936'))]
    lines += ['T %s' % gb(c) for c in sorted(translit.chars, key=lambda c: c.encode('cp936'))]
    for s in sorted(chars, key=lambda c: c.encode('cp936')):
        forms, prior = chars[s]
        lines.append('C %s %s %s' % (gb(s), ' '.join('%04X' % c for c in forms), ' '.join(map(str, prior))))
    for s in sorted(translit.forms, key=lambda c: c.encode('cp936')):
        lines.append('M %s %04X' % (gb(s), translit.forms[s]))
    for (side, s, neighbour) in sorted(neighbours, key=lambda k: (k[1].encode('cp936'), k[0].upper(), k[0],
                                                                  k[2].encode('cp936'))):
        lines.append('%s %s %s %s' % (side, gb(s), gb(neighbour),
                                      ' '.join(map(str, neighbours[(side, s, neighbour)]))))
    return ('\n'.join(lines) + '\n').encode('latin-1')


def data_installed():
    return (gt.data_installed() and os.path.exists(os.path.join(CHEWING, 'index_tree.dat'))
            and all(os.path.exists(os.path.join(CATALOGUES, n + '.mo')) for n in CATALOGUE_NAMES))


def main():
    args = gt.generator_arguments('Writes the context model of the phrase converter.')
    if not data_installed():
        print('gen_context: the data packages (opencc, libopencc-data, unicode-data, '
              'libchewing3-data, and zh_TW message catalogues) are not installed; run '
              'tools/install-deps', file=sys.stderr)
        return SKIP if args.check else 1
    import gen_phrases  # noqa: E402  (which imports this module)
    data = gt.Data()
    hanzi = {ch for cell, ch in data.gb.items() if cell >= 0xB0A1}
    chars, neighbours, name_chars, translit, sources, report, _ = learn(
        data, gen_phrases.Segmenter(gen_phrases.load_jieba(hanzi)).split, gen_phrases.load_jieba_tags(hanzi))
    header = [
        'Generated by /usr/bin/python3 tools/gen_context.py -o %s; do not edit.' % OUTPUT,
        'Learned from %s.' % sources,
        'LAMBDA %g, MIN_SEEN %d, FIRST_BONUS %g, MIN_SPREAD %g, CHEWING_SCALE %g, weights in 1/%d bits.'
        % (LAMBDA, MIN_SEEN, FIRST_BONUS, MIN_SPREAD, CHEWING_SCALE, UNIT),
        'N S; T S; C S FORMS... WEIGHTS...; M S FORM; L|R S NEIGHBOUR WEIGHTS... (see tools/gen_context.py)',
    ]
    text = render(chars, neighbours, name_chars, translit, header)
    return gt.emit('gen_context', args, text, 'cp936', OUTPUT,
                   lambda out: print('\n'.join(report), file=out))


if __name__ == '__main__':
    sys.exit(main())
