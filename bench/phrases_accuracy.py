#!/usr/bin/python3
"""How often cvconv differs from OpenCC, hanzi by hanzi, on real text: GB2312 to Big5
against OpenCC's Taiwan-standard conversion (`opencc -c s2tw.json`) on the zh_CN message
catalogues, and Big5 to GB2312 against `opencc -c t2s.json` on the zh_TW catalogues
(bench/zh_corpus.py). Both keep the number of characters, so the i-th hanzi of each
output stands for the i-th of the source. Prints, for plain mode (the character tables)
and for phrase mode (--phrases), the differences per 1,000 hanzi, those where OpenCC's
character has no form in the output's code set apart, and the most frequent differences
with the places they occur, for reading in context.

Usage: bench/phrases_accuracy.py [--top N] [--direction gb2big5|big52gb] [CVCONV]
       (default build/bin/cvconv, 40, both directions)
"""

import argparse
import collections
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import zh_corpus  # noqa: E402


def decoded(pair, codec):
    try:
        return pair.decode(codec)
    except UnicodeDecodeError:
        return None


def encodes(ch, codec):
    try:
        return len(ch.encode(codec)) == 2
    except UnicodeEncodeError:
        return False


def compare(lines, converted, opencc_lines, source='cp936', target='cp950'):
    """Per mode: (hanzi, Counter of (source, ours, OpenCC) differences, contexts, unavoidable)."""
    hanzi = 0
    diffs = collections.Counter()
    unavoidable = 0
    contexts = collections.defaultdict(list)
    at = 0
    for line, theirs in zip(lines, opencc_lines):
        start = at
        if len(theirs) != len(line):
            at += len(line.encode(source)) + 1
            continue
        offset = start
        for i, ch in enumerate(line):
            width = len(ch.encode(source))
            if width == 2 and zh_corpus.is_hanzi(ch):
                hanzi += 1
                ours = decoded(converted[offset:offset + 2], target)
                if ours != theirs[i]:
                    if not encodes(theirs[i], target):
                        unavoidable += 1
                    else:
                        key = (ch, ours or '  ', theirs[i])
                        diffs[key] += 1
                        if len(contexts[key]) < 3:
                            contexts[key].append(line[max(0, i - 6):i + 6])
            offset += width
        at = offset + 1
    return hanzi, diffs, contexts, unavoidable


def report(args, direction, lines, source, target, config):
    text = '\n'.join(lines) + '\n'
    code = text.encode(source)
    opencc = subprocess.run(['opencc', '-c', config], input=text.encode('utf-8'), capture_output=True,
                            check=True).stdout.decode('utf-8').split('\n')
    skipped = sum(1 for a, b in zip(lines, opencc) if len(a) != len(b))
    print('%s against opencc -c %s: %d messages, %d hanzi, %d bytes; %d messages skipped (OpenCC changed '
          'their length)' % (direction, config, len(lines), sum(map(zh_corpus.is_hanzi, text)), len(code), skipped))
    for name, options in (('plain', []), ('phrases', ['--phrases'])):
        out = subprocess.run([args.cvconv, direction] + options, input=code, capture_output=True, check=True).stdout
        assert len(out) == len(code)
        hanzi, diffs, contexts, unavoidable = compare(lines, out, opencc, source, target)
        total = sum(diffs.values())
        print('\n%s: %d differences in %d hanzi, %.2f per 1,000 (and %d, %.2f per 1,000, where OpenCC\'s '
              'character has no form in %s)' % (name, total, hanzi, 1000 * total / hanzi, unavoidable,
                                                1000 * unavoidable / hanzi, target))
        for (src, ours, theirs), count in diffs.most_common(args.top if name == 'phrases' else args.top // 3):
            print('  %4d  %s -> ours %s, OpenCC %s   %s' % (count, src, ours, theirs,
                                                          ' | '.join(contexts[(src, ours, theirs)])))
    print()


def main():
    parser = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    parser.add_argument('cvconv', nargs='?', default=os.path.join(HERE, '..', 'build', 'bin', 'cvconv'))
    parser.add_argument('--top', type=int, default=40)
    parser.add_argument('--direction', choices=('gb2big5', 'big52gb'))
    args = parser.parse_args()

    directions = [('gb2big5', zh_corpus.messages(), 'cp936', 'cp950', 's2tw.json'),
                  ('big52gb', zh_corpus.tw_messages(), 'cp950', 'gb2312', 't2s.json')]
    for direction, lines, source, target, config in directions:
        if args.direction in (None, direction):
            report(args, direction, lines, source, target, config)
    return 0


if __name__ == '__main__':
    sys.exit(main())
