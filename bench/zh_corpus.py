#!/usr/bin/python3
"""Real simplified Chinese text for the phrase converter's benchmarks: the translations of
the zh_CN message catalogues installed on this machine (/usr/share/locale/zh_CN/
LC_MESSAGES/*.mo), decoded with Python's gettext and kept where they encode in GB2312.

Each message becomes one line (its own line breaks as spaces), in the order of the
catalogues' file names and of their message ids, so that the same installed catalogues give
the same text. The GB2312 bytes are cp936's encoding of a message that the gb2312 codec
also reads: the two codecs read A1A4 and A1AA as different characters (U+30FB and U+00B7,
U+2015 and U+2014), and the catalogues write the middle dot and the dash as cp936 does.

tw_messages() gives the zh_TW catalogues' messages the same way, kept where they encode in
Big5 (Python's cp950, read back by its big5): real Traditional text. man_lines() gives the
lines of the zh_CN (or zh_TW) manual pages' sources (/usr/share/man/zh_CN/man*/*.gz), kept
likewise: text with far fewer hanzi, among roff requests and ASCII words.

Usage: zh_corpus.py GB2312_FILE [UTF8_FILE]   writes the text, prints its size to stderr
"""

import gettext
import glob
import gzip
import sys

CATALOGUES = '/usr/share/locale/zh_CN/LC_MESSAGES/*.mo'
TW_CATALOGUES = '/usr/share/locale/zh_TW/LC_MESSAGES/*.mo'


def is_hanzi(ch):
    return '\u4e00' <= ch <= '\u9fff'


def messages(catalogues=CATALOGUES, codec='cp936', check='gb2312'):
    """The translated messages that encode in GB2312 (with the zh_TW catalogues and cp950,
    big5: in Big5), as text."""
    kept = []
    for path in sorted(glob.glob(catalogues)):
        with open(path, 'rb') as f:
            catalog = gettext.GNUTranslations(f)._catalog
        for key in sorted(catalog, key=str):
            text = catalog[key]
            if not text:
                continue
            try:
                text.encode(codec).decode(check)
            except (UnicodeEncodeError, UnicodeDecodeError):
                continue
            kept.append(text.replace('\r', ' ').replace('\n', ' '))
    return kept


def tw_messages():
    """Real Traditional text: the zh_TW catalogues' messages that encode in Big5."""
    return messages(TW_CATALOGUES, 'cp950', 'big5')


def man_lines(lang='zh_CN', codec='cp936', check='gb2312'):
    """The lines of the manual pages of `lang` that encode in GB2312 (zh_TW, cp950, big5:
    in Big5), in the order of their file names."""
    kept = []
    for path in sorted(glob.glob('/usr/share/man/%s/man*/*.gz' % lang)):
        with gzip.open(path) as f:
            text = f.read().decode('utf-8', 'replace')
        for line in text.split('\n'):
            try:
                line.encode(codec).decode(check)
            except (UnicodeEncodeError, UnicodeDecodeError):
                continue
            kept.append(line)
    return kept


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    lines = messages()
    text = '\n'.join(lines) + '\n'
    with open(sys.argv[1], 'wb') as f:
        f.write(text.encode('cp936'))
    if len(sys.argv) == 3:
        with open(sys.argv[2], 'w', encoding='utf-8') as f:
            f.write(text)
    print('zh_corpus: %d catalogues, %d messages, %d hanzi, %d GB2312 bytes'
          % (len(glob.glob(CATALOGUES)), len(lines), sum(map(is_hanzi, text)),
             len(text.encode('cp936'))), file=sys.stderr)
    return 0


if __name__ == '__main__':
    sys.exit(main())
