#!/usr/bin/python3
"""GB2312 to Big5 on one core, on the same real text: the character tables (plain mode) and
the phrase converter, timed inside build/bin/phrases_bench, beside `opencc -c s2tw.json` on
the text in UTF-8 (a whole process: its dictionaries load in a few tens of milliseconds).
The text is the zh_CN message catalogues (bench/zh_corpus.py), repeated to about SIZE bytes
of GB2312. Rates are MB/s (10^6 bytes a second) of the GB2312 text, for OpenCC too.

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


def main():
    parser = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    parser.add_argument('--size', type=int, default=16 << 20)
    parser.add_argument('--runs', type=int, default=7)
    args = parser.parse_args()

    text = '\n'.join(zh_corpus.messages()) + '\n'
    copies = max(1, -(-args.size // len(text.encode('cp936'))))
    with tempfile.TemporaryDirectory() as tmp:
        gb_path = os.path.join(tmp, 'text.gb2312')
        utf8_path = os.path.join(tmp, 'text.utf8')
        with open(gb_path, 'wb') as f:
            f.write(text.encode('cp936') * copies)
        with open(utf8_path, 'wb') as f:
            f.write(text.encode('utf-8') * copies)
        gb_bytes = os.path.getsize(gb_path)
        print('nproc %s, load average %s; the zh_CN catalogues %d times: %d bytes of GB2312, %d of UTF-8'
              % (os.cpu_count(), ' '.join('%.2f' % x for x in os.getloadavg()), copies, gb_bytes,
                 os.path.getsize(utf8_path)))
        sys.stdout.flush()
        subprocess.run([BENCH, '--size', str(gb_bytes), '--runs', str(args.runs), gb_path], check=True)
        seconds = []
        for _ in range(min(args.runs, 3)):
            start = time.perf_counter()
            subprocess.run(['opencc', '-c', 's2tw.json', '-i', utf8_path, '-o', os.devnull], check=True)
            seconds.append(time.perf_counter() - start)
        seconds.sort()
        print('%-28s best %8.1f MB/s   median %8.1f MB/s   (whole process, %d runs)'
              % ('opencc -c s2tw.json', gb_bytes / seconds[0] / 1e6, gb_bytes / seconds[len(seconds) // 2] / 1e6,
                 len(seconds)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
