#!/usr/bin/python3
"""How often cvconv refuses text as "looks like UTF-8" (cli/run/ForeignText.h), measured on
every Chinese text this machine has: the message catalogues under
/usr/share/locale/zh*/LC_MESSAGES and the man pages under /usr/share/man/zh*, each taken as
people would keep it in code page 936 (GBK) and in code page 950 (Big5), where it can be
written there, and as UTF-8.

  false refusals: real text of the code page that a direction reads, refused (must be none);
  caught:         the same text in UTF-8, refused (the higher the better).

Each is counted per file (a catalogue's translations one a line, or a man page, as text mode
takes an input: its first 64 KiB), per message (each translation of a catalogue on its own)
and per man-page line (each line with a character outside ASCII), and per table: for each
catalogue, a dBASE table written by python3-dbf in the code page (a C(40) field holding the
message cut at 40 bytes, and a memo holding it whole), and one in UTF-8, converted by cvconv
--table itself. Texts and messages that the code page cannot hold whole are left out of its
real texts (a file keeps them as '?').

Usage: foreign_text_rates.py BUILD_BIN [--check] [--no-tables]
  BUILD_BIN  the folder with foreign_text_rates and cvconv (build/bin)
  --check    exit 1 when a real text of either code page is refused (the test suite's use)
Run it with Debian's /usr/bin/python3.
"""

import gettext
import glob
import gzip
import os
import subprocess
import sys
import tempfile

CODE_PAGES = {'gb2big5': 'cp936', 'big52gb': 'cp950'}
SOURCES = ('/usr/share/locale/zh*/LC_MESSAGES/*.mo', '/usr/share/man/zh*/man*/*.gz')


def catalogues():
    """(name, [translation]) of each catalogue of a Chinese locale."""
    for path in sorted(glob.glob(SOURCES[0])):
        with open(path, 'rb') as f:
            catalog = gettext.GNUTranslations(f)._catalog
        name = path.split('/')[4] + '/' + os.path.basename(path)
        yield name, [v for k, v in catalog.items() if k != '' and v]


def man_pages():
    """(name, text) of each man page of a Chinese locale."""
    for path in sorted(glob.glob(SOURCES[1])):
        name = '/'.join(path.split('/')[4:])
        yield name, gzip.open(path).read().decode('utf-8', 'replace')


def non_ascii(text):
    return any(ord(c) > 0x7F for c in text)


def encoded(text, codec):
    """`text` in `codec`, or None when the code page cannot hold all of it."""
    try:
        return text.encode(codec)
    except UnicodeEncodeError:
        return None


def records():
    """(kind, name, text) of the corpus, for every direction."""
    for name, messages in catalogues():
        whole = ''.join(m + '\n' for m in messages)
        if non_ascii(whole):  # a few catalogues are empty
            yield 'file', name, whole
        for i, m in enumerate(messages):
            if non_ascii(m):
                yield 'message', '%s#%d' % (name, i), m
    for name, text in man_pages():
        yield 'file', name, text
        for i, line in enumerate(text.split('\n')):
            if non_ascii(line):
                yield 'manline', '%s#%d' % (name, i), line


def corpus():
    """The records that foreign_text_rates reads, as bytes."""
    out = bytearray()
    for kind, name, text in records():
        for direction, codec in CODE_PAGES.items():
            real = text.encode(codec, 'replace') if kind == 'file' else encoded(text, codec)
            for label, data in (('real-' + kind, real), ('utf8-' + kind, text.encode('utf-8'))):
                if data is not None:
                    out += b'%s %s %s %d\n' % (direction.encode(), label.encode(),
                                               name.replace(' ', '_').encode(), len(data))
                    out += data
    return bytes(out)


def table_rates(cvconv):
    """{(direction, kind): [refused, total]} of tables made from each catalogue."""
    import dbf
    counts, refused_real = {}, []
    with tempfile.TemporaryDirectory() as folder:
        for n, (name, messages) in enumerate(catalogues()):
            messages = [m for m in messages if non_ascii(m)][:1000]
            if not messages:
                continue
            for direction, codec in CODE_PAGES.items():
                real = [m for m in messages if encoded(m, codec) is not None]
                for kind, page, rows in (('real-table', codec, real), ('utf8-table', 'utf8', messages)):
                    if not rows:
                        continue
                    path = os.path.join(folder, 't%d.dbf' % n)
                    t = dbf.Table(path, 'text C(40); note M', dbf_type='db3', codepage=page)
                    t.open(dbf.READ_WRITE)
                    for m in rows:
                        cut = m.encode(page)[:40].decode(page, 'ignore')  # the field's 40 bytes
                        t.append((cut, m))
                    t.close()
                    r = subprocess.run([cvconv, direction, '--table', '--quiet', path, '-o',
                                        os.path.join(folder, 'out.dbf')], capture_output=True)
                    if r.returncode not in (0, 2):
                        raise SystemExit('cvconv failed on %s: %s' % (name, r.stderr.decode()))
                    c = counts.setdefault((direction, kind), [0, 0])
                    c[1] += 1
                    if r.returncode == 2:
                        c[0] += 1
                        if kind.startswith('real'):
                            refused_real.append('%s %s %s' % (direction, kind, name))
    return counts, refused_real


def main():
    args = [a for a in sys.argv[1:] if not a.startswith('--')]
    if len(args) != 1:
        sys.exit(__doc__)
    binaries = args[0]
    r = subprocess.run([os.path.join(binaries, 'foreign_text_rates')], input=corpus(),
                       capture_output=True, check=True)
    counts, refused_real = {}, []
    for line in r.stdout.decode().splitlines():
        words = line.split()
        if words[0] == 'refused':
            refused_real.append(' '.join(words[1:]))
        else:
            counts[(words[0], words[1])] = [int(words[2]), int(words[3])]
    if '--no-tables' not in sys.argv:
        table_counts, table_refused = table_rates(os.path.join(binaries, 'cvconv'))
        counts.update(table_counts)
        refused_real += table_refused

    print('cvconv: texts refused as "looks like UTF-8" (first 64 KiB of each)')
    print('%-8s %-8s %22s %22s' % ('', 'per', 'false refusals', 'UTF-8 caught'))
    for direction, codec in CODE_PAGES.items():
        for kind in ('file', 'message', 'manline', 'table'):
            real, utf8 = counts.get((direction, 'real-' + kind)), counts.get((direction, 'utf8-' + kind))
            if real is None and utf8 is None:
                continue

            def rate(c):
                return '%d/%d (%.2f%%)' % (c[0], c[1], 100.0 * c[0] / c[1]) if c else '-'
            print('%-8s %-8s %22s %22s' % (direction, kind, rate(real), rate(utf8)))
    for r in refused_real:
        print('refused real text:', r)
    if '--check' in sys.argv and refused_real:
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
