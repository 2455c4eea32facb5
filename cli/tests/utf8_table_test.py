"""Tests of cvconv s2t and t2s --table: GBK (0x4D) and Big5 (0x4F) tables written by python3-dbf,
with memo files, deleted records, N, D and L fields and Chinese file names, written anew in
UTF-8 and read back by dbfread, python3-dbf, GDAL's ogrinfo and LibreOffice where they are
installed, every field compared with its expected value; the new layout, the marks, and the
refusals (a value too long for its field, --in-place, a table that names no code set). Run by
ctest with the path of the cvconv binary as the only argument."""

import csv
import datetime
import io
import os
import shutil
import struct
import subprocess
import sys
import unittest

import dbf
import dbfread

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cvconv_support  # noqa: E402
from cvconv_support import Workdir, make_table  # noqa: E402

FIELDS = "NAME C(20); PRICE N(8,2); BORN D; OK L; NOTE M"
D1, D2 = datetime.date(1999, 12, 31), datetime.date(2024, 2, 29)

# Real sentences with their fixed conversions: (source, by words, with --chars).
S2T = [
    ("头发很长", "頭髮很長", "頭發很長"),
    ("我们发现了问题", "我們發現了問題", "我們發現了問題"),
    ("简体中文", "簡體中文", "簡體中文"),
    ("干什么", "幹什麼", "幹什麼"),
]
T2S = [
    ("乾淨的頭髮", "干净的头发", "干净的头发"),
    ("乾隆皇帝", "乾隆皇帝", "干隆皇帝"),
    ("我們發現了問題", "我们发现了问题", "我们发现了问题"),
    ("漢字", "汉字", "汉字"),
]


def run(args, **kwargs):
    return cvconv_support.run(args, **kwargs)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def rows_of(sentences):
    """Records of each sentence (in NAME, and with a tail in NOTE), an ASCII one and an empty one,
    with numbers, dates and logicals of every kind; the fixed conversions of their text fields."""
    rows, names, notes = [], [], []
    for k, (text, *_) in enumerate(sentences):
        rows.append((text, k + 0.25, D1 if k % 2 else D2, k % 2 == 0, text + "，" + text))
    rows.append(("plain ASCII", -12.5, None, None, "ascii memo"))
    rows.append(("", 0, None, False, ""))
    return rows


def expected(sentences, column, rows):
    """The NAME and NOTE values of `rows` once converted, by `column` of `sentences` (1 by words,
    2 with --chars)."""
    out = []
    for k, row in enumerate(rows):
        if k < len(sentences):
            t = sentences[k][column]
            out.append((t, t + "，" + t))
        else:
            out.append((row[0], row[4]))
    return out


def header_fields(table):
    """(name, type, width) of each field, from the header bytes."""
    fields = []
    for at in range(32, struct.unpack_from("<H", table, 8)[0] - 1, 32):
        if table[at] == 0x0D:
            break
        fields.append((table[at:at + 11].split(b"\0")[0].decode(), chr(table[at + 11]), table[at + 16]))
    return fields


def write_raw_table(path, records, memos, name_width=40):
    """A dBASE III table with a memo file, written byte by byte (python3-dbf is too slow for
    tables of many ranges), language driver 0x4D: NAME C(name_width), NUM N(7,0), NOTE M(10)
    from `records`, (deleted, name bytes, number, memo block or 0), and the memo file's blocks
    from `memos`, {block: text bytes}."""
    fields = [(b"NAME", b"C", name_width), (b"NUM", b"N", 7), (b"NOTE", b"M", 10)]
    length = 1 + sum(w for *_, w in fields)
    header = bytearray(32)
    header[0] = 0x83
    struct.pack_into("<IHH", header, 4, len(records), 32 + 32 * len(fields) + 1, length)
    header[29] = 0x4D
    for name, kind, width in fields:
        header += name.ljust(11, b"\0") + kind + bytes(4) + bytes([width, 0]) + bytes(14)
    header += b"\r"
    body = bytearray()
    for deleted, name, number, block in records:
        body += (b"*" if deleted else b" ") + name.ljust(name_width) + str(number).rjust(7).encode()
        body += (str(block).rjust(10) if block else " " * 10).encode()
    with open(path, "wb") as f:
        f.write(bytes(header) + bytes(body) + b"\x1a")
    blocks = 1 + max(memos) if memos else 1
    memo = bytearray(512 * blocks)
    struct.pack_into("<I", memo, 0, blocks)
    for block, text in memos.items():
        memo[512 * block:512 * block + len(text) + 2] = text + b"\x1a\x1a"
    memo += bytes(512 * blocks - len(memo))
    with open(path[:-4] + ".dbt", "wb") as f:
        f.write(bytes(memo))


