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

    def test_threads_give_the_bytes_and_the_report_of_one_thread(self):
        # 24 MiB of words, over the 8 MiB a thread from which threads pay by default: parts
        # begin only after a space or a line end, never inside a run of hanzi. Here and there,
        # a character without counterpart (酶, 伕), a byte in no character before a line end,
        # and a pair of no character (F8 A1 of code page 936, the user-defined 88 40 of 950).
        cases = [
            ("gb2big5", [gb(w) for w in ("头发", "发现", "前头", "发生", "声明了", "只读", "干什么", "晒干", "国家图书馆")],
             [gb("酶"), b"\x81\n", b"\xf8\xa1"]),
            ("big52gb", [big5(w) for w in ("頭髮", "發現", "前頭", "發生", "乾淨", "乾隆", "看著", "以後", "國家圖書館")],
             [big5("伕"), b"\x80\n", b"\x88\x40"]),
        ]
        for direction, words, rare in cases:
            rng = random.Random(5)
            pieces, size = [], 0
            while size < 1 << 20:
                k = rng.random()
                piece = rng.choice(words) if k < 0.9 else b" " if k < 0.97 else b"\n" if k < 0.99998 else \
                    rng.choice(rare)
                pieces.append(piece)
                size += len(piece)
            src = self.file(f"{direction}.txt", b"".join(pieces) * 24)
            for flag in ([], ["--report"]):
                one = run([direction, "--phrases", "-j", "1", *flag, src], locale="C")
                self.assertEqual(one.returncode, 0, one.stderr)
                self.assertEqual(bool(flag), b"without counterpart" in one.stderr)
                self.assertEqual(bool(flag), b"copied unchanged" in one.stderr)
                many = [["-j", "4"]] + ([[]] if len(os.sched_getaffinity(0)) > 1 else [])
                for args in many:
                    status, out, err, threads = self.drained_while_threaded([direction, "--phrases", *args, *flag, src])
                    self.assertGreater(threads, 2, f"{direction} {args}: the run used its threads")
                    self.assertEqual((status, err), (0, one.stderr), f"{direction} {args}")
                    self.assertTrue(out == one.stdout, f"{direction} {args} {flag}: the bytes of one thread")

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
            # Phrases that only the phrase dictionary lists win over their split standing
            # alone too, where the characters alone are written otherwise.
            ("乾隆", "乾隆"),
            ("乾縣在陝西", "乾县在陕西"),
            ("變徵之聲", "变徵之声"),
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

    def test_the_account_of_what_the_words_leave_is_that_of_plain_mode(self):
        # Bytes in no character, pairs of no character and pairs without counterpart, beside
        # runs of hanzi and between them, in both directions: --report and --strict say
        # the same, line for line, with the option and without it; only the words differ.
        cases = [
            ("gb2big5", gb("中文") + b"\x81\n" + gb("头发") + b"\xf8\xa1" + gb("中") + b"\x80\xff" +
             "丂".encode("gbk") + gb("头发") + b"\x81"),
            ("big52gb", big5("中文") + b"\x81\n" + big5("乾淨") + b"\x88\x40" + big5("中") + b"\x80\xff" +
             b"\xfa\x40" + big5("乾淨") + b"\xa4"),
        ]
        for direction, text in cases:
            for option in ("--report", "--strict"):
                plain = run([direction, option], text, locale="C.UTF-8")
                words = run([direction, option, "--phrases"], text, locale="C.UTF-8")
                self.assertEqual(words.returncode, plain.returncode, f"{direction} {option}")
                self.assertEqual(words.stderr.decode(), plain.stderr.decode(), f"{direction} {option}")
                self.assertIn(b"passed through" if option == "--report" else b"byte 81 is in no",
                              plain.stderr)
            self.assertNotEqual(run([direction, "--phrases"], text).stdout, run([direction], text).stdout,
                                "the words are converted as words")

    def test_peak_memory_stays_flat_on_100_mb_through_a_pipe(self):
        block = ((gb("他说前头发生了什么，头发很长。") + b" text\n") * 30000)[: 1 << 20]
        status, peak_kib = cvconv_support.peak_memory(["gb2big5", "--phrases"], self.dir, block, 100)
        self.assertEqual(status, 0)
        # The word data (a few MB, read-only in the program) plus the buffers.
        self.assertLess(peak_kib, 24 * 1024, f"peak resident set {peak_kib} KiB")

if __name__ == "__main__":
    CVCONV = cvconv_support.take_binary_argument()
    unittest.main(verbosity=2)
