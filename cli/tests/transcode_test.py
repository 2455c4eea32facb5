"""Tests of `cvconv s2t` and `t2s`: text in UTF-8 and the legacy code sets as a user runs them,
through files with Chinese names, pipes and -o; the threads against one stream; --report
places in the input's bytes; --strict; what is not a character kept byte for byte; the test
of UTF-8 text where a code page is read; signals and a reader that goes away; agreement with
`gb2big5 --phrases`. Run by ctest with the path of the cvconv binary as the only argument;
the helpers are those of cvconv_support.py."""

import os
import random
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cvconv_support  # noqa: E402
from cvconv_support import Workdir, fill_pipe, run, run_piecewise  # noqa: E402

# Sentences and what s2t makes of them, by words (头发 is 頭髮, but 发现 發現), and t2s back.
SENTENCES = [
    ("头发很长，前头发生了什么？", "頭髮很長，前頭發生了什麼？"),
    ("我想吃面，晒干了。", "我想吃麵，曬乾了。"),
    ("两只猫，只有一只。", "兩隻貓，只有一隻。"),
    ("文件里的内容已经保存。", "文件裡的內容已經保存。"),
    ("ASCII 与日志。", "ASCII 與日誌。"),
]
SIMPLIFIED = "".join(s + "\n" for s, _ in SENTENCES)
TRADITIONAL = "".join(t + "\n" for _, t in SENTENCES)


def utf8(text):
    return text.encode("utf-8")


def gb(text):
    return text.encode("gb2312")


# Bytes that are no UTF-8 character: a stray byte, a cut sequence, an overlong form, a surrogate.
INVALID = [b"\xff", b"\xe5\x96", b"\xc0\xaf", b"\xed\xa0\x80", b"\x80"]


def mixed_text(rng, length):
    """UTF-8 text of the sentences with invalid bytes among them, about `length` bytes."""
    pieces, size = [], 0
    while size < length:
        piece = utf8(rng.choice(SENTENCES)[0]) if rng.random() < 0.95 else rng.choice(INVALID)
        pieces.append(piece + (b"\n" if rng.random() < 0.3 else b""))
        size += len(pieces[-1])
    return b"".join(pieces)


class Conversions(Workdir):
    def test_sentences_by_words_and_back_through_files_pipes_and_output(self):
        src = self.file("笔记.txt", utf8(SIMPLIFIED))
        r = run(["s2t", src])
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        self.assertEqual(r.stdout.decode(), TRADITIONAL)
        self.assertEqual(run(["t2s"], utf8(TRADITIONAL)).stdout.decode(), SIMPLIFIED)
        out = self.path("繁体.txt")
        self.assertEqual(run(["s2t", "-o", out, src]).returncode, 0)
        self.assertEqual(self.read("繁体.txt"), utf8(TRADITIONAL))
        # Round trip: t2s of the output gives the text back.
        self.assertEqual(run(["t2s", out]).stdout, utf8(SIMPLIFIED))
        # Read piece by piece, every cut inside a character or a word converts as a whole.
        for piece in (1, 7, 4093):
            self.assertEqual(run_piecewise(["s2t"], utf8(SIMPLIFIED) * 50, piece)[1], utf8(TRADITIONAL) * 50, piece)

    def test_characters_one_by_one_with_chars(self):
        self.assertEqual(run(["s2t", "--chars"], utf8("头发")).stdout, utf8("頭發"))
        self.assertEqual(run(["s2t"], utf8("头发")).stdout, utf8("頭髮"))
        # --phrases is what s2t does anyway.
        self.assertEqual(run(["s2t", "--phrases"], utf8(SIMPLIFIED)).stdout, utf8(TRADITIONAL))

    def test_code_sets_on_either_side_by_any_of_their_names(self):
        text = SIMPLIFIED
        cases = [
            (["-f", "gbk"], gb(text), utf8(TRADITIONAL)),
            (["-f", "CP936", "-t", "UTF8"], gb(text), utf8(TRADITIONAL)),
            (["--from=gb2312"], gb(text), utf8(TRADITIONAL)),
            (["-fEUC-CN"], gb(text), utf8(TRADITIONAL)),
            (["-t", "big5"], utf8(text), TRADITIONAL.encode("cp950")),
            (["--to", "Windows-950"], utf8(text), TRADITIONAL.encode("cp950")),
            (["-f", "gbk", "-t", "cp950"], gb(text), TRADITIONAL.encode("cp950")),
        ]
        for args, given, expected in cases:
            r = run(["s2t", *args], given)
            self.assertEqual((r.returncode, r.stderr), (0, b""), args)
            self.assertEqual(r.stdout, expected, args)
        r = run(["t2s", "-f", "big5", "-t", "gbk"], TRADITIONAL.encode("cp950"))
        self.assertEqual(r.stdout, gb(SIMPLIFIED))

    def test_what_is_no_character_passes_byte_for_byte_and_a_bom_is_kept(self):
        text = b"\xef\xbb\xbf" + utf8("头发") + b"".join(INVALID) + b"\x00\x1b[1m abc \t\r\n" + utf8("é€😀")
        r = run(["s2t", "--report"], text, locale="C.UTF-8")
        self.assertEqual(r.returncode, 0)
        self.assertEqual(r.stdout, b"\xef\xbb\xbf" + utf8("頭髮") + text[9:])
        self.assertIn(b"5 passed through", r.stderr)

    def test_a_character_that_the_legacy_code_set_lacks_becomes_blank_and_is_reported(self):
        r = run(["s2t", "-t", "big5", "--report"], utf8("朱镕基\n喆与堃\n"), locale="C.UTF-8")
        self.assertEqual(r.returncode, 0)
        self.assertEqual(r.stdout, "朱鎔基\n".encode("cp950") + b"  " + "與".encode("cp950") + b"  \n")
        err = r.stderr.decode()
        self.assertIn("2 without counterpart", err)
        self.assertIn('standard input:2:1 (offset 10): E5 96 86 "喆"', err)
        self.assertIn('standard input:2:7 (offset 16): E5 A0 83 "堃"', err)
        # In UTF-8 nothing is lost.
        self.assertEqual(run(["s2t"], utf8("喆与堃")).stdout, utf8("喆與堃"))


