"""Tests of cvconv --table: dBASE tables written by python3-dbf converted and read back by
python3-dbf and dbfread in the other code page; every byte compared with the input as
cvconv's text mode converts each field; the language driver and .cpg; and the failures
(full disk, signals, a record locked by another process, a damaged table, an output that
is the input), each leaving the input as it was and no temporary behind. Run by ctest with
the path of the cvconv binary as the only argument."""

import fcntl
import hashlib
import os
import pty
import random
import resource
import select
import signal
import struct
import subprocess
import sys
import unittest

import dbf
import dbfread

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cvconv_support  # noqa: E402
from cvconv_support import (  # noqa: E402
    Workdir, make_table, signal_stopped, read_file as read, write_file as write)

CVCONV = None
GB, BIG5 = "gb2big5", "big52gb"


def run(args, input=b"", **kwargs):
    return cvconv_support.run(args, input, **kwargs)


def text_convert(direction, texts, options=()):
    """cvconv's text mode (with `options`) on each of `texts` (bytes), in one run: a line end
    starts the scan afresh and ends a run of hanzi, so each converts as a text of its own."""
    assert all(b"\n" not in t for t in texts)
    r = run([direction, *options], input=b"\n".join(texts))
    assert r.returncode == 0, r.stderr
    return r.stdout.split(b"\n")


def fields_of(table):
    """(name, type, offset, width) of each field, from the header bytes."""
    header_length = struct.unpack_from("<H", table, 8)[0]
    fields, offset = [], 1
    for at in range(32, header_length - 1, 32):
        if table[at] == 0x0D:
            break
        name = table[at:at + 11].split(b"\0")[0].decode()
        kind = chr(table[at + 11])
        width = table[at + 16] | (table[at + 17] << 8 if kind == "C" else 0)
        fields.append((name, kind, offset, width))
        offset += width
    return fields


def memo_extent(memo, block, foxpro, block_size=512):
    """Where the text of the memo at `block` lies: (offset, length, is text), read
    independently of the engine: FoxPro blocks carry a type and a big-endian length, dBASE IV
    blocks a marker and a little-endian length that counts these 8 bytes, dBASE III text runs
    to the first 0x1A. `block_size` is that of a dBASE memo file."""
    if foxpro:
        block_size = struct.unpack_from(">H", memo, 6)[0]
        start = block * block_size
        kind, length = struct.unpack_from(">II", memo, start)
        return start + 8, length, kind == 1
    start = block * block_size
    if memo[start:start + 4] == b"\xff\xff\x08\x00" and len(memo) >= start + 8:
        return start + 8, struct.unpack_from("<I", memo, start + 4)[0] - 8, True
    end = memo.find(b"\x1a", start)
    return start, (len(memo) if end < 0 else end) - start, True


DRIVERS = {GB: {0x7A: 0x78, 0x4D: 0x4F}, BIG5: {0x78: 0x7A, 0x4F: 0x4D}}


def expected_conversion(direction, table, memo=None, foxpro=False, only=None, options=(), block_size=512):
    """The files cvconv --table should write for `table` (and `memo`): the same bytes, with the
    language driver mapped, the text of each C field (up to a zero byte) and of each memo a
    chosen M field points to converted as cvconv's text mode converts it."""
    out_table, out_memo = bytearray(table), bytearray(memo or b"")
    out_table[29] = DRIVERS[direction].get(table[29], table[29])
    count, header_length, record_length = struct.unpack_from("<IHH", table, 4)
    chosen = [f for f in fields_of(table) if f[1] in "CM" and (only is None or f[0].lower() in only)]
    places, texts, seen = [], [], set()
    for r in range(count):
        base = header_length + r * record_length
        for name, kind, offset, width in chosen:
            raw = table[base + offset:base + offset + width]
            if kind == "C":
                text = raw.split(b"\0")[0]
                places.append((out_table, base + offset))
                texts.append(text)
            elif raw.strip():
                block = int(raw)
                if block in seen:
                    continue
                seen.add(block)
                start, length, is_text = memo_extent(memo, block, foxpro, block_size)
                if is_text:
                    places.append((out_memo, start))
                    texts.append(memo[start:start + length])
    for (target, at), converted in zip(places, text_convert(direction, texts, options)):
        target[at:at + len(converted)] = converted
    return bytes(out_table), bytes(out_memo)


def raw_records(table_path, memo_path, foxpro):
    """Every record in file order, deleted ones included, as (deleted, {NAME: text bytes}):
    a C field's bytes without trailing blanks, a memo field's text."""
    table = read(table_path)
    memo = read(memo_path)
    count, header_length, record_length = struct.unpack_from("<IHH", table, 4)
    rows = []
    for r in range(count):
        base = header_length + r * record_length
        values = {}
        for name, kind, offset, width in fields_of(table):
            raw = table[base + offset:base + offset + width]
            if kind == "C":
                values[name] = raw.rstrip(b" ")
            elif kind == "M":
                start, length, _ = memo_extent(memo, int(raw), foxpro) if raw.strip() else (0, 0, True)
                values[name] = memo[start:start + length]
        rows.append((table[base] == ord("*"), values))
    return rows


