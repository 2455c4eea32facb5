"""Tests of cvconv --report and --strict: a table of inputs with the account or the message
they must give and the exit status; the converted bytes the same as without the options;
places across input files, read pieces and standard input; the old -o output kept when
--strict stops. Run by ctest with the path of the cvconv binary as the only argument."""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cvconv_support  # noqa: E402
from cvconv_support import Workdir  # noqa: E402

CVCONV = None


def run(args, stdin=b"", locale="C.UTF-8", **kwargs):
    return cvconv_support.run(args, stdin, locale, **kwargs)


GB = lambda s: s.encode("gb2312")  # noqa: E731
BIG5 = lambda s: s.encode("big5")  # noqa: E731


# Each case: what it is, the direction, the input files' bytes, the account that --report
# prints, and what --strict says (None: it converts as plain mode does, exit 0).
CASES = [
    (
        "clean text",
        "gb2big5",
        [GB("简转繁\nabc\n")],
        "cvconv: GBK to Big5: 3 code pairs converted, 0 without counterpart, 0 passed through\n",
        None,
    ),
    (
        "a character without counterpart (the ideographic space)",
        "gb2big5",
        [GB("第一行\n简\u3000繁\n")],
        "cvconv: GBK to Big5: 5 code pairs converted, 1 without counterpart, 0 passed through\n"
        "  without counterpart, written as two spaces:\n"
        '    {0}:2:3 (offset 9): A1 A1 "\u3000"\n',
        '{0}:2:3 (offset 9): A1 A1 "\u3000" has no counterpart in Big5; without --strict it becomes two spaces',
    ),
    (
        "GBK characters: one to its traditional form, one without counterpart, a pair of no character",
        "gb2big5",
        [b"ok " + "丂镕".encode("gbk") + b"\xf8\xa1" + GB("中\n")],
        "cvconv: GBK to Big5: 2 code pairs converted, 1 without counterpart, 1 passed through\n"
        "  without counterpart, written as two spaces:\n"
        '    {0}:1:4 (offset 3): 81 40 "丂"\n'
        "  in no GBK character, copied unchanged:\n"
        "    {0}:1:8 (offset 7): F8 A1\n",
        '{0}:1:4 (offset 3): 81 40 "丂" has no counterpart in Big5; without --strict it becomes two spaces',
    ),
    (
        "a lead byte before a line end",
        "gb2big5",
        [GB("中") + b"\x81\n"],
        "cvconv: GBK to Big5: 1 code pair converted, 0 without counterpart, 1 passed through\n"
        "  in no GBK character, copied unchanged:\n"
        "    {0}:1:3 (offset 2): 81\n",
        "{0}:1:3 (offset 2): byte 81 is in no GBK character; without --strict it is copied unchanged",
    ),
    (
        "a stray byte",
        "gb2big5",
        [b"line\n\xffx" + GB("文")],
        "cvconv: GBK to Big5: 1 code pair converted, 0 without counterpart, 1 passed through\n"
        "  in no GBK character, copied unchanged:\n"
        "    {0}:2:1 (offset 5): FF\n",
        "{0}:2:1 (offset 5): byte FF is in no GBK character; without --strict it is copied unchanged",
    ),
    (
        "a pair split across two input files is one pair",
        "gb2big5",
        [b"a\n" + GB("中")[:1], GB("中")[1:] + b"\n"],
        "cvconv: GBK to Big5: 1 code pair converted, 0 without counterpart, 0 passed through\n",
        None,
    ),
    (
        "a pair without counterpart split across two files is placed in the first",
        "gb2big5",
        [b"a\nb\xa1", b"\xa1c\n"],
        "cvconv: GBK to Big5: 0 code pairs converted, 1 without counterpart, 0 passed through\n"
        "  without counterpart, written as two spaces:\n"
        '    {0}:2:2 (offset 3): A1 A1 "\u3000"\n',
        '{0}:2:2 (offset 3): A1 A1 "\u3000" has no counterpart in Big5; without --strict it becomes two spaces',
    ),
    (
        "the last byte of all, whose partner never comes, in the second file",
        "gb2big5",
        [GB("中"), b"\n\n x\xd6"],
        "cvconv: GBK to Big5: 1 code pair converted, 0 without counterpart, 1 passed through\n"
        "  in no GBK character, copied unchanged:\n"
        "    {1}:3:3 (offset 4): D6\n",
        "{1}:3:3 (offset 4): byte D6 is in no GBK character; without --strict it is copied unchanged",
    ),
    (
        "Big5: a user-defined character and a byte of no pair, the earlier one stops",
        "big52gb",
        [BIG5("繁體") + b"\n\x80A\xfa\x40"],
        "cvconv: Big5 to GB2312: 2 code pairs converted, 1 without counterpart, 1 passed through\n"
        "  without counterpart, written as two spaces:\n"
        "    {0}:2:3 (offset 7): FA 40\n"
        "  in no Big5 character, copied unchanged:\n"
        "    {0}:2:1 (offset 5): 80\n",
        "{0}:2:1 (offset 5): byte 80 is in no Big5 character; without --strict it is copied unchanged",
    ),
    (
        "Big5: a user-defined pair of code page 950 is copied as one pair",
        "big52gb",
        [b"\x88\x40" + BIG5("中\n")],
        "cvconv: Big5 to GB2312: 1 code pair converted, 0 without counterpart, 1 passed through\n"
        "  in no Big5 character, copied unchanged:\n"
        '    {0}:1:1 (offset 0): 88 40 (Big5-HKSCS "\u31c0")\n',
        '{0}:1:1 (offset 0): pair 88 40 (Big5-HKSCS "\u31c0") is no Big5 character; '
        "without --strict it is copied unchanged",
    ),
]


