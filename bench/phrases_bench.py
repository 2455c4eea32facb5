#!/usr/bin/python3
"""Both directions on one core, on real text: the character tables (plain mode) and the
phrase converter, timed inside build/bin/phrases_bench, beside OpenCC on the same text in
UTF-8 (a whole process: its dictionaries load in a few tens of milliseconds). GB2312 to
Big5 on the zh_CN message catalogues and manual pages beside `opencc -c s2tw.json`; Big5 to
GB2312 on the zh_TW ones beside `opencc -c t2s.json` (bench/zh_corpus.py), each repeated to
about SIZE bytes. Rates are MB/s (10^6 bytes a second) of the code-page text, for OpenCC too.

Usage: bench/phrases_bench.py [--size BYTES] [--runs N]   (defaults 16 MiB, 7 runs)
Needs a Release build in build/ (tools/test makes one) and the opencc package.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import zh_corpus  # noqa: E402

BENCH = os.path.join(HERE, '..', 'build', 'bin', 'phrases_bench')


def time_direction(name, lines, codec, config, options, args):
    text = '\n'.join(lines) + '\n'
    copies = max(1, -(-args.size // len(text.encode(codec))))
    with tempfile.TemporaryDirectory() as tmp:
        code_path = os.path.join(tmp, 'text.cp')
        utf8_path = os.path.join(tmp, 'text.utf8')
        with open(code_path, 'wb') as f:
            f.write(text.encode(codec) * copies)
        with open(utf8_path, 'wb') as f:
            f.write(text.encode('utf-8') * copies)
        size = os.path.getsize(code_path)
        print('\n%s: %d times, %d bytes, %d of UTF-8' % (name, copies, size, os.path.getsize(utf8_path)))
        sys.stdout.flush()
        subprocess.run([BENCH] + options + ['--size', str(size), '--runs', str(args.runs), code_path], check=True)
        seconds = []
        for _ in range(min(args.runs, 3)):
            start = time.perf_counter()
            subprocess.run(['opencc', '-c', config, '-i', utf8_path, '-o', os.devnull], check=True)
            seconds.append(time.perf_counter() - start)
        seconds.sort()
        print('%-28s best %8.1f MB/s   median %8.1f MB/s   (whole process, %d runs)'
              % ('opencc -c ' + config, size / seconds[0] / 1e6, size / seconds[len(seconds) // 2] / 1e6,
                 len(seconds)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    parser.add_argument('--size', type=int, default=16 << 20)
    parser.add_argument('--runs', type=int, default=7)
    args = parser.parse_args()

    print('nproc %s, load average %s' % (os.cpu_count(), ' '.join('%.2f' % x for x in os.getloadavg())))
    for name, lines, codec, config, options in (
            ('zh_CN catalogues, GB2312 to Big5', zh_corpus.messages(), 'cp936', 's2tw.json', []),
            ('zh_TW catalogues, Big5 to GB2312', zh_corpus.tw_messages(), 'cp950', 't2s.json', ['--big5']),
            ('zh_CN manual pages, GB2312 to Big5', zh_corpus.man_lines(), 'cp936', 's2tw.json', []),
            ('zh_TW manual pages, Big5 to GB2312', zh_corpus.man_lines('zh_TW', 'cp950', 'big5'), 'cp950',
             't2s.json', ['--big5'])):
        time_direction(name, lines, codec, config, options, args)
    return 0


if __name__ == '__main__':
    sys.exit(main())