class Places(Workdir):
    def test_report_gives_places_in_the_input_bytes_of_utf8_and_gbk(self):
        cases = [
            ([], utf8("中文\n头发") + b"\xff\n", "x.txt:2:7 (offset 13): FF"),
            (["-f", "gbk"], gb("中文\n头发") + b"\xff\n", "x.txt:2:5 (offset 9): FF"),
            ([], b"a\n" + utf8("头") + b"\xe5\x96\n", "x.txt:2:4 (offset 5): E5 96"),
            ([], b"a\n" + b"\xed\xa0\x80", "x.txt:2:1 (offset 2): ED A0 80"),
        ]
        for args, text, place in cases:
            src = self.file("x.txt", text)
            for jobs in ("1", "4"):
                r = run(["s2t", "--report", "-j", jobs, *args, "-o", self.path("out"), src], locale="C.UTF-8")
                self.assertEqual(r.returncode, 0, args)
                self.assertIn(place, r.stderr.decode(), args)

    def test_strict_stops_at_the_first_finding_with_the_output_up_to_it(self):
        text = utf8("头发\n前头") + b"\xff" + utf8("发生\n")
        r = run(["s2t", "--strict"], text, locale="C.UTF-8")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stdout, utf8("頭髮\n前頭"))
        self.assertEqual(r.stderr.decode(), "cvconv: standard input:2:7 (offset 13): byte FF is in no UTF-8 character; "
                                            "without --strict it is copied unchanged\n")
        out = self.file("out.txt", b"old")
        self.assertEqual(run(["s2t", "--strict", "-t", "big5", "-o", out], utf8("头喆")).returncode, 1)
        self.assertEqual(self.read("out.txt"), b"old")
        self.assertEqual(self.temporaries(), [])


class Threads(Workdir):
    def test_threads_give_the_bytes_and_the_account_of_one_stream(self):
        rng = random.Random(20)
        text = mixed_text(rng, 3 << 20)
        gbk_text = b"".join(gb(s) + b"\n" for s, _ in SENTENCES) * 20000
        cases = [
            (["s2t"], text),
            (["s2t", "--chars"], text),
            (["s2t", "-t", "big5"], text),
            (["s2t", "-f", "gbk"], gbk_text),
            (["t2s"], run(["s2t"], text).stdout),
        ]
        for mode, data in cases:
            src = self.file("大文件.txt", data)
            for flag in ([], ["--report"], ["--strict"]):
                one = run([*mode, "-j", "1", *flag, src], locale="C.UTF-8")
                # To a file, and to a pipe that is read only once the threads are seen.
                self.assertEqual(run([*mode, "-j", "4", *flag, "-o", self.path("out"), src], locale="C.UTF-8")
                                 .stderr, one.stderr, (mode, flag))
                if one.returncode == 0:
                    self.assertTrue(self.read("out") == one.stdout, (mode, flag))
                status, out, err, threads = self.drained_while_threaded([*mode, "-j", "4", *flag, src], "C.UTF-8")
                if flag != ["--strict"]:  # which may stop at its first finding before the threads start
                    self.assertGreater(threads, 2, (mode, flag))
                self.assertEqual((status, err), (one.returncode, one.stderr), (mode, flag))
                self.assertTrue(out == one.stdout, (mode, flag))


