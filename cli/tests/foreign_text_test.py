"""Tests of cvconv's refusal of text that looks like UTF-8: files, standard input as a file and
as a pipe, several inputs each on its own, the first 64 KiB only, a stream never held back
before its first write, --force, --phrases, and tables. Run by ctest with the path of the
cvconv binary as the only argument."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cvconv_support  # noqa: E402
from cvconv_support import Workdir, make_table  # noqa: E402

GB, BIG5 = "gb2big5", "big52gb"
UTF8 = "简体中文的说明：朱镕基总理\n".encode("utf-8")
GBK = "简体中文的说明：朱镕基总理\n".encode("cp936")


def run(args, input=b"", **kwargs):
    return cvconv_support.run(args, input, **kwargs)


def refusal(name, code_set):
    return (f"cvconv: {name}: this looks like UTF-8 text, not {code_set}; convert it with iconv first, "
            "or add --force\n").encode()


class Text(Workdir):
    def test_utf8_text_is_refused_before_anything_is_written(self):
        utf8 = self.file("notes.txt", UTF8)
        gbk = self.file("gbk.txt", GBK)
        for direction, code_set in ((GB, "GBK"), (BIG5, "Big5")):
            for options in ([], ["-j", "1"], ["-j", "4"], ["--phrases"]):
                with self.subTest(direction=direction, options=options):
                    r = run([direction, *options, utf8])
                    self.assertEqual((r.returncode, r.stdout, r.stderr), (2, b"", refusal(utf8, code_set)))
                    # Each input on its own, the refused one after one that is converted.
                    r = run([direction, *options, gbk, utf8])
                    self.assertEqual((r.returncode, r.stdout, r.stderr), (2, b"", refusal(utf8, code_set)))
                    r = run([direction, *options, "-o", self.path("out.txt"), gbk, utf8])
                    self.assertEqual(r.returncode, 2)
                    self.assertEqual(self.listing(), ["gbk.txt", "notes.txt"])

    def test_standard_input_is_tested_as_a_file_and_as_a_pipe(self):
        with open(self.file("notes.txt", UTF8), "rb") as f:
            r = subprocess.run([cvconv_support.CVCONV, GB], stdin=f, capture_output=True)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (2, b"", refusal("standard input", "GBK")))
        r = run([GB], UTF8)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (2, b"", refusal("standard input", "GBK")))
        # After a file that is converted, a pipe is tested when it is met.
        r = run([GB, "-o", self.path("out.txt"), self.file("gbk.txt", GBK), "-"], UTF8)
        self.assertEqual((r.returncode, r.stderr), (2, refusal("standard input", "GBK")))
        self.assertFalse(os.path.exists(self.path("out.txt")))

    def test_force_converts_and_only_the_first_64_KiB_are_looked_at(self):
        # UTF-8 after 64 KiB of ASCII is converted as code page 936 text, as --force converts it.
        ascii = b"plain text\n" * 6000
        self.assertGreater(len(ascii), 64 << 10)
        r = run([GB, self.file("late.txt", ascii + UTF8)])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout[:len(ascii)], ascii)
        forced = run([GB, "--force", self.file("notes.txt", UTF8)])
        self.assertEqual(forced.returncode, 0, forced.stderr)
        self.assertEqual(r.stdout[len(ascii):], forced.stdout)
        self.assertNotEqual(forced.stdout, UTF8, "the UTF-8 text was converted as GBK")
        self.assertEqual(run([GB, "--force"], UTF8).stdout, forced.stdout)

    def test_gbk_text_that_is_also_utf8_is_converted(self):
        # D6 D0 CE C4 (中文) reads as UTF-8 too (U+05D0 U+0384): code page 936 reads it whole.
        r = run([GB], "中文".encode("cp936"))
        self.assertEqual((r.returncode, r.stdout.decode("cp950")), (0, "中文"))

    def test_a_pipe_is_not_held_back_before_its_first_write(self):
        # GBK text through a pipe that stays open comes out before the pipe ends (but for its
        # last byte, which the converter holds until it knows what follows).
        p = subprocess.Popen([cvconv_support.CVCONV, GB], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
        p.stdin.write("国家\n".encode("cp936"))
        p.stdin.flush()
        self.assertEqual(p.stdout.read(4).decode("cp950"), "國家")
        p.stdin.close()
        self.assertEqual(p.wait(), 0)
        p.stdout.close()
        p.stderr.close()
        # A line of UTF-8 is refused while the pipe is still open.
        p = subprocess.Popen([cvconv_support.CVCONV, GB], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
        p.stdin.write(UTF8)
        p.stdin.flush()
        self.assertEqual(p.stderr.read(), refusal("standard input", "GBK"))
        self.assertEqual(p.wait(), 2)
        p.stdin.close()
        p.stdout.close()
        p.stderr.close()


class Tables(Workdir):
    ROWS = [("简体中文", "朱镕基总理说：你好", "abc"), ("国家", "图书馆的书目", "def")]

    def test_a_table_of_utf8_text_is_refused_unless_forced(self):
        make_table(self.path("u.dbf"), "title C(20); notes M; code C(5)", self.ROWS, "db3", "utf8")
        before = {n: self.read(n) for n in self.listing()}
        r = run([GB, "--table", "--in-place", self.path("u.dbf")])
        self.assertEqual(r.returncode, 2)
        self.assertTrue(r.stderr.decode().endswith(
            f"cvconv: {self.path('u.dbf')}: its text looks like UTF-8, not GBK (record 1, field TITLE); add "
            "--force to convert it as GBK all the same\n"), r.stderr)
        self.assertEqual({n: self.read(n) for n in self.listing()}, before)
        # Only the fields to convert are looked at: the memo alone is refused, the ASCII field is not.
        r = run([GB, "--table", "--fields", "notes", self.path("u.dbf"), "-o", self.path("o.dbf")])
        self.assertEqual(r.returncode, 2)
        self.assertIn(b"(record 1, field NOTES)", r.stderr)
        r = run([GB, "--table", "--quiet", "--fields", "code", self.path("u.dbf"), "-o", self.path("o.dbf")])
        self.assertEqual(r.returncode, 0, r.stderr)
        r = run([GB, "--table", "--quiet", "--force", self.path("u.dbf"), "-o", self.path("o.dbf")])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertNotEqual(self.read("o.dbt"), before["u.dbt"])

    def test_a_table_of_gbk_text_is_converted(self):
        make_table(self.path("g.dbf"), "title C(20); notes M; code C(5)", self.ROWS, "db3", "cp936")
        r = run([GB, "--table", "--quiet", self.path("g.dbf"), "-o", self.path("o.dbf")])
        self.assertEqual(r.returncode, 0, r.stderr)


if __name__ == "__main__":
    cvconv_support.take_binary_argument()
    unittest.main()