class Utf8TableTest(Workdir):

    def make(self, name, sentences, codepage, dbf_type="db3", deleted=(1,)):
        path = self.path(name)
        rows = rows_of(sentences)
        make_table(path, FIELDS, rows, dbf_type, codepage, deleted=deleted)
        return path, rows

    def check_read_back(self, out, rows, values, deleted):
        """The output read by dbfread and python3-dbf as UTF-8: every record in order with its
        deletion flag, NAME and NOTE as `values`, the other fields as in `rows`."""
        got = list(dbfread.DBF(out, encoding="utf-8", load=True).records)
        got_deleted = list(dbfread.DBF(out, encoding="utf-8", load=True).deleted)
        live = [k for k in range(len(rows)) if k not in deleted]
        self.assertEqual(len(got), len(live))
        self.assertEqual(len(got_deleted), len(deleted))
        t = dbf.Table(out, codepage="utf8")
        t.open()
        try:
            self.assertEqual(len(t), len(rows))
            for k, record in enumerate(t):
                self.assertEqual(dbf.is_deleted(record), k in deleted, k)
                name, price, born, ok, note = (record[f] for f in ("name", "price", "born", "ok", "note"))
                self.assertEqual((name.rstrip(), note), values[k], k)
                self.assertEqual((price, born, ok), rows[k][1:4], k)
        finally:
            t.close()
        for k, record in zip(live, got):
            self.assertEqual((record["NAME"], record["NOTE"]), values[k])

    def test_gbk_and_big5_tables_become_utf8_tables_read_back_by_two_libraries(self):
        cases = [("s2t", S2T, "cp936", 0x4D, "db3"), ("t2s", T2S, "cp950", 0x4F, "db3"),
                 ("s2t", S2T, "cp936", 0x4D, "fp")]
        for mode, sentences, codepage, driver, kind in cases:
            for column, options in ((1, []), (2, ["--chars"])):
                with self.subTest(mode=mode, kind=kind, options=options):
                    src, rows = self.make(f"論文-{kind}.dbf", sentences, codepage, kind, deleted=(1, 4))
                    self.assertEqual(read(src)[29], driver)
                    out = self.path(f"輸出-{mode}{column}.dbf")
                    r = run([mode, "--table", *options, "-o", out, src], locale="C.UTF-8")
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.check_read_back(out, rows, expected(sentences, column, rows), deleted=(1, 4))
                    table = read(out)
                    self.assertEqual(table[29], 0x00)
                    self.assertEqual(read(out[:-4] + ".cpg"), b"UTF-8")
                    memo = out[:-4] + (".fpt" if kind == "fp" else ".dbt")
                    self.assertTrue(os.path.exists(memo))
                    # The same fields in the same order; NAME as wide as its longest value.
                    longest = max(len(v[0].encode()) for v in expected(sentences, column, rows))
                    fields = header_fields(table)
                    self.assertEqual([(n, t) for n, t, _ in fields], [(n, t) for n, t, _ in header_fields(read(src))])
                    self.assertEqual(fields[0][2], max(20, longest))
                    self.assertIn(b"5 records (2 deleted)" if len(rows) == 5 else b"records (2 deleted)", r.stderr)

    def test_gdal_and_libreoffice_read_every_field_as_utf8(self):
        src, rows = self.make("表.dbf", S2T, "cp936", deleted=())
        out = self.path("表-utf8.dbf")
        r = run(["s2t", "--table", "-o", out, src])
        self.assertEqual(r.returncode, 0, r.stderr)
        values = expected(S2T, 1, rows)
        readers = 0
        if shutil.which("ogrinfo"):
            readers += 1
            info = subprocess.run(["ogrinfo", "-ro", "-al", out], capture_output=True, timeout=120)
            text = info.stdout.decode("utf-8")
            self.assertIn("SOURCE_ENCODING=UTF-8", subprocess.run(
                ["ogrinfo", "-ro", "-al", "-so", "-mdd", "SHAPEFILE", out], capture_output=True,
                timeout=120).stdout.decode())
            for name, _ in values:  # GDAL shows a memo field's pointer, not its text
                if name:
                    self.assertIn(f"NAME (String) = {name}\n", text)
        if shutil.which("soffice"):
            readers += 1
            env = dict(os.environ, HOME=self.path("lohome"))
            subprocess.run(["soffice", "--headless", "--infilter=dBase:76", "--convert-to",
                            "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", self.dir, out],
                           capture_output=True, env=env, timeout=240, check=True)
            with open(out[:-4] + ".csv", encoding="utf-8") as f:
                table = list(csv.reader(f))
            self.assertEqual([c.split(",")[0] for c in table[0]], ["NAME", "PRICE", "BORN", "OK", "NOTE"])
            self.assertEqual([(row[0], row[4]) for row in table[1:]], values)
            self.assertEqual([float(row[1]) for row in table[1:]], [row[1] for row in rows])
        if readers < 2:
            self.skipTest("ogrinfo (gdal-bin) or soffice (libreoffice-calc-nogui) is not installed: "
                          "run tools/install-deps")

    def test_a_value_too_long_for_its_field(self):
        src = self.path("長.dbf")
        make_table(src, "T C(254); N N(3,0)",
                   [("ab", 1), ("中" * 127, 2), ("a" + "中" * 126 + "b", 3)], "db3", "cp936")
        out = self.path("out.dbf")
        r = run(["s2t", "--table", "-o", out, src])
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn(b"record 2, field T: the value needs 381 bytes in UTF-8", r.stderr)
        self.assertEqual(os.listdir(self.dir), ["長.dbf"])
        r = run(["s2t", "--table", "--truncate", "-o", out, src])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn(b"T (C): 2 values cut to 254 bytes (records 2, 3)", r.stderr)
        got = [(x["T"], x["N"]) for x in dbfread.DBF(out, encoding="utf-8")]
        self.assertEqual(got, [("ab", 1), ("中" * 84, 2), ("a" + "中" * 84, 3)])

    def test_refusals_write_nothing(self):
        src, _ = self.make("t.dbf", S2T, "cp936")
        plain = self.path("none.dbf")
        make_table(plain, "T C(10)", [("x",)], "db3", "ascii")
        marked = self.path("both.dbf")
        make_table(marked, "T C(10)", [("x",)], "db3", "cp936")
        with open(self.path("both.cpg"), "w") as f:
            f.write("UTF-8\n")
        cases = [
            (["s2t", "--table", "--in-place", src], 2, b"--in-place"),
            (["s2t", "--table", "-o", self.path("o.dbf"), plain], 2, b"names no code set"),
            (["s2t", "--table", "-o", self.path("o.dbf"), marked], 2, b"with -f (--from)"),
            (["s2t", "--table", "-t", "big5", "--in-place", src], 2, b"-o OUT.dbf"),
        ]
        before = sorted(os.listdir(self.dir))
        for args, status, message in cases:
            with self.subTest(args=args):
                r = run(args)
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertIn(message, r.stderr)
                self.assertEqual(sorted(os.listdir(self.dir)), before)
        # -f says what the marks do not.
        r = run(["s2t", "--table", "-f", "gbk", "-o", self.path("o.dbf"), plain])
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_a_utf8_table_converts_back_and_its_stray_bytes_are_placed(self):
        src, rows = self.make("t.dbf", S2T, "cp936", deleted=())
        there = self.path("there.dbf")
        self.assertEqual(run(["s2t", "--table", "-o", there, src]).returncode, 0)
        data = bytearray(read(there))
        header_length, record_length = struct.unpack_from("<HH", data, 8)
        data[header_length + 2 * record_length + 1 + 3] = 0xFF  # record 3, NAME, its 4th byte
        with open(there, "wb") as f:
            f.write(data)
        back = self.path("back.dbf")
        r = run(["t2s", "--table", "--report", "-o", back, there])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn(b"there.dbf: record 3, field NAME, byte 4", r.stderr)
        r = run(["t2s", "--table", "--strict", "-o", self.path("strict.dbf"), there])
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn(b"record 3, field NAME, byte 4", r.stderr)
        self.assertFalse(os.path.exists(self.path("strict.dbf")))
        got = [x["NAME"] for x in dbfread.DBF(back, encoding="utf-8", char_decode_errors="replace")]
        self.assertEqual(got[0], "头发很长")

    def test_a_table_of_many_ranges_is_the_same_whatever_the_threads(self):
        # About 20 ranges of records whose NAME narrows from the widest layout (80 bytes) to 40;
        # records share memos, every 97th has one of its own.
        shared = {1 + k: (t + "，" + t).encode("gbk") for k, (t, *_) in enumerate(S2T)}
        memos, records, values = dict(shared), [], []
        for n in range(90000):
            text, by_words, _ = S2T[n % len(S2T)]
            block = 1 + n % len(S2T)
            if n % 97 == 0:
                block = len(memos) + 1
                memos[block] = f"{n}: {text}".encode("gbk")
            records.append((n % 7 == 3, text.encode("gbk"), n, block))
            note = memos[block].decode("gbk").replace(text, by_words)
            values.append((n % 7 == 3, by_words, n, note))
        src = self.path("many.dbf")
        write_raw_table(src, records, memos)
        outs = []
        for jobs in ("1", "3", "8"):
            out = self.path(f"many-{jobs}.dbf")
            r = run(["s2t", "--table", "-j", jobs, "-o", out, src])
            self.assertEqual(r.returncode, 0, r.stderr)
            outs.append((read(out), read(out[:-4] + ".dbt")))
        self.assertEqual(outs[1], outs[0])
        self.assertEqual(outs[2], outs[0])
        self.assertEqual(header_fields(outs[0][0]), [("NAME", "C", 40), ("NUM", "N", 7), ("NOTE", "M", 10)])
        header_length, record_length = struct.unpack_from("<HH", outs[0][0], 8)
        self.assertEqual(len(outs[0][0]), header_length + len(records) * record_length + 1)  # and its end mark
        self.assertEqual(outs[0][0][-1:], b"\x1a")
        table = dbfread.DBF(self.path("many-8.dbf"), encoding="utf-8", load=True)
        got = [(False, r["NAME"], r["NUM"], r["NOTE"]) for r in table.records]
        got_deleted = [(True, r["NAME"], r["NUM"], r["NOTE"]) for r in table.deleted]
        self.assertEqual(got, [v for v in values if not v[0]])
        self.assertEqual(got_deleted, [v for v in values if v[0]])

    def test_memo_pointers_follow_their_memos_where_no_field_narrows(self):
        # NAME C(170) takes the 254 bytes that any of its values may need in UTF-8, so the
        # records stay where the converting pass put them; the first memo grows past its block,
        # so that the next ones move.
        full = "ab" + "中" * 84
        memos = {1: ("长" * 200).encode("gbk"), 2: "二".encode("gbk"), 3: "三".encode("gbk")}
        records = [(False, full.encode("gbk"), 1, 1), (False, b"x", 2, 2), (True, b"", 3, 3), (False, b"", 4, 0)]
        src = self.path("full.dbf")
        write_raw_table(src, records, memos, name_width=170)
        out = self.path("full-utf8.dbf")
        r = run(["s2t", "--table", "--chars", "-o", out, src])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(header_fields(read(out))[0], ("NAME", "C", 254))
        table = dbfread.DBF(out, encoding="utf-8", load=True)
        got = [(r["NAME"], r["NUM"], r["NOTE"]) for r in table.records + table.deleted]
        self.assertEqual(got, [(full, 1, "長" * 200), ("x", 2, "二"), ("", 4, None), ("", 3, "三")])


if __name__ == "__main__":
    cvconv_support.take_binary_argument()
    unittest.main()
