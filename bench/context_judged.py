#!/usr/bin/python3
"""How often cvconv --phrases writes a character in the form its context asks for, on the
judged sentences of bench/context_judged.txt (written for this, each with the form that
Taiwan's standard writes). Prints, class by class, the sentences that come out whole, the
hanzi written otherwise than judged, and each sentence that differs; beside it the same for
`opencc -c s2tw.json`, a published converter, for comparison.

Usage: bench/context_judged.py [--quiet] [CVCONV]   (default build/bin/cvconv)
"""

import argparse
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SENTENCES = os.path.join(HERE, 'context_judged.txt')


def load(path):
    """[(class, simplified, traditional)] in the file's order."""
    cases, name = [], None
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if line.startswith('## '):
                name = line[3:]
            elif line and not line.startswith('#'):
                fields = line.split('\t')
                if len(fields) != 2 or len(fields[0]) != len(fields[1]) or name is None:
                    sys.exit('context_judged.py: %s:%d: expected SIMPLIFIED<TAB>TRADITIONAL of one '
                             'length, after a ## class' % (path, number))
                cases.append((name, fields[0], fields[1]))
    return cases


def cvconv(program, lines):
    text = ('\n'.join(lines) + '\n').encode('gb2312')
    out = subprocess.run([program, 'gb2big5', '--phrases'], input=text, capture_output=True, check=True).stdout
    return out.decode('cp950').split('\n')[:len(lines)]


def opencc(lines):
    out = subprocess.run(['opencc', '-c', 's2tw.json'], input='\n'.join(lines).encode('utf-8'),
                         capture_output=True, check=True).stdout
    return out.decode('utf-8').split('\n')[:len(lines)]


def wrong_hanzi(got, want):
    return sum(1 for a, b in zip(got, want) if a != b) + abs(len(got) - len(want))


def main():
    parser = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    parser.add_argument('cvconv', nargs='?', default=os.path.join(HERE, '..', 'build', 'bin', 'cvconv'))
    parser.add_argument('--quiet', action='store_true', help='the figures only, not the sentences that differ')
    args = parser.parse_args()
    cases = load(SENTENCES)
    sources = [s for _, s, _ in cases]
    outputs = {'cvconv --phrases': cvconv(args.cvconv, sources), 'opencc s2tw': opencc(sources)}
    classes = list(dict.fromkeys(name for name, _, _ in cases))
    print('%-40s %5s  %-24s %-24s' % ('class', 'cases', *('%s: whole, hanzi wrong' % k.split()[0]
                                                          for k in outputs)))
    totals = {k: [0, 0] for k in outputs}
    for name in classes:
        mine = [(i, c) for i, c in enumerate(cases) if c[0] == name]
        row = []
        for key, out in outputs.items():
            whole = sum(1 for i, c in mine if out[i] == c[2])
            wrong = sum(wrong_hanzi(out[i], c[2]) for i, c in mine)
            totals[key][0] += whole
            totals[key][1] += wrong
            row.append('%3d/%-3d %3d' % (whole, len(mine), wrong))
        print('%-40s %5d  %-24s %-24s' % (name, len(mine), *row))
    print('%-40s %5d  %-24s %-24s' % ('all', len(cases), *('%3d/%-3d %3d' % (w, len(cases), h)
                                                         for w, h in totals.values())))
    if not args.quiet:
        out = outputs['cvconv --phrases']
        print('\ncvconv --phrases, the sentences that differ (got / judged):')
        for i, (name, source, want) in enumerate(cases):
            if out[i] != want:
                print('  %s  %s / %s   [%s]' % (source, out[i], want, name))
    return 0


if __name__ == '__main__':
    sys.exit(main())