class ReportWorkdir(Workdir):
    def files(self, parts, stem="中文筆記"):
        names = []
        for i, data in enumerate(parts):
            names.append(os.path.join(self.dir, f"{stem}{i}.txt"))
            with open(names[-1], "wb") as f:
                f.write(data)
        return names


class ReportAndStrict(ReportWorkdir):
    def test_table_of_inputs(self):
        for what, direction, parts, report, strict in CASES:
            with self.subTest(what):
                names = self.files(parts)
                plain = run([direction] + names)
                self.assertEqual((plain.returncode, plain.stderr), (0, b""))

                r = run([direction, "--report"] + names)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stdout, plain.stdout, "--report changes no byte of the output")
                self.assertEqual(r.stderr.decode(), report.format(*names))

                s = run([direction, "--strict"] + names)
                if strict is None:
                    self.assertEqual((s.returncode, s.stdout, s.stderr), (0, plain.stdout, b""))
                else:
                    self.assertEqual(s.returncode, 1)
                    self.assertEqual(s.stderr.decode(), "cvconv: " + strict.format(*names) + "\n")
                    # On standard output, what comes before the place is written, converted.
                    name, offset = re.match(r"(.*?):\d+:\d+ \(offset (\d+)\)", strict.format(*names)).groups()
                    at = sum(len(p) for p in parts[: names.index(name)]) + int(offset)
                    self.assertEqual(s.stdout, plain.stdout[:at])

    def test_a_locale_that_cannot_show_the_characters_gives_bytes_only(self):
        names = self.files([b"\xa1\xa1" + "丂".encode("gbk")])
        r = run(["gb2big5", "--report"] + names, locale="C")
        self.assertEqual(
            r.stderr.decode(),
            "cvconv: GBK to Big5: 0 code pairs converted, 2 without counterpart, 0 passed through\n"
            "  without counterpart, written as two spaces:\n"
            f"    {names[0]}:1:1 (offset 0): A1 A1\n"
            f"    {names[0]}:1:3 (offset 2): 81 40\n",
        )

    def test_the_first_five_of_each_kind_and_how_many_more(self):
        data = b"".join(b"%d\xa1\xa1\xff\n" % i for i in range(1, 9))  # "1", A1 A1, FF, line feed
        r = run(["gb2big5", "--report"], data, locale="C")
        self.assertEqual(r.returncode, 0)
        self.assertEqual(r.stderr.decode(), (
            "cvconv: GBK to Big5: 0 code pairs converted, 8 without counterpart, 8 passed through\n"
            "  without counterpart, written as two spaces:\n"
            "    standard input:1:2 (offset 1): A1 A1\n"
            "    standard input:2:2 (offset 6): A1 A1\n"
            "    standard input:3:2 (offset 11): A1 A1\n"
            "    standard input:4:2 (offset 16): A1 A1\n"
            "    standard input:5:2 (offset 21): A1 A1\n"
            "    and 3 more\n"
            "  in no GBK character, copied unchanged:\n"
            "    standard input:1:4 (offset 3): FF\n"
            "    standard input:2:4 (offset 8): FF\n"
            "    standard input:3:4 (offset 13): FF\n"
            "    standard input:4:4 (offset 18): FF\n"
            "    standard input:5:4 (offset 23): FF\n"
            "    and 3 more\n"))

    def test_places_far_into_a_stream_read_in_many_pieces(self):
        # Several read buffers of text, with pairs without counterpart deep inside, one of
        # them across the end of the first read of a file (128 KiB and the carried byte).
        # Lines and columns are counted here, independently of cvconv.
        line = GB("简体中文的一行字。") + b" ascii\n"
        text = bytearray(line * 40000)
        marks = [131_072, 150_019, 700_020]
        for m in marks:
            self.assertIn(m % len(line), range(line.index(b"ascii"), len(line) - 2), "in the ASCII part")
            text[m : m + 2] = b"\xa1\xa1"
        text = bytes(text)
        places = [(text.count(b"\n", 0, m) + 1, m % len(line) + 1, m) for m in marks]
        name = self.files([text])[0]
        for source, named, r in [
            ("pipe", "standard input", run(["gb2big5", "--report"], text, locale="C")),
            ("file", name, run(["gb2big5", "--report", name], locale="C")),
        ]:
            with self.subTest(source):
                self.assertEqual(r.stderr.decode().splitlines()[2:],
                                 [f"    {named}:{n}:{c} (offset {m}): A1 A1" for n, c, m in places])
                self.assertEqual(len(r.stdout), len(text))

    def test_strict_with_an_output_file_leaves_the_old_one_untouched(self):
        names = self.files([GB("好\n") * 100_000 + b"\xa1\xa1"])
        out = os.path.join(self.dir, "out.txt")
        with open(out, "wb") as f:
            f.write(b"old contents")
        r = run(["gb2big5", "--strict", "-o", out] + names)
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"has no counterpart in Big5", r.stderr)
        self.assertEqual(self.read("out.txt"), b"old contents")
        self.assertEqual(sorted(os.listdir(self.dir)), ["out.txt", "中文筆記0.txt"])
        # A clean text replaces it, and --report after --strict reports the clean run.
        clean = self.files([GB("好\n")], stem="clean")
        r = run(["gb2big5", "--strict", "--report", "-o", out] + clean)
        self.assertEqual(r.returncode, 0)
        self.assertEqual(self.read("out.txt"), BIG5("好\n"))
        self.assertEqual(r.stderr, b"cvconv: GBK to Big5: 1 code pair converted, 0 without counterpart, "
                                   b"0 passed through\n")

    def test_the_options_are_in_the_help(self):
        r = run(["--help"])
        self.assertIn(b"--report", r.stdout)
        self.assertIn(b"--strict", r.stdout)


if __name__ == "__main__":
    CVCONV = cvconv_support.take_binary_argument()
    unittest.main(verbosity=2)