class TableWorkdir(Workdir):
    """A temporary folder with the tables and helpers of these tests."""

    def snapshot(self, *names):
        return {n: read(self.path(n)) for n in names}

    def assertUnchanged(self, before, names_after=None):
        for name, data in before.items():
            self.assertEqual(read(self.path(name)), data, f"{name} was changed")
        if names_after is not None:
            self.assertEqual(self.listing(), sorted(names_after), "files were left behind")

    def big_table(self, megabytes):
        """A table of C(250) records with GB2312 text, written fast: one record repeated."""
        make_table(self.path("big.dbf"), "title C(250)", [("中文",)], "db3", "cp936")
        head = read(self.path("big.dbf"))
        count, header_length, record_length = struct.unpack_from("<IHH", head, 4)
        record = b" " + ("国家图书馆" * 25).encode("cp936")
        n = megabytes * (1 << 20) // record_length
        with open(self.path("big.dbf"), "wb") as f:
            f.write(head[:4] + struct.pack("<I", n) + head[8:header_length])
            block = record * 4096
            for _ in range(n // 4096):
                f.write(block)
            f.write(record * (n % 4096) + b"\x1a")
        return self.path("big.dbf"), n

    def stopped_at_work(self, args):
        """cvconv started with `args` and stopped (SIGSTOP) while it works: its temporary
        table has bytes in it, and nothing is renamed yet."""
        def working():
            temps = [self.path(t) for t in self.temporaries() if ".dbf.cvconv-" in t]
            return any(os.path.exists(t) and os.path.getsize(t) > 0 for t in temps)
        return self.stop_at_work(args, working)

    # Fixtures written by python3-dbf.
    TEXT_ROWS = [
        ("简体中文", "这是备注：国家图书馆的书目", 1.5, dbf.Date(2024, 1, 2), True),
        ("abc", "", 2, None, False),  # ASCII, an empty memo
        ("发展经济", "第二条备注", -3.25, dbf.Date(1999, 12, 31), None),  # deleted below
        ("镕基", "简", 0, None, True),  # a GBK-only character (E9 46) and a one-character memo
        ("", "长备注" * 400, 7, None, False),  # a memo over several blocks
    ]

    def dbase3(self, name="paper.dbf", codepage="cp936"):
        make_table(self.path(name), "title C(20); notes M; amt N(8,2); day D; ok L", self.TEXT_ROWS, "db3",
                   codepage, deleted=[2])
        return self.path(name)

    def foxpro(self, name="fox.dbf", codepage="cp936"):
        make_table(self.path(name), "title C(20); notes M; amt N(8,2)", [r[:3] for r in self.TEXT_ROWS], "fp",
                   codepage, deleted=[2])
        return self.path(name)


class Conversion(TableWorkdir):
    def check_read_back(self, source, memo, foxpro, converted, codec):
        """Every field of `converted`, read by python3-dbf and by dbfread (which take the code
        page from the language driver), is cvconv's text conversion of the source field."""
        direction = GB if codec == "cp950" else BIG5
        source_rows = raw_records(source, memo, foxpro)
        names = list(source_rows[0][1])
        texts = [values[name] for _, values in source_rows for name in names]
        converted_texts = iter(t.decode(codec) for t in text_convert(direction, texts))
        want = [(deleted, {name: next(converted_texts) for name in names}) for deleted, _ in source_rows]

        table = dbf.Table(converted)
        table.open()
        try:
            self.assertEqual(table.codepage.name, codec)
            got = [(dbf.is_deleted(r), {name: r[name.lower()].rstrip() for name in names}) for r in table]
        finally:
            table.close()
        self.assertEqual(got, want, "python3-dbf")

        reader = dbfread.DBF(converted, load=True)
        self.assertEqual(reader.encoding, codec)
        self.assertEqual([{n: r[n] for n in names} for r in reader.records], [v for d, v in want if not d])
        self.assertEqual([{n: r[n] for n in names} for r in reader.deleted], [v for d, v in want if d])

    def test_dbase3_and_foxpro_tables_convert_to_big5_in_the_same_layout(self):
        for make, memo_ext, foxpro in [(self.dbase3, ".dbt", False), (self.foxpro, ".fpt", True)]:
            with self.subTest(memo_ext):
                source = make()
                memo = source[:-4] + memo_ext
                before = self.snapshot(os.path.basename(source), os.path.basename(memo))
                out = self.path("big5" + os.path.basename(source))
                r = run([GB, "--table", source, "-o", out])
                self.assertEqual(r.returncode, 0, r.stderr)
                want_table, want_memo = expected_conversion(GB, read(source), read(memo), foxpro)
                self.assertEqual(read(out), want_table)
                self.assertEqual(read(out[:-4] + memo_ext), want_memo)
                self.assertNotEqual(want_table, read(source), "the fixture has text to convert")
                self.assertUnchanged(before)
                self.check_read_back(source, memo, foxpro, out, "cp950")
                # The GBK name (镕, E9 46) in its traditional form, as another reader sees it.
                titles = [r["TITLE"] for r in dbfread.DBF(out, load=True).records]
                self.assertIn("鎔基", titles)

    def test_big5_tables_convert_to_gb2312(self):
        make_table(self.path("big5.dbf"), "title C(20); notes M", [("國家", "圖書館的書目"), ("中文", "")],
                   "db3", "cp950")
        r = run([BIG5, "--table", self.path("big5.dbf"), "-o", self.path("gb.dbf")])
        self.assertEqual(r.returncode, 0, r.stderr)
        want_table, want_memo = expected_conversion(BIG5, read(self.path("big5.dbf")), read(self.path("big5.dbt")))
        self.assertEqual(read(self.path("gb.dbf")), want_table)
        self.assertEqual(read(self.path("gb.dbt")), want_memo)
        rows = list(dbfread.DBF(self.path("gb.dbf"), load=True).records)
        self.assertEqual([(r["TITLE"], r["NOTES"]) for r in rows], [("国家", "图书馆的书目"), ("中文", "")])

    def test_in_place_replaces_the_table_and_its_memo_file(self):
        source = self.dbase3()
        want_table, want_memo = expected_conversion(GB, read(source), read(self.path("paper.dbt")))
        os.chmod(source, 0o640)
        r = run([GB, "--table", "--in-place", source])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(read(source), want_table)
        self.assertEqual(read(self.path("paper.dbt")), want_memo)
        self.assertEqual(os.stat(source).st_mode & 0o777, 0o640)
        self.assertEqual(self.listing(), ["paper.dbf", "paper.dbt"])
        self.assertIn(b" in place\n", r.stderr)
        # Through symbolic links the files they lead to are replaced and the links kept.
        os.mkdir(self.path("data"))
        for name in ("paper.dbf", "paper.dbt"):
            os.rename(self.path(name), self.path("data/" + name))
            os.symlink("data/" + name, self.path(name))
        r = run([BIG5, "--table", "--in-place", "paper.dbf"], cwd=self.dir)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(os.path.islink(source) and os.path.islink(self.path("paper.dbt")))
        self.assertEqual(read(self.path("data/paper.dbf"))[29], 0x4D)
        self.assertEqual(sorted(os.listdir(self.path("data"))), ["paper.dbf", "paper.dbt"])

    def test_chinese_folder_and_file_names(self):
        os.mkdir(self.path("论文"))
        source = self.dbase3("论文/简体.dbf")
        os.rename(self.path("论文/简体.dbt"), self.path("论文/简体.DBT"))  # the memo found whatever its case
        write(self.path("论文/简体.cpg"), b"GBK")
        want_table, want_memo = expected_conversion(GB, read(source), read(self.path("论文/简体.DBT")))
        r = run([GB, "--table", "--quiet", source, "-o", self.path("论文/繁體.dbf")])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(read(self.path("论文/繁體.dbf")), want_table)
        self.assertEqual(read(self.path("论文/繁體.dbt")), want_memo)
        self.assertEqual(read(self.path("论文/繁體.cpg")), b"BIG5")
        r = run([GB, "--table", "--in-place", "--quiet", source])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(read(source), want_table)
        self.assertEqual(sorted(os.listdir(self.path("论文"))),
                         ["简体.DBT", "简体.cpg", "简体.dbf", "繁體.cpg", "繁體.dbf", "繁體.dbt"])

    def test_only_the_fields_named_are_converted(self):
        source = self.dbase3()
        memo = read(self.path("paper.dbt"))
        for names, only in [("TITLE", {"title"}), ("notes", {"notes"}), ("Notes,TITLE", {"title", "notes"})]:
            with self.subTest(names):
                r = run([GB, "--table", "--fields", names, source, "-o", self.path("out.dbf")])
                self.assertEqual(r.returncode, 0, r.stderr)
                want_table, want_memo = expected_conversion(GB, read(source), memo, only=only)
                self.assertEqual(read(self.path("out.dbf")), want_table)
                self.assertEqual(read(self.path("out.dbt")), want_memo)
                self.assertEqual(r.stderr.count(b" code pairs converted"), len(only))

    def test_fields_that_are_not_text_are_usage_errors_and_nothing_is_written(self):
        source = self.dbase3()
        before = self.snapshot("paper.dbf", "paper.dbt")
        for names, message in [
            ("AMT", "--fields: AMT is not a character or memo field of %s (its type is N)"),
            ("title,nope", "--fields: nope is not a field of %s"),
        ]:
            r = run([GB, "--table", f"--fields={names}", source, "-o", self.path("out.dbf")])
            self.assertEqual(r.returncode, 2, names)
            self.assertEqual(r.stderr.decode(), "cvconv: " + message % source + "\n")
            self.assertUnchanged(before, ["paper.dbf", "paper.dbt"])

    def test_an_empty_table_keeps_its_bytes_but_the_language_driver(self):
        make_table(self.path("e.dbf"), "title C(10); notes M", [], "fp", "cp936")
        r = run([GB, "--table", self.path("e.dbf"), "-o", self.path("o.dbf")])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(read(self.path("o.dbf")), expected_conversion(GB, read(self.path("e.dbf")))[0])
        self.assertEqual(read(self.path("o.fpt")), read(self.path("e.fpt")))
        self.assertIn(b": 0 records (0 deleted), 2 fields converted", r.stderr)

    def test_a_character_field_ends_at_its_first_zero_byte(self):
        make_table(self.path("z.dbf"), "title C(10)", [("中文",)], "db3", "cp936")
        table = bytearray(read(self.path("z.dbf")))
        header_length = struct.unpack_from("<H", table, 8)[0]
        table[header_length + 3:header_length + 8] = b"\0\xce\xc4\xd6\xd0"  # 中, then 文中 after a zero
        write(self.path("z.dbf"), bytes(table))
        r = run([GB, "--table", "--quiet", self.path("z.dbf"), "-o", self.path("o.dbf")])
        self.assertEqual(r.returncode, 0, r.stderr)
        out = read(self.path("o.dbf"))
        self.assertEqual(out, expected_conversion(GB, bytes(table))[0])
        self.assertEqual(out[header_length + 1:header_length + 8], b"\xa4\xa4\0\xce\xc4\xd6\xd0")

    def test_phrases_convert_each_field_word_by_word(self):
        # 发 is 髮 in 头发 (hair) and 發 in 发现 (discover); a memo long enough to be converted
        # in several pieces, its words running across them.
        rows = [("头发和发现", "理发店里的新发现，" * 3), ("发现", "头发和发现" * 20_000), ("abc", "")]
        make_table(self.path("w.dbf"), "title C(20); notes M", rows, "fp", "cp936")
        table, memo = read(self.path("w.dbf")), read(self.path("w.fpt"))
        r = run([GB, "--table", "--phrases", "--quiet", self.path("w.dbf"), "-o", self.path("o.dbf")])
        self.assertEqual(r.returncode, 0, r.stderr)
        want_table, want_memo = expected_conversion(GB, table, memo, foxpro=True, options=["--phrases"])
        self.assertEqual(read(self.path("o.dbf")), want_table)
        self.assertEqual(read(self.path("o.fpt")), want_memo)
        self.assertNotEqual(want_table, expected_conversion(GB, table, memo, foxpro=True)[0])
        rows = list(dbfread.DBF(self.path("o.dbf"), load=True).records)
        self.assertEqual(rows[0]["TITLE"], "頭髮和發現")
        # And back, word by word: 髮 and 發 are both 发.
        r = run([BIG5, "--table", "--phrases", "--quiet", self.path("o.dbf"), "-o", self.path("b.dbf")])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(read(self.path("b.dbf")),
                         expected_conversion(BIG5, read(self.path("o.dbf")), read(self.path("o.fpt")), foxpro=True,
                                             options=["--phrases"])[0])
        self.assertEqual(list(dbfread.DBF(self.path("b.dbf"), load=True, encoding="gb2312").records)[0]["TITLE"],
                         "头发和发现")

    def test_a_memo_that_two_records_share_is_converted_once(self):
        make_table(self.path("s.dbf"), "notes M", [("中文",), ("国家",)], "db3", "cp936")
        table = bytearray(read(self.path("s.dbf")))
        count, header_length, record_length = struct.unpack_from("<IHH", table, 4)
        first = table[header_length + 1:header_length + record_length]
        table[header_length + record_length + 1:header_length + 2 * record_length] = first
        write(self.path("s.dbf"), bytes(table))
        r = run([GB, "--table", self.path("s.dbf"), "-o", self.path("o.dbf")])
        self.assertEqual(r.returncode, 0, r.stderr)
        rows = list(dbfread.DBF(self.path("o.dbf"), load=True).records)
        self.assertEqual([row["NOTES"] for row in rows], ["中文", "中文"])
        self.assertIn(b"NOTES (M): 2 code pairs converted", r.stderr)


def table_bytes(version, fields, rows, driver=0x7A):
    """A table's bytes: `fields` as (name, type letter, width), one record a row of field
    values (bytes, blank-padded to their widths); a row whose first value is None is deleted."""
    header_length = 32 + 32 * len(fields) + 1
    record_length = 1 + sum(width for _, _, width in fields)
    out = bytearray(struct.pack("<BBBBIHH", version, 126, 1, 2, len(rows), header_length, record_length))
    out += bytes(17) + bytes([driver]) + bytes(2)
    for name, kind, width in fields:
        out += name.encode().ljust(11, b"\0") + kind.encode() + bytes(4) + bytes([width, 0]) + bytes(14)
    out += b"\x0d"
    for row in rows:
        deleted = row[0] is None
        out += b"*" if deleted else b" "
        for value, (_, _, width) in zip(row[1:] if deleted else row, fields):
            out += value.ljust(width, b" ")[:width]
    return bytes(out + b"\x1a")


class MemoBuilder:
    """A memo file written block by block: "db3" (text and its end marks), "db4" (a marker and
    the length) or "fp" (a type and the length; blocks of `block_size`). What follows a memo
    in its last block is `pad` and then filler bytes that look like text, which no conversion
    may touch."""

    def __init__(self, kind, block_size=512, seed=1):
        self.kind, self.block_size = kind, block_size
        self.random = random.Random(seed)
        self.data = bytearray(-(-512 // block_size) * block_size)

    def filler(self, n):
        return bytes(self.random.choice(b"\xb9\xfa\xbc\xd2ab ") for _ in range(n))

    def add(self, text, kind=1, end_mark=True):
        """Appends a memo and returns its block."""
        block = len(self.data) // self.block_size
        if self.kind == "db3":
            body = text + (b"\x1a\x1a" if end_mark else b"")
        elif self.kind == "db4":
            body = b"\xff\xff\x08\x00" + struct.pack("<I", len(text) + 8) + text
        else:
            body = struct.pack(">II", kind, len(text)) + text
        self.data += body
        if end_mark:
            self.data += self.filler(-len(self.data) % self.block_size)
        return block

    def unreferenced(self, blocks):
        """Blocks that no record points at (a memo that was replaced)."""
        self.data += self.filler(blocks * self.block_size)

    def bytes(self):
        header = bytearray(self.data[:512])
        next_free = len(self.data) // self.block_size
        if self.kind == "fp":
            header[0:4] = struct.pack(">I", next_free)
            header[6:8] = struct.pack(">H", self.block_size)
        else:
            header[0:4] = struct.pack("<I", next_free)
            if self.kind == "db4":
                header[20:22] = struct.pack("<H", self.block_size)
        return bytes(header) + bytes(self.data[512:])


class MemoLayouts(TableWorkdir):
    """The memo file read in large pieces, its memos found in them: every kind of memo file,
    memos in another order than their records, shared, left out, longer than a piece or
    running over from one into the next, and the findings in them, by record."""

    SAFE = "国家图书馆中文备注简体书目".encode("cp936")  # hanzi that Big5 has
    BLANK = "喆".encode("cp936")                         # no counterpart in Big5

    def text(self, rng, length):
        out = bytearray()
        while len(out) < length:
            if rng.random() < 0.7:
                i = 2 * rng.randrange(len(self.SAFE) // 2)
                out += self.SAFE[i:i + 2]
            else:
                out += rng.choice([b"a", b" ", b"No.", b"1990"])
        return bytes(out)

    def layout(self, kind, block_size, seed, second=False):
        """A table of 2,500 records (100 of them deleted) whose memos lie in another order than
        the records in a memo file of 2 to 3 MB (pieces are 256 KiB): most short, some of
        several blocks, one of 20 KiB and one of 300 KiB, some shared, unreferenced blocks
        between them, binary blocks in FoxPro, and the last without its end mark in dBASE III. Returns the table
        and memo paths, and for each kind of finding the records (from 1) of the memos that
        hold one: the first record that points at each."""
        rng = random.Random(seed)
        memo = MemoBuilder(kind, block_size, seed)
        n = 2500
        order = list(range(n))
        rng.shuffle(order)  # of the memos in the file
        pointers = [b""] * n
        met = {}  # block -> the kind of finding its memo holds
        for i, record in enumerate(order):
            if rng.random() < 0.05:
                continue  # no memo
            if rng.random() < 0.03:
                memo.unreferenced(rng.randrange(1, 4))
            length = {700: 20 << 10, 1400: 300 << 10}.get(i) or rng.choice(
                [rng.randrange(1, 300)] * 6 + [rng.randrange(300, 3000)] * 3 + [0])
            text = self.text(rng, length)
            if kind == "fp" and rng.random() < 0.05:
                pointers[record] = b"%d" % memo.add(text, kind=rng.choice([0, 2]))  # a picture: kept
                continue
            finding = None
            if rng.random() < 0.02:
                text, finding = b"ab " + self.BLANK + text, "blank"
            elif rng.random() < 0.01:
                text, finding = b"x\x80" + text, "passed"
            block = memo.add(text)
            pointers[record] = b"%d" % block
            if finding:
                met[block] = finding
        if kind == "db3":
            pointers[0] = b"%d" % memo.add(self.text(rng, 700), end_mark=False)
        for record in rng.sample(range(n), 40):  # sharing the memo of another record
            pointers[record] = pointers[rng.randrange(n)]
        remarks = [rng.choice(pointers) if second and rng.random() < 0.1 else b"" for _ in range(n)]
        owners = {}  # block -> (record from 1, field)
        for record in range(n):
            for field, pointer in (("NOTES", pointers[record]), ("REMARK", remarks[record])):
                if pointer and int(pointer) not in owners:
                    owners[int(pointer)] = (record + 1, field)
        findings = {(f, k): set() for f in ("NOTES", "REMARK") for k in ("blank", "passed")}
        for block, finding in met.items():
            if block in owners:
                record, field = owners[block]
                findings[field, finding].add(record)
        fields = [("TITLE", "C", 12), ("NOTES", "M", 10)] + ([("REMARK", "M", 10)] if second else [])
        rows = [[self.text(rng, 10), p.rjust(10), q.rjust(10)] for p, q in zip(pointers, remarks)]
        for record in random.Random(seed + 1).sample(range(n), 100):  # deleted: converted all the same
            rows[record].insert(0, None)
        version = {"db3": 0x83, "db4": 0x8B, "fp": 0xF5}[kind]
        memo_path = self.path("m.fpt" if kind == "fp" else "m.dbt")
        write(self.path("m.dbf"), table_bytes(version, fields, rows))
        write(memo_path, memo.bytes())
        return self.path("m.dbf"), memo_path, findings

    def assertSummaryShows(self, stderr, findings, fields):
        """The summary's line for each of `fields` counts the findings of each kind and names
        their first records."""
        lines = stderr.decode().splitlines()
        for field in fields:
            line = next(line for line in lines if f"  {field} (M): " in line)
            for kind, words in (("blank", "without counterpart"), ("passed", "passed through")):
                records = sorted(findings[field, kind])
                shown = ", ".join(map(str, records[:5])) + (", ..." if len(records) > 5 else "")
                plural = "s" if len(records) > 1 else ""
                self.assertIn(f"{len(records)} {words}" + (f" (record{plural} {shown})" if records else ""), line)

    def test_a_memo_that_two_fields_point_at_belongs_to_the_first(self):
        source, memo, findings = self.layout("fp", 64, seed=17, second=True)
        self.assertTrue(findings["REMARK", "blank"], "the fixture has findings that go to the second field")
        want_table, want_memo = expected_conversion(GB, read(source), read(memo), True)
        for args in (["-j", "1"], ["-j", "4"]):
            r = run([GB, "--table", *args, source, "-o", self.path("o.dbf")])
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual((read(self.path("o.dbf")), read(self.path("o.fpt"))), (want_table, want_memo))
            self.assertSummaryShows(r.stderr, findings, ["NOTES", "REMARK"])

    def test_every_kind_of_memo_file_converts_as_memo_by_memo(self):
        for kind, block_size in (("db3", 512), ("db4", 512), ("db4", 1024), ("fp", 64), ("fp", 33)):
            with self.subTest((kind, block_size)):
                source, memo, findings = self.layout(kind, block_size, seed=block_size)
                want_table, want_memo = expected_conversion(GB, read(source), read(memo), kind == "fp",
                                                            block_size=block_size)
                ext = memo[-4:]
                summaries = set()
                for args in (["-j", "1"], ["-j", "3"], []):
                    r = run([GB, "--table", *args, source, "-o", self.path("o.dbf")])
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertEqual(read(self.path("o.dbf")), want_table, args)
                    self.assertEqual(read(self.path("o" + ext)), want_memo, args)
                    summaries.add(r.stderr)
                self.assertEqual(len(summaries), 1, "the summary is the same whatever the threads")
                self.assertSummaryShows(r.stderr, findings, ["NOTES"])

    def test_report_and_strict_name_the_first_memo_by_record_not_by_place_in_the_file(self):
        source, memo, findings = self.layout("db3", 512, seed=7)
        first = sorted(findings["NOTES", "blank"])[:5]
        r = run([GB, "--table", "--report", "--fields", "NOTES", source, "-o", self.path("o.dbf")],
                locale="C.UTF-8")
        self.assertEqual(r.returncode, 0, r.stderr)
        places = [line.strip() for line in r.stderr.decode().splitlines() if "喆" in line]
        self.assertEqual(places, [f'{source}: record {n}, field NOTES, byte 4: 86 B4 "喆"' for n in first])
        r = run([GB, "--table", "--strict", "--fields", "NOTES", source, "-o", self.path("o.dbf")],
                locale="C.UTF-8")
        self.assertEqual(r.returncode, 1)
        earliest = min(findings["NOTES", "blank"] | findings["NOTES", "passed"])
        self.assertTrue(r.stderr.decode().startswith(f"cvconv: {source}: record {earliest}, field NOTES, byte "),
                        r.stderr)
        self.assertEqual(self.temporaries(), [])


    def test_a_damaged_pointer_is_named_as_the_first_in_the_order_of_the_records(self):
        source, memo, findings = self.layout("db3", 512, seed=11)
        table, memo_bytes = read(source), read(memo)
        count, header_length, record_length = struct.unpack_from("<IHH", table, 4)

        def pointer(record):  # from 0
            at = header_length + record * record_length + 13
            return table[at:at + 10]

        def pointed(changes):
            out = bytearray(table)
            for record, value in changes:
                at = header_length + record * record_length + 13
                out[at:at + 10] = value.rjust(10)
            return bytes(out)

        blocks = {int(pointer(r)): r for r in reversed(range(count)) if pointer(r).strip()}
        long_block = next(b for b, r in sorted(blocks.items()) if r > 0 and memo_extent(memo_bytes, b, False)[1] > 2000)
        past = len(memo_bytes) // 512 + 9
        name = self.path("m.dbt")
        cases = [
            ("a pointer past the end before a late one that is no number",
             [(count - 2, b"12x45"), (count // 2, b"%d" % past)],
             f"{name}: memo of field NOTES at block {past} is past the end of the memo file ({len(memo_bytes)} bytes)."),
            ("a late pointer into another memo",
             [(count - 1, b"%d" % (long_block + 1))],
             f"{name}: memo of field NOTES at block {long_block + 1} overlaps another memo at block "
             f"{long_block + 1}; the memo file is damaged."),
            ("the first pointer into a memo that a later record points at",
             [(0, b"%d" % (long_block + 2)), (count - 1, b"x")],
             f"{name}: memo of field NOTES at block {long_block} overlaps another memo at block "
             f"{long_block + 2}; the memo file is damaged."),
            ("a late pointer that is no number",
             [(count - 1, b"1x")], f"{source}: field NOTES holds a bad memo pointer '        1x'."),
        ]
        for what, changes, message in cases:
            with self.subTest(what):
                write(source, pointed(changes))
                for args in ([], ["-j", "1"]):
                    r = run([GB, "--table", *args, source, "-o", self.path("o.dbf")])
                    self.assertEqual((r.returncode, r.stderr.decode()), (1, f"cvconv: {message}\n"), args)
                    self.assertEqual(self.temporaries(), [])
        # With --strict, the first in the order of the records of a finding and a damaged pointer.
        first = min(findings["NOTES", "blank"] | findings["NOTES", "passed"])
        for record, stops_at_finding in ((first, False), (first + 1, True)):
            with self.subTest(("--strict", record)):
                write(source, pointed([(record - 1, b"%d" % past)]))
                r = run([GB, "--table", "--strict", source, "-o", self.path("o.dbf")], locale="C.UTF-8")
                self.assertEqual(r.returncode, 1)
                self.assertEqual(r.stderr.decode().startswith(f"cvconv: {source}: record {first}, field NOTES,"),
                                 stops_at_finding, r.stderr)

    def test_damaged_blocks_of_each_kind_are_named(self):
        for kind, block_size, damage, words in (
                ("db4", 512, lambda m, at: m[:at + 4] + struct.pack("<I", 5) + m[at + 8:],
                 "has a length of 5, shorter than its own header."),
                ("fp", 64, lambda m, at: m[:at + 4] + struct.pack(">I", len(m)) + m[at + 8:],
                 "claims {size} bytes, past the end of the memo file ({size} bytes)."),
                ("fp", 64, lambda m, at: m[:at + 4] + struct.pack(">I", (16 << 20) + 1) + m[at + 8:],
                 "claims 16777217 bytes, more than the 16777216 a memo may hold.")):
            with self.subTest((kind, words)):
                source, memo, _ = self.layout(kind, block_size, seed=13)
                table, memo_bytes = read(source), read(memo)
                count, header_length, record_length = struct.unpack_from("<IHH", table, 4)
                # The memo of a record half-way through, in a text block.
                for record in range(count // 2, count):
                    raw = table[header_length + record * record_length + 13:][:10]
                    if raw.strip() and memo_extent(memo_bytes, int(raw), kind == "fp", block_size)[2]:
                        break
                block = int(raw)
                if kind == "db4" and memo_bytes[block * block_size:][:4] != b"\xff\xff\x08\x00":
                    continue
                write(memo, damage(memo_bytes, block * block_size))
                r = run([GB, "--table", source, "-o", self.path("o.dbf")])
                self.assertEqual(r.stderr.decode(), f"cvconv: {memo}: memo of field NOTES at block {block} "
                                                    f"{words.format(size=len(memo_bytes))}\n")


class CodePages(TableWorkdir):
    def test_each_language_driver_value_maps_to_its_counterpart(self):
        # python3-dbf's code-page table is the reference for what each value names.
        cases = [
            (GB, 0x7A, 0x78, "cp936", "cp950"),
            (GB, 0x4D, 0x4F, "cp936", "cp950"),
            (BIG5, 0x78, 0x7A, "cp950", "cp936"),
            (BIG5, 0x4F, 0x4D, "cp950", "cp936"),
        ]
        for direction, before, after, codec_before, codec_after in cases:
            with self.subTest(hex(before)):
                self.assertEqual(dbf.code_pages[before][0], codec_before)
                self.assertEqual(dbf.code_pages[after][0], codec_after)
                make_table(self.path("t.dbf"), "title C(10)", [("中文",)],
                           "db3", codec_before)
                table = bytearray(read(self.path("t.dbf")))
                table[29] = before
                write(self.path("t.dbf"), bytes(table))
                r = run([direction, "--table", self.path("t.dbf"), "-o", self.path("o.dbf")])
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stderr.count(b"warning"), 0)
                self.assertEqual(read(self.path("o.dbf"))[29], after)
                self.assertEqual(dbfread.DBF(self.path("o.dbf")).encoding, codec_after)

    def test_other_language_drivers_are_kept_with_a_warning(self):
        # 0x78 and 0x4D name the code page written: refused without --force (see table_guard_test.py).
        for direction, value, words, force in [
                (GB, 0x00, "names no code page", []), (GB, 0x78, "is not a GB2312/GBK one", ["--force"]),
                (BIG5, 0x4D, "is not a Big5 one", ["--force"]), (GB, 0x57, "is not a GB2312/GBK one", [])]:
            with self.subTest(hex(value)):
                make_table(self.path("t.dbf"), "title C(10)", [("abc",)], "db3", "cp936")
                table = bytearray(read(self.path("t.dbf")))
                table[29] = value
                write(self.path("t.dbf"), bytes(table))
                r = run([direction, "--table", "--quiet", *force, self.path("t.dbf"), "-o", self.path("o.dbf")])
                self.assertEqual(r.returncode, 0)
                self.assertEqual(read(self.path("o.dbf"))[29], value)
                self.assertEqual(r.stderr.decode(), f"cvconv: warning: {self.path('t.dbf')}: language driver "
                                                    f"0x{value:02X} {words}; kept as it is\n")

    def test_a_cpg_file_is_rewritten_beside_the_output(self):
        cases = [
            (GB, b"936", b"950"), (GB, b"GBK", b"BIG5"), (GB, b"gb2312\r\n", b"big5\r\n"),
            (GB, b"CP936", b"CP950"), (BIG5, b"950", b"936"), (BIG5, b"BIG5\n", b"GB2312\n"),
            (GB, b"UTF-8", None), (BIG5, b"UTF-8", None),
        ]
        for direction, before, after in cases:
            with self.subTest(before):
                make_table(self.path("t.dbf"), "title C(10)", [("abc",)], "db3", "cp936" if direction == GB else "cp950")
                write(self.path("T.CPG"), before)  # found whatever its case
                r = run([direction, "--table", "--quiet", self.path("t.dbf"), "-o", self.path("o.dbf")])
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(read(self.path("o.cpg")), after or before)
                self.assertEqual(read(self.path("T.CPG")), before)
                self.assertEqual(b"does not name" in r.stderr, after is None)
                os.remove(self.path("o.cpg"))
        # In place, the .cpg file is replaced with the table.
        make_table(self.path("t.dbf"), "title C(10)", [("abc",)], "db3", "cp936")
        write(self.path("T.CPG"), b"936")
        self.assertEqual(run([GB, "--table", "--in-place", "--quiet", self.path("t.dbf")]).returncode, 0)
        self.assertEqual(read(self.path("T.CPG")), b"950")
        self.assertEqual(self.listing(), ["T.CPG", "o.dbf", "t.dbf"])


class Warnings(TableWorkdir):
    def test_index_files_beside_the_table_are_named_in_a_warning(self):
        source = self.dbase3()
        write(self.path("PAPER.MDX"), b"index")
        r = run([GB, "--table", "--quiet", source, "-o", self.path("out.dbf")])
        self.assertEqual(r.returncode, 0)
        self.assertEqual(r.stderr.decode(), f"cvconv: warning: {self.path('PAPER.MDX')}: index files are not "
                                            "converted; rebuild the table's indexes before using them\n")
        self.assertEqual(read(self.path("PAPER.MDX")), b"index")


class Summary(TableWorkdir):
    def no_counterpart_pair(self):
        """A GB2312 pair that the tables leave without a Big5 counterpart (written as two
        spaces), found through the text mode."""
        pairs = [bytes([lead, trail]) for lead in range(0xA1, 0xF8) for trail in range(0xA1, 0xFF)]
        for pair, out in zip(pairs, text_convert(GB, pairs)):
            if out == b"  ":
                return pair
        self.fail("every GB2312 pair has a counterpart")

    def test_the_summary_counts_each_field_with_the_first_records(self):
        blank = self.no_counterpart_pair()
        rows = [("中文", "国家")] + [("abc", "")] * 3 + [("镕", "")] + [("x", "")] * 2 + [("镕镕", "镕")]
        make_table(self.path("s.dbf"), "title C(10); notes M", rows, "db3", "cp936")
        table = bytearray(read(self.path("s.dbf")))
        count, header_length, record_length = struct.unpack_from("<IHH", table, 4)
        for r in (1, 2, 3, 4, 5, 6):  # a pair without counterpart in records 2 to 7
            at = header_length + r * record_length + 1 + 4
            table[at:at + 2] = blank
        for r in (4, 7):  # a pair of no character of code page 936 in records 5 and 8, copied whole
            at = header_length + r * record_length + 1
            table[at:at + 2] = b"\xf8\xa1"
        write(self.path("s.dbf"), bytes(table))
        r = run([GB, "--table", self.path("s.dbf"), "-o", self.path("o.dbf")])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr.decode(), (
            f"cvconv: {self.path('s.dbf')}: 8 records (0 deleted), 2 fields converted, to {self.path('o.dbf')}\n"
            "  TITLE (C): 3 code pairs converted, 6 without counterpart (records 2, 3, 4, 5, 6, ...), "
            "2 passed through (records 5, 8)\n"
            "  NOTES (M): 3 code pairs converted, 0 without counterpart, 0 passed through\n"))
        r = run([GB, "--table", "--quiet", self.path("s.dbf"), "-o", self.path("o.dbf")])
        self.assertEqual((r.returncode, r.stderr), (0, b""))

    def test_the_first_records_are_the_table_s_first_whichever_thread_met_them(self):
        # Twenty thousand records: converted in stretches by several threads at once.
        blank = self.no_counterpart_pair()
        source, n = self.big_table(5)
        table = bytearray(read(source))
        count, header_length, record_length = struct.unpack_from("<IHH", table, 4)
        for record in (19999, 3000, 15001, 9000, 15000, n):
            at = header_length + (record - 1) * record_length + 1 + 10
            table[at:at + 2] = blank
        for record in (n, 1):
            at = header_length + (record - 1) * record_length + 1 + 20
            table[at:at + 2] = b"\xf8\xa1"  # a pair of no character of code page 936: copied whole
        write(source, bytes(table))
        r = run([GB, "--table", source, "-o", self.path("o.dbf")])
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = r.stderr.decode().splitlines()
        self.assertEqual(lines[0], f"cvconv: {source}: {n} records (0 deleted), 1 field converted, to "
                                   f"{self.path('o.dbf')}")
        self.assertEqual(lines[1], f"  TITLE (C): {n * 125 - 6 - 2} code pairs converted, 6 without counterpart "
                                   f"(records 3000, 9000, 15000, 15001, 19999, ...), 2 passed through "
                                   f"(records 1, {n})")
        # Any number of threads gives the same table and the same summary.
        converted = read(self.path("o.dbf"))
        for jobs in ("1", "3", "16"):
            out = self.path(f"j{jobs}.dbf")
            r = run([GB, "--table", "-j", jobs, source, "-o", out])
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stderr.decode().splitlines()[1:], lines[1:], f"-j {jobs}")
            self.assertTrue(read(out) == converted, f"-j {jobs}")

    def test_the_sample_table(self):
        sample = os.path.join(os.path.dirname(__file__), "..", "..", "samples", "paper.dbf")
        r = run([GB, "--table", sample, "-o", self.path("paper-big5.dbf")])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertRegex(r.stderr.decode(), r"^cvconv: .*paper.dbf: 300 records \(0 deleted\), \d+ fields converted")
        rows = list(dbfread.DBF(self.path("paper-big5.dbf"), load=True).records)
        self.assertEqual(rows[0]["LWTM"].split()[0], "簡轉繁")


class ReportAndStrict(TableWorkdir):
    """--report and --strict with --table: places are a record and a field, in table order."""

    def run_in_locale(self, args):
        return run(args, locale="C.UTF-8")

    def fixture(self):
        # Record 2: an ideographic space (A1 A1, no counterpart) in TITLE; record 1: a GBK
        # character without counterpart (喆) in the memo; record 3: both in TITLE.
        rows = [("中文", "备注喆"), ("简\u3000繁", ""), ("喆\u3000文", "")]
        make_table(self.path("r.dbf"), "title C(10); notes M", rows, "db3", "cp936")
        write(self.path("out.dbf"), b"old table")
        write(self.path("out.dbt"), b"old memo")
        return self.path("r.dbf")

    def test_report_places_findings_by_record_and_field_in_the_summary(self):
        source = self.fixture()
        plain = run([GB, "--table", "--quiet", source, "-o", self.path("plain.dbf")])
        self.assertEqual(plain.returncode, 0)
        summary = (
            f"cvconv: {source}: 3 records (0 deleted), 2 fields converted, to {self.path('out.dbf')}\n"
            "  TITLE (C): 5 code pairs converted, 3 without counterpart (records 2, 3), 0 passed through\n"
            "  NOTES (M): 2 code pairs converted, 1 without counterpart (record 1), 0 passed through\n"
            "  without counterpart, written as two spaces:\n"
            f'    {source}: record 1, field NOTES, byte 5: 86 B4 "喆"\n'
            f'    {source}: record 2, field TITLE, byte 3: A1 A1 "\u3000"\n'
            f'    {source}: record 3, field TITLE, byte 1: 86 B4 "喆"\n'
            f'    {source}: record 3, field TITLE, byte 3: A1 A1 "\u3000"\n')
        # One block, with --quiet too: --report asks for it; and whatever the threads.
        for args in ([], ["--quiet"], ["-j", "1"], ["-j", "3"]):
            with self.subTest(args):
                r = self.run_in_locale([GB, "--table", "--report", *args, source, "-o", self.path("out.dbf")])
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stderr.decode(), summary)
                self.assertEqual(read(self.path("out.dbf")), read(self.path("plain.dbf")))
                self.assertEqual(read(self.path("out.dbt")), read(self.path("plain.dbt")))

    def test_strict_stops_at_the_first_finding_in_table_order_and_writes_nothing(self):
        source = self.fixture()
        before = self.snapshot("r.dbf", "r.dbt", "out.dbf", "out.dbt")
        for args in (["-o", self.path("out.dbf")], ["--in-place"]):
            r = self.run_in_locale([GB, "--table", "--strict", source] + args)
            self.assertEqual(r.returncode, 1, args)
            self.assertEqual(r.stderr.decode(), f'cvconv: {source}: record 1, field NOTES, byte 5: 86 B4 "喆" has '
                                                "no counterpart in Big5; without --strict it becomes two spaces\n")
            self.assertUnchanged(before, before)
        # A clean table converts as without the option.
        make_table(self.path("clean.dbf"), "title C(10)", [("中文",)], "db3", "cp936")
        r = run([GB, "--table", "--strict", "--quiet", self.path("clean.dbf"), "-o", self.path("c.dbf")])
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        self.assertEqual(read(self.path("c.dbf")), expected_conversion(GB, read(self.path("clean.dbf")))[0])

    def test_strict_names_the_first_finding_whichever_thread_met_it(self):
        source, n = self.big_table(5)
        table = bytearray(read(source))
        count, header_length, record_length = struct.unpack_from("<IHH", table, 4)
        for record in (15000, 9000, 19999):
            at = header_length + (record - 1) * record_length + 1 + 40
            table[at:at + 2] = b"\xa1\xa1"
        write(source, bytes(table))
        r = self.run_in_locale([GB, "--table", "--strict", source, "-o", self.path("o.dbf")])
        self.assertEqual(r.returncode, 1)
        self.assertTrue(r.stderr.decode().startswith(f"cvconv: {source}: record 9000, field TITLE, byte 41: A1 A1"),
                        r.stderr)
        self.assertEqual(self.listing(), ["big.dbf"])


    def test_with_phrases_the_account_is_that_of_plain_mode(self):
        # A byte in no character and a pair of no character beside the words of a field and
        # of a memo: with --phrases, --report and --strict say what they say without it, in
        # both directions; only the words differ.
        for direction, encoding, words, passed, shown in ((GB, "cp936", "头发", b"\xf8\xa1", "F8 A1"),
                                                          (BIG5, "cp950", "乾淨", b"\x88\x40",
                                                           '88 40 (Big5-HKSCS "\u31c0")')):
            with self.subTest(direction):
                source = self.path(f"{direction}.dbf")
                text = words + "abcd" + words
                make_table(source, "title C(12); notes M", [(text, text)], "db3", encoding)
                before = text.encode(encoding)
                after = words.encode(encoding) + b"\x81 " + passed + words.encode(encoding)
                for path in (source, source[:-4] + ".dbt"):
                    data = read(path)
                    self.assertEqual(data.count(before), 1, path)
                    write(path, data.replace(before, after))
                args = [direction, "--table", "--quiet", source, "-o", self.path("o.dbf")]
                plain = self.run_in_locale(args + ["--report"])
                plain_table = read(self.path("o.dbf"))
                phrases = self.run_in_locale(args + ["--report", "--phrases"])
                self.assertEqual((phrases.returncode, phrases.stderr.decode()), (0, plain.stderr.decode()))
                self.assertNotEqual(read(self.path("o.dbf")), plain_table, "the words are converted as words")
                for field in ("TITLE", "NOTES"):
                    self.assertIn(f"record 1, field {field}, byte 5: 81\n", plain.stderr.decode())
                    self.assertIn(f"record 1, field {field}, byte 7: {shown}\n", plain.stderr.decode())
                plain = self.run_in_locale(args + ["--strict"])
                phrases = self.run_in_locale(args + ["--strict", "--phrases"])
                self.assertEqual((phrases.returncode, phrases.stderr.decode()), (1, plain.stderr.decode()))
                self.assertIn("record 1, field TITLE, byte 5: byte 81 is in no", plain.stderr.decode())

class Usage(TableWorkdir):
    def test_table_options_that_do_not_fit_are_usage_errors(self):
        source = self.dbase3()
        for args, message in [
            ([GB, "--table", source], "--table needs either -o OUT.dbf or --in-place"),
            ([GB, "--table", "--in-place", source, "-o", self.path("x.dbf")],
             "--in-place and -o exclude each other: the table is converted either over itself or to OUT.dbf"),
            ([GB, "--table", "--in-place", f"--output={self.path('x.dbf')}", source],
             "--in-place and --output exclude each other"),
            ([GB, "--table", "--in-place", source, source], "--table converts one table file, named"),
            ([GB, "--table", "--in-place"], "--table converts one table file, named"),
            ([GB, "--in-place", source], "--in-place goes with --table"),
            ([GB, "--fields", "TITLE", source], "--fields goes with --table"),
            ([GB, "--table", "--fields", "a,,b", "--in-place", source], "--fields: an empty field name in 'a,,b'"),
        ]:
            with self.subTest(args[1:]):
                r = run(args)
                self.assertEqual(r.returncode, 2)
                self.assertTrue(r.stderr.decode().startswith(f"cvconv: {message}"), r.stderr)
        self.assertEqual(self.listing(), ["paper.dbf", "paper.dbt"])

    def test_help_shows_the_table_options(self):
        r = run(["--help"])
        for option in (b"--table", b"--in-place", b"--fields", b"--quiet"):
            self.assertIn(option, r.stdout)

    def test_an_output_that_is_the_input_is_refused(self):
        self.dbase3()
        write(self.path("paper.cpg"), b"936")
        before = self.snapshot("paper.dbf", "paper.dbt", "paper.cpg")
        os.mkdir(self.path("sub"))
        os.symlink("paper.dbf", self.path("link.dbf"))
        # PAPER.DBF would be another file, but its memo file would be paper.dbt, the one
        # that matches whatever its case (a second one would make the table unreadable).
        for out, named in [("paper.dbf", "paper.dbf"), ("./sub/../paper.dbf", "paper.dbf"),
                           ("link.dbf", "paper.dbf"), ("paper.dbt", "paper.dbt"), ("PAPER.DBF", "paper.dbt")]:
            with self.subTest(out):
                r = run([GB, "--table", "paper.dbf", "-o", out], cwd=self.dir)
                self.assertEqual(r.returncode, 2)
                self.assertEqual(r.stderr.decode(), f"cvconv: {named}: input file is output file\n")
        self.assertUnchanged(before, ["link.dbf", "paper.cpg", "paper.dbf", "paper.dbt", "sub"])
        # A folder, or a device, is no output for a table.
        r = run([GB, "--table", "paper.dbf", "-o", "sub"], cwd=self.dir)
        self.assertEqual((r.returncode, r.stderr), (2, b"cvconv: sub: not a regular file; a table is written "
                                                       b"to a file\n"))


class Failures(TableWorkdir):
    """Each failure leaves the input, and an old output, byte for byte, and no temporary."""

    def prepare(self):
        source = self.dbase3()
        write(self.path("out.dbf"), b"old table")
        write(self.path("out.dbt"), b"old memo")
        names = ["out.dbf", "out.dbt", "paper.dbf", "paper.dbt"]
        return source, self.snapshot(*names), names

    def test_a_full_disk_leaves_everything_as_it_was(self):
        source, before, names = self.prepare()

        def limit_file_size():  # writes past 4 KiB fail (EFBIG), as on a full disk
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))

        for args in (["-o", self.path("out.dbf")], ["--in-place"]):
            r = subprocess.run([CVCONV, GB, "--table", source] + args, capture_output=True,
                               preexec_fn=limit_file_size)
            self.assertEqual(r.returncode, 1, args)
            self.assertIn(b"File too large", r.stderr)
            self.assertUnchanged(before, names)

    def test_a_full_small_file_system_leaves_the_table_as_it_was(self):
        if os.geteuid() != 0 or subprocess.run(["unshare", "-m", "true"]).returncode != 0:
            self.skipTest("needs root and mount namespaces to mount a small tmpfs")
        # A table and memo file that fit once in the file system, but not twice.
        make_table(self.path("paper.dbf"), "title C(250); notes M", [("中文" * 60, "国家" * 100)] * 120, "db3",
                   "cp936")
        pages = sum((os.path.getsize(self.path(n)) + 4095) // 4096 for n in ("paper.dbf", "paper.dbt"))
        filler = (256 - 4 * pages - 48) * 1024
        mount = self.path("small")
        os.mkdir(mount)
        script = ('mount -t tmpfs -o size=256k tmpfs "$1" && cd "$1" && cp "$2"/paper.dbf "$2"/paper.dbt . && '
                  'head -c "$4" /dev/zero > filler && sha256sum paper.* > before && '
                  '"$3" gb2big5 --table --in-place paper.dbf; echo "rc=$?"; sha256sum -c --quiet before && ls -A')
        r = subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c", script, "sh", mount, self.dir,
                            CVCONV, str(filler)], capture_output=True, timeout=60)
        out = r.stdout.decode()
        self.assertIn("No space left on device", r.stderr.decode())
        self.assertEqual(out.split(), ["rc=1", "before", "filler", "paper.dbf", "paper.dbt"], r.stderr)

    def test_a_record_locked_by_another_process_is_refused(self):
        source, before, names = self.prepare()
        count, header_length, record_length = struct.unpack_from("<IHH", read(source), 4)
        holder = subprocess.Popen([sys.executable, "-c", (
            "import fcntl, sys, time\n"
            "f = open(sys.argv[1], 'r+b')\n"
            "fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB, int(sys.argv[3]), int(sys.argv[2]))\n"
            "print('locked', flush=True)\n"
            "sys.stdin.read()\n"), source, str(header_length + record_length), str(record_length)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.assertEqual(holder.stdout.readline(), b"locked\n")
        try:
            for args in (["-o", self.path("out.dbf")], ["--in-place"]):
                r = run([GB, "--table", source] + args)
                self.assertEqual(r.returncode, 1, args)
                self.assertEqual(r.stderr.decode(), f"cvconv: {source}: Record locked by another user.\n")
                self.assertUnchanged(before, names)
        finally:
            holder.stdin.close()
            holder.wait()
            holder.stdout.close()
        self.assertEqual(run([GB, "--table", "--in-place", source]).returncode, 0, "free once the holder is gone")

    def test_a_damaged_table_is_refused_with_the_engines_error(self):
        source, before, names = self.prepare()
        table = read(source)
        count, header_length, record_length = struct.unpack_from("<IHH", table, 4)
        notes = header_length + 4 * record_length + 1 + 20  # the memo pointer of the last record
        cases = [
            ("cut short", table[:header_length + 2 * record_length + 10],
             f"{source}: the header counts 5 records, but the file holds only 2 (it is "
             f"{header_length + 2 * record_length + 10} bytes, {header_length + 5 * record_length} needed)."),
            ("a memo pointer past the end", table[:notes] + b"      9999" + table[notes + 10:],
             f"{self.path('paper.dbt')}: memo of field NOTES at block 9999 is past the end of the memo file "
             f"({len(before['paper.dbt'])} bytes)."),
            ("a memo pointer that is no number", table[:notes] + b"     12x45" + table[notes + 10:],
             f"{source}: field NOTES holds a bad memo pointer '     12x45'."),
        ]
        for what, damaged, message in cases:
            with self.subTest(what):
                write(source, damaged)
                for args in (["-o", self.path("out.dbf")], ["--in-place"]):
                    r = run([GB, "--table", source] + args)
                    self.assertEqual(r.returncode, 1, args)
                    self.assertEqual(r.stderr.decode(), f"cvconv: {message}\n")
                    self.assertEqual(read(source), damaged)
                    self.assertUnchanged({n: before[n] for n in names if n != "paper.dbf"}, names)

    def test_no_record_can_be_locked_for_editing_while_it_converts(self):
        source, n = self.big_table(200)
        count, header_length, record_length = struct.unpack_from("<IHH", read(source)[:32], 4)
        p = self.stopped_at_work([GB, "--table", "--in-place", source])
        with open(source, "r+b") as f:
            with self.assertRaises(OSError):  # as the engine locks a record to edit it
                fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB, record_length, header_length + 7 * record_length)
            self.assertEqual(signal_stopped(p, signal.SIGCONT), 0)
            p.stderr.close()
        with open(source, "r+b") as f:
            fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB, record_length, header_length + 7 * record_length)

    def test_a_signal_mid_run_leaves_the_table_and_no_temporary(self):
        source, n = self.big_table(200)
        digest = hashlib.sha256(read(source)).hexdigest()
        for sig in (signal.SIGINT, signal.SIGTERM):
            for args in (["-o", self.path("out.dbf")], ["--in-place"]):
                with self.subTest((sig, args)):
                    p = self.stopped_at_work([GB, "--table", source] + args)
                    self.assertEqual(signal_stopped(p, sig), -sig)
                    p.stderr.close()
                    self.assertEqual(hashlib.sha256(read(source)).hexdigest(), digest)
                    self.assertEqual(self.listing(), ["big.dbf"])

    def test_a_temporary_left_by_a_kill_is_removed_by_the_next_run_which_says_so(self):
        source, n = self.big_table(200)
        digest = hashlib.sha256(read(source)).hexdigest()
        p = self.stopped_at_work([GB, "--table", "--in-place", source])
        self.assertEqual(signal_stopped(p, signal.SIGKILL), -signal.SIGKILL)
        p.stderr.close()
        self.assertEqual(hashlib.sha256(read(source)).hexdigest(), digest)
        left = [n for n in self.listing() if n != "big.dbf"]
        self.assertEqual(len(left), 1)
        self.assertRegex(left[0], r"^\.big\.dbf\.cvconv-......$")
        r = run([GB, "--table", "--in-place", "--quiet", source])
        self.assertEqual(r.returncode, 0)
        self.assertEqual(r.stderr.decode(), f"cvconv: {self.dir}/{left[0]}, left by an interrupted run, was removed\n")
        self.assertEqual(self.listing(), ["big.dbf"])
        self.assertEqual(read(source)[-251:-1], ("國家圖書館" * 25).encode("cp950"))


