#!/usr/bin/python3
"""How often cvconv's GB2312 to Big5 differs from OpenCC's Taiwan-standard conversion
(`opencc -c s2tw.json`), hanzi by hanzi, on real simplified text: the zh_CN message
catalogues (bench/zh_corpus.py). Both keep the number of characters, so the i-th hanzi of
each output stands for the i-th of the source. Prints, for plain mode (the character
tables) and for phrase mode (--phrases), the differences per 1,000 hanzi, those where
OpenCC's character has no Big5 form apart, and the most frequent differences with the
places they occur, for reading in context.

Usage: bench/phrases_accuracy.py [--top N] [CVCONV]   (default build/bin/cvconv, 40)
"""

import argparse
import collections
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import zh_corpus  # noqa: E402


def big5_char(pair):
    try:
        return pair.decode('cp950')
    except UnicodeDecodeError:
        return None


def has_big5(ch):
    try:
        return len(ch.encode('cp950')) == 2
    except UnicodeEncodeError:
        return False


def compare(lines, converted, opencc_lines):
    """Per mode: (hanzi, Counter of (source, ours, OpenCC) differences, contexts, unavoidable)."""
    hanzi = 0
    diffs = collections.Counter()
    unavoidable = 0
    contexts = collections.defaultdict(list)
    at = 0
    for line, theirs in zip(lines, opencc_lines):
        start = at
        if len(theirs) != len(line):
            at += len(line.encode('cp936')) + 1
            continue
        offset = start
        for i, ch in enumerate(line):
            width = len(ch.encode('cp936'))
            if width == 2 and zh_corpus.is_hanzi(ch):
                hanzi += 1
                ours = big5_char(converted[offset:offset + 2])
                if ours != theirs[i]:
                    if not has_big5(theirs[i]):
                        unavoidable += 1
                    else:
                        key = (ch, ours or '  ', theirs[i])
                        diffs[key] += 1
                        if len(contexts[key]) < 3:
                            contexts[key].append(line[max(0, i - 6):i + 6])
            offset += width
        at = offset + 1
    return hanzi, diffs, contexts, unavoidable


def main():
    parser = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    parser.add_argument('cvconv', nargs='?', default=os.path.join(HERE, '..', 'build', 'bin', 'cvconv'))
    parser.add_argument('--top', type=int, default=40)
    args = parser.parse_args()

    lines = zh_corpus.messages()
    text = '\n'.join(lines) + '\n'
    gb = text.encode('cp936')
    opencc = subprocess.run(['opencc', '-c', 's2tw.json'], input=text.encode('utf-8'), capture_output=True,
                            check=True).stdout.decode('utf-8').split('\n')
    skipped = sum(1 for a, b in zip(lines, opencc) if len(a) != len(b))
    print('corpus: %d messages, %d hanzi, %d GB2312 bytes; %d messages skipped (OpenCC changed their length)'
          % (len(lines), sum(map(zh_corpus.is_hanzi, text)), len(gb), skipped))
    for name, options in (('plain', []), ('phrases', ['--phrases'])):
        out = subprocess.run([args.cvconv, 'gb2big5'] + options, input=gb, capture_output=True, check=True).stdout
        assert len(out) == len(gb)
        hanzi, diffs, contexts, unavoidable = compare(lines, out, opencc)
        total = sum(diffs.values())
        print('\n%s: %d differences in %d hanzi, %.2f per 1,000 (and %d, %.2f per 1,000, where OpenCC\'s '
              'character has no Big5 form)' % (name, total, hanzi, 1000 * total / hanzi, unavoidable,
                                               1000 * unavoidable / hanzi))
        for (src, ours, theirs), count in diffs.most_common(args.top if name == 'phrases' else args.top // 3):
            print('  %4d  %s -> ours %s, OpenCC %s   %s' % (count, src, ours, theirs,
                                                          ' | '.join(contexts[(src, ours, theirs)])))
    return 0


if __name__ == '__main__':
    sys.exit(main())
