"""Writes real Chinese text in GB2312 to standard output: every translated message of the
simplified Chinese message catalogues (/usr/share/locale/zh_CN/LC_MESSAGES/*.mo, or the
catalogues given as arguments), read with Python's gettext, that encodes in GB2312, one
message a line. The catalogues' headers are left out. Prints what it kept to standard error;
exits 1 when no catalogue could be read."""

import gettext
import glob
import sys


def messages(path):
    with open(path, "rb") as f:
        catalog = gettext.GNUTranslations(f)._catalog
    for key in sorted(catalog, key=str):
        if key != "" and catalog[key]:  # "" is the header
            yield catalog[key]


def main(paths):
    paths = sorted(paths or glob.glob("/usr/share/locale/zh_CN/LC_MESSAGES/*.mo"))
    lines, seen = [], 0
    for path in paths:
        try:
            for text in messages(path):
                seen += 1
                try:
                    lines.append(text.encode("gb2312"))
                except UnicodeEncodeError:
                    pass
        except OSError as e:
            print(f"catalog_corpus.py: {path}: {e.strerror}", file=sys.stderr)
    if not lines:
        print("catalog_corpus.py: no message catalogue read", file=sys.stderr)
        return 1
    data = b"\n".join(lines) + b"\n"
    print(f"catalog_corpus.py: {len(lines)} of {seen} messages of {len(paths)} catalogues, "
          f"{len(data)} bytes", file=sys.stderr)
    sys.stdout.buffer.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