class Terminal(TableWorkdir):
    def test_a_progress_line_only_on_a_terminal_cleared_at_the_end(self):
        source, n = self.big_table(70)
        pid, fd = pty.fork()
        if pid == 0:
            os.execv(CVCONV, [CVCONV, GB, "--table", source, "-o", self.path("out.dbf")])
        seen = b""
        while True:
            try:
                ready, _, _ = select.select([fd], [], [], 30)
                chunk = os.read(fd, 4096) if ready else b""
            except OSError:
                chunk = b""
            if not chunk:
                break
            seen += chunk
        _, status = os.waitpid(pid, 0)
        self.assertEqual(os.waitstatus_to_exitcode(status), 0, seen)
        self.assertRegex(seen, rb"\rcvconv: .*big\.dbf: \d+ of %d records, \d+%%" % n)
        summary = seen.index(b"cvconv: %s: %d records" % (source.encode(), n))
        self.assertTrue(seen[:summary].endswith(b"\r\x1b[K"), "the line is cleared before the summary")
        # Not on a terminal: the summary alone.
        r = run([GB, "--table", source, "-o", self.path("out.dbf")])
        self.assertNotIn(b"\r", r.stderr)
        self.assertEqual(r.stderr.count(b"\n"), 2)


class Memory(TableWorkdir):
    def test_peak_memory_stays_flat_for_a_large_table_and_a_large_memo(self):
        source, n = self.big_table(100)
        # A memo of 16 MB, just under the most the engine takes for one memo (python3-dbf is
        # slow at writing such a memo: it is put in by hand).
        make_table(self.path("memo.dbf"), "notes M", [("中文",)], "db3", "cp936")
        text = "国家".encode("cp936") * 4_000_000 + b"\x1a\x1a"
        header = bytearray(read(self.path("memo.dbt"))[:512])
        header[0:4] = struct.pack("<I", 1 + (len(text) + 511) // 512)
        write(self.path("memo.dbt"), bytes(header) + text)
        del text
        report = self.path("rss")
        for table in (source, self.path("memo.dbf")):
            r = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report, CVCONV, GB, "--table", table, "-o",
                                self.path("out.dbf")], capture_output=True)
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(report) as f:
                peak_kib = int(f.read().split()[-1])
            self.assertLess(peak_kib, 12 * 1024, f"{table}: peak resident set {peak_kib} KiB")


if __name__ == "__main__":
    CVCONV = cvconv_support.take_binary_argument()
    unittest.main()