class Refusals(Workdir):
    def test_utf8_text_is_refused_where_a_code_page_is_read_only(self):
        src = self.file("notes.txt", utf8(SIMPLIFIED))
        r = run(["s2t", "-f", "gbk", src])
        self.assertEqual((r.returncode, r.stdout), (2, b""))
        self.assertEqual(r.stderr.decode(), f"cvconv: {src}: this looks like UTF-8 text, not GBK; read it as "
                                            "UTF-8 (-f utf-8, the default), or add --force\n")
        r = run(["t2s", "-f", "big5"], utf8(TRADITIONAL))
        self.assertEqual(r.returncode, 2)
        self.assertIn(b"not Big5", r.stderr)
        self.assertEqual(run(["s2t", "-f", "gbk", "--force", src]).returncode, 0)
        self.assertEqual(run(["s2t", src]).returncode, 0)

    def test_an_output_that_is_an_input_is_refused(self):
        src = self.file("in.txt", utf8("头发"))
        r = run(["s2t", "-o", src, src])
        self.assertEqual((r.returncode, r.stderr.decode()), (2, f"cvconv: {src}: input file is output file\n"))
        self.assertEqual(self.read("in.txt"), utf8("头发"))


class Signals(Workdir):
    def test_a_signal_leaves_the_old_output_and_no_temporary(self):
        out = self.file("out.txt", b"old contents")
        p = cvconv_support.start(["s2t", "-o", out], stdin=subprocess.PIPE)
        fill_pipe(p.stdin, utf8("头"))
        self.assertEqual(len(self.temporaries()), 1, "the temporary exists while the run reads")
        p.send_signal(signal.SIGTERM)
        self.assertEqual(p.wait(), -signal.SIGTERM)
        p.stdin.close()
        p.stderr.close()
        self.assertEqual((self.read("out.txt"), self.listing()), (b"old contents", ["out.txt"]))

    def test_a_reader_that_goes_away_ends_the_run_quietly_with_status_141(self):
        src = self.file("in.txt", utf8(SIMPLIFIED) * 100000)
        for command in (f'"$1" s2t < "$2"', f'"$1" s2t -j 4 "$2"'):
            r = subprocess.run(["bash", "-c", f"set -o pipefail; {command} | head -c 10 > /dev/null", "sh",
                                cvconv_support.CVCONV, src], capture_output=True)
            self.assertEqual((r.returncode, r.stderr), (141, b""), command)


class Agreement(Workdir):
    def gb2312_text(self):
        """GB2312 text of this machine: the zh_CN message catalogues as msgunfmt gives them,
        or, without them, the sentences."""
        text = b""
        folder = "/usr/share/locale/zh_CN/LC_MESSAGES"
        for name in sorted(os.listdir(folder))[:40] if os.path.isdir(folder) else []:
            r = subprocess.run(["msgunfmt", os.path.join(folder, name)], capture_output=True)
            try:
                text += r.stdout.decode("utf-8").encode("gb2312")
            except (UnicodeError, UnicodeDecodeError):
                continue  # a catalogue with a character GB2312 lacks
        return text or gb(SIMPLIFIED) * 100

    def test_s2t_agrees_with_gb2big5_phrases_on_gb2312_text(self):
        text = self.gb2312_text()
        src = self.file("gb.txt", text)
        phrases = run(["gb2big5", "--phrases", src])
        legacy = run(["s2t", "-f", "gb2312", "-t", "big5", src])
        self.assertEqual((legacy.returncode, phrases.returncode), (0, 0))
        self.assertTrue(legacy.stdout == phrases.stdout, "s2t -f gb2312 -t big5 gives gb2big5 --phrases' bytes")
        # In UTF-8, the same characters, and those that Big5 lacks where it has two spaces.
        unicode_out = run(["s2t", "-f", "gbk", src]).stdout.decode("utf-8")
        big5_out = phrases.stdout.decode("cp950")
        self.assertEqual(len(unicode_out.splitlines()), len(big5_out.splitlines()))
        for u, b in zip(unicode_out.splitlines(), big5_out.splitlines()):
            if "  " not in b:
                self.assertEqual(u, b)


if __name__ == "__main__":
    cvconv_support.take_binary_argument()
    unittest.main(verbosity=2)
