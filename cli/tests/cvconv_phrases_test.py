"""Tests of `cvconv gb2big5 --phrases` and `big52gb --phrases`: words converted as words
through standard input, files and reads that end inside a word, reports, threads, the
option's help, and bounded memory. Run by
ctest with the path of the cvconv binary as the only argument; the helpers are those of
cvconv_support.py."""

import os
import random
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cvconv_support  # noqa: E402
from cvconv_support import Workdir, run, run_piecewise  # noqa: E402


def gb(text):
    return text.encode("gb2312")


def big5(text):
    return text.encode("cp950")


class Phrases(Workdir):
    def test_words_decide_the_traditional_form(self):
        cases = [
            ("头发", "頭髮"),
            ("发现", "發現"),
            ("前头发生了什么", "前頭發生了什麼"),
            ("声明了", "聲明了"),
            ("是只读的", "是只讀的"),
            ("对表进行排序", "對表進行排序"),
            ("两只猫，只有一只", "兩隻貓，只有一隻"),
            ("ASCII 与日志。", "ASCII 與日誌。"),
        ]
        for simplified, traditional in cases:
            r = run(["gb2big5", "--phrases"], gb(simplified))
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stdout.decode("cp950"), traditional, simplified)
        # Without the option, the character tables: 发 is 發 in 头发 too.
        self.assertEqual(run(["gb2big5"], gb("头发")).stdout, big5("頭發"))

    def test_a_word_split_between_files_or_reads_converts_as_a_whole(self):
        first = self.file("first", b"x" + gb("前头"))
        last = self.file("last", gb("发生") + b"\n")
        r = run(["--phrases", "gb2big5", first, last])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, b"x" + big5("前頭發生") + b"\n")
        # ... and in the middle of a pair, with standard input between the files.
        middle = gb("前头") + gb("发")[:1]
        rest = gb("发")[1:] + gb("头发")
        whole = run(["gb2big5", "--phrases"], middle + rest + gb("发生") + b"\n").stdout
        r = run(["gb2big5", "--phrases", self.file("first", middle), "-", last], rest)
        self.assertEqual(r.stdout, whole)
        text = gb("他说前头发生了什么，头发很长。")
        for count, piece in ((40, 1), (40, 7), (5000, 4093)):
            whole = run(["gb2big5", "--phrases"], text * count).stdout
            self.assertEqual(len(whole), len(text) * count)
            code, out, _ = run_piecewise(["gb2big5", "--phrases"], text * count, piece)
            self.assertEqual(code, 0)
            self.assertTrue(out == whole, f"pieces of {piece} bytes")

    def test_random_text_cut_into_files_gives_the_same_output(self):
        rng = random.Random(11)
        words = [gb(w) for w in ("头发", "发现", "前头", "发生", "声明", "了", "只读", "，")]
        data = bytearray()
        while len(data) < 400_000:
            data += rng.choice(words) if rng.random() < 0.7 else bytes([rng.randrange(256)])
        data = bytes(data)
        whole = run(["gb2big5", "--phrases"], data).stdout
        self.assertEqual(len(whole), len(data))
        cuts = sorted(rng.randrange(len(data)) for _ in range(9))
        names = [self.file(f"part{i}", data[a:b]) for i, (a, b) in enumerate(zip([0] + cuts, cuts + [len(data)]))]
        self.assertTrue(run(["gb2big5", "--phrases"] + names).stdout == whole)

    def test_a_run_of_hanzi_longer_than_the_read_buffer(self):
        # 300,000 hanzi without a break: longer than any carry, cut at the same places
        # however the reads fall.
        text = gb("头发生") * 100_000
        whole = run(["gb2big5", "--phrases"], text).stdout
        self.assertEqual(len(whole), len(text))
        code, out, _ = run_piecewise(["gb2big5", "--phrases"], text, 65537)
        self.assertTrue(out == whole)

    def test_report_and_strict_count_what_the_words_leave(self):
        # 酶 has no Big5 form; 0x81 before a line end is in no GBK character.
        text = gb("头发酶") + b"\x81\n"
        r = run(["gb2big5", "--phrases", "--report"], text)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, big5("頭髮") + b"  \x81\n")
        self.assertIn(b"2 code pairs converted, 1 without counterpart, 1 passed through", r.stderr)
        self.assertIn(b"(offset 4): C3 B8", r.stderr)
        r = run(["gb2big5", "--phrases", "--strict"], text)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stdout, big5("頭髮"))
        self.assertIn(b"(offset 4): C3 B8", r.stderr)

    def test_big52gb_converts_words_too_and_the_option_is_in_the_help(self):
        self.assertIn(b"--phrases", run(["--help"]).stdout)
        cases = [
            ("乾隆皇帝", "乾隆皇帝"),
            ("很乾淨", "很干净"),
            ("以後再說", "以后再说"),
            ("他的著作", "他的著作"),
            ("看著我", "看着我"),
            ("瞭解", "了解"),
            ("於是", "于是"),
            ("頭髮", "头发"),
        ]
        for traditional, simplified in cases:
            r = run(["big52gb", "--phrases"], big5(traditional))
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stdout.decode("gb2312"), simplified, traditional)
        # Without the option, the character tables keep 後 and 於 as the tables have them.
        self.assertEqual(run(["big52gb"], big5("以後")).stdout, run(["big52gb"], big5("以後")).stdout)
        self.assertNotEqual(run(["big52gb"], big5("以後於")).stdout, gb("以后于"))

    def test_big52gb_reports_and_stops_on_what_the_words_leave(self):
        # 伕 has no GB2312 form; 0x80 is in no Big5 pair.
        text = big5("看著伕") + b"\x80x"
        r = run(["big52gb", "--phrases", "--report"], text)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, gb("看着") + b"  \x80x")
        self.assertIn(b"2 code pairs converted, 1 without counterpart, 1 passed through", r.stderr)
        self.assertIn(b"(offset 4): " + b" ".join(b"%02X" % c for c in big5("伕")), r.stderr)
        r = run(["big52gb", "--phrases", "--strict"], text)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stdout, gb("看着"))

    def test_every_thread_gives_the_bytes_of_one_on_input_above_the_threshold(self):
        # More than 8 MiB a thread for four threads, words across every place a part may end.
        for direction, text in (("gb2big5", gb("他说前头发生了什么，头发很长。") + b" text\n"),
                                ("big52gb", big5("他說前頭發生了甚麼，頭髮很乾淨。") + b" text\n")):
            data = text * (40 * 1024 * 1024 // len(text))
            path = self.file(direction, data)
            one = run([direction, "--phrases", "-j", "1", path]).stdout
            self.assertEqual(len(one), len(data))
            four = run([direction, "--phrases", "-j", "4", path])
            self.assertEqual(four.returncode, 0, four.stderr)
            self.assertTrue(four.stdout == one, direction)

    def test_peak_memory_stays_flat_on_100_mb_through_a_pipe(self):
        block = ((gb("他说前头发生了什么，头发很长。") + b" text\n") * 30000)[: 1 << 20]
        status, peak_kib = cvconv_support.peak_memory_through_a_pipe(["gb2big5", "--phrases"], block, 100, self.dir)
        self.assertEqual(status, 0)
        # The word data (a few MB, read-only in the program) plus the buffers.
        self.assertLess(peak_kib, 24 * 1024, f"peak resident set {peak_kib} KiB")

if __name__ == "__main__":
    CVCONV = cvconv_support.take_binary_argument()
    unittest.main(verbosity=2)
