"""Tests of cvconv --table on Visual FoxPro tables written by python3-dbf: the text of their C
and M fields converted, their binary fields (NOCPTRANS, General), the header's backlink area
and _NullFlags copied byte for byte, nulls kept; read back by python3-dbf and dbfread in the
other code page, every field compared. Run by ctest with the path of the cvconv binary as the
only argument."""

import os
import struct
import sys
import unittest

import dbf
import dbfread

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cvconv_support  # noqa: E402
from cvconv_support import Workdir  # noqa: E402

GB, BIG5 = "gb2big5", "big52gb"
SYSTEM, BINARY = 0x01, 0x04
FIELDS = "title C(20) null; notes M null; raw C(8) binary; rawm M binary; pic G; amt N(8,2) null; day D null"
BACKLINK = 263  # bytes after the field list's end mark


def run(args, input=b""):
    return cvconv_support.run(args, input)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def descriptors(table):
    """(name, type, offset, width, flags) of each field of a Visual FoxPro table, as its
    header says (the offset at bytes 12..15), and where the field list ends."""
    fields, at = [], 32
    while table[at] != 0x0D:
        d = table[at:at + 32]
        fields.append((d[:11].split(b"\0")[0].decode(), chr(d[11]), struct.unpack_from("<I", d, 12)[0], d[16],
                       d[18]))
        at += 32
    return fields, at


def is_null(value):
    return isinstance(value, type(dbf.Null))


def memo_text(memo, block):
    """(offset, length) of the memo at `block` of a FoxPro memo file."""
    size = struct.unpack_from(">H", memo, 6)[0]
    _, length = struct.unpack_from(">II", memo, block * size)
    return block * size + 8, length


def text_convert(direction, texts):
    """cvconv's text mode on each of `texts`, each converted as a text of its own."""
    r = run([direction, "--force"], b"\n".join(texts))
    assert r.returncode == 0, r.stderr
    return r.stdout.split(b"\n")


def expected(direction, table, memo):
    """The files cvconv --table should write: the same bytes, but the language driver and the
    text of each C field and each M field that is not binary, converted as text mode does."""
    out_table, out_memo = bytearray(table), bytearray(memo)
    out_table[29] = {0x4D: 0x4F, 0x7A: 0x78, 0x4F: 0x4D, 0x78: 0x7A}[table[29]]
    count, header, length = struct.unpack_from("<IHH", table, 4)
    fields, _ = descriptors(table)
    places, texts = [], []
    for r in range(count):
        base = header + r * length
        for name, kind, offset, width, flags in fields:
            if kind not in "CM" or flags & (SYSTEM | BINARY):
                continue
            raw = table[base + offset:base + offset + width]
            if kind == "C":
                places.append((out_table, base + offset))
                texts.append(raw.split(b"\0")[0])
            elif struct.unpack("<I", raw)[0]:
                at, n = memo_text(memo, struct.unpack("<I", raw)[0])
                places.append((out_memo, at))
                texts.append(memo[at:at + n])
    for (target, at), converted in zip(places, text_convert(direction, texts)):
        target[at:at + len(converted)] = converted
    return bytes(out_table), bytes(out_memo)


ROWS_GB = [
    ("朱镕基总理", "简体中文的说明", b"\xd6\xd0\xce\xc4\x00\x01", b"\xd6\xd0 binary", b"\x89PNG\xd6\xd0\xce\xc4", 1.5,
     dbf.Date(2024, 2, 29)),
    (dbf.Null, "国家图书馆", b"abc", b"", b"", dbf.Null, dbf.Null),
    ("发现", dbf.Null, b"\xb9\xfa", b"\xb9\xfa\xbc\xd2", b"", 2.25, dbf.Null),
]
ROWS_BIG5 = [
    ("國家", "圖書館的書目", b"\xa4\xa4\xa4\xe5", b"\xa4\xa4", b"GIF\xa4\xa4", 3.0, dbf.Date(1999, 12, 31)),
    (dbf.Null, "中文", b"", b"", b"", dbf.Null, dbf.Null),
]


class VisualFoxPro(Workdir):
    def make(self, name, rows, codepage, deleted=()):
        t = dbf.Table(self.path(name), FIELDS, dbf_type="vfp", codepage=codepage)
        t.open(dbf.READ_WRITE)
        for row in rows:
            t.append(row)
        for i in deleted:
            dbf.delete(t[i])
        t.close()
        return self.path(name)

    def values(self, path):
        """Every record through python3-dbf: (deleted, {field: value}), binary fields as bytes."""
        t = dbf.Table(path)
        t.open()
        try:
            codepage = t.codepage.name
            rows = [(dbf.is_deleted(r), {f: r[f] for f in t.field_names}) for r in t]
        finally:
            t.close()
        return codepage, rows

    def check(self, direction, source, converted, codec):
        table, memo = read(source), read(source[:-4] + ".fpt")
        want_table, want_memo = expected(direction, table, memo)
        self.assertEqual(read(converted), want_table)
        self.assertEqual(read(converted[:-4] + ".fpt"), want_memo)
        # What must stay byte for byte: the backlink area, _NullFlags, the binary fields.
        fields, end = descriptors(table)
        out = read(converted)
        self.assertEqual(out[end:end + 1 + BACKLINK], table[end:end + 1 + BACKLINK])
        count, header, length = struct.unpack_from("<IHH", table, 4)
        for name, kind, offset, width, flags in fields:
            if flags & (SYSTEM | BINARY) or kind == "G":
                for r in range(count):
                    at = header + r * length + offset
                    self.assertEqual(out[at:at + width], table[at:at + width], f"{name} of record {r + 1}")
        # Another reader's view: every field, text converted, the rest as it was.
        source_page, source_rows = self.values(source)
        page, rows = self.values(converted)
        self.assertEqual(page, codec)
        self.assertEqual(len(rows), len(source_rows))
        text_fields = ("title", "notes")
        source_texts = [row[f].encode(source_page) for _, row in source_rows for f in text_fields
                        if not is_null(row[f])]
        converted_texts = iter(t.decode(codec) for t in text_convert(direction, source_texts))
        for (deleted, got), (was_deleted, was) in zip(rows, source_rows):
            self.assertEqual(deleted, was_deleted)
            for f in was:
                if is_null(was[f]):
                    self.assertTrue(is_null(got[f]), f)
                elif f in text_fields:
                    self.assertEqual(got[f], next(converted_texts), f)
                else:
                    self.assertEqual(got[f], was[f], f)  # binary fields, numbers, dates
        reader = dbfread.DBF(converted, load=True)
        self.assertEqual(reader.encoding, codec)
        source_reader = dbfread.DBF(source, load=True)
        for got, was in zip(reader.records + reader.deleted, source_reader.records + source_reader.deleted):
            self.assertEqual(got["_NULLFLAGS"], was["_NULLFLAGS"])
            self.assertEqual(got["PIC"], was["PIC"])
            self.assertEqual((got["AMT"], got["DAY"]), (was["AMT"], was["DAY"]))
            for f in ("TITLE", "NOTES"):
                if was[f]:
                    self.assertEqual(got[f], text_convert(direction, [was[f].encode(source_reader.encoding)])[0]
                                     .decode(codec))

    def test_both_directions_convert_the_text_and_copy_the_binary_fields(self):
        for direction, rows, codepage, codec in [(GB, ROWS_GB, "cp936", "cp950"),
                                                 (BIG5, ROWS_BIG5, "cp950", "cp936")]:
            with self.subTest(direction):
                source = self.make(direction + ".dbf", rows, codepage, deleted=[1])
                out = self.path(direction + "-out.dbf")
                r = run([direction, "--table", source, "-o", out])
                self.assertEqual(r.returncode, 0, r.stderr)
                self.check(direction, source, out, codec)
                self.assertIn(b"TITLE (C)", r.stderr)
                self.assertNotIn(b"RAW", r.stderr, "binary fields are not counted as converted")
        titles = [r["TITLE"] for r in dbfread.DBF(self.path(GB + "-out.dbf"), load=True).records]
        self.assertIn("朱鎔基總理", titles)

    def test_each_visual_foxpro_version_converts_and_keeps_its_version_byte(self):
        source = self.make("v.dbf", ROWS_GB, "cp936")
        for version in (0x30, 0x31, 0x32):
            with self.subTest(hex(version)):
                table = bytearray(read(source))
                table[0] = version
                write(self.path("w.dbf"), table)
                write(self.path("w.fpt"), read(self.path("v.fpt")))
                r = run([GB, "--table", "--quiet", self.path("w.dbf"), "-o", self.path("o.dbf")])
                self.assertEqual(r.returncode, 0, r.stderr)
                want_table, want_memo = expected(GB, bytes(table), read(self.path("w.fpt")))
                self.assertEqual(read(self.path("o.dbf")), want_table)
                self.assertEqual(read(self.path("o.fpt")), want_memo)

    def test_a_varchar_field_is_copied_with_a_warning(self):
        source = self.make("v.dbf", ROWS_GB, "cp936")
        table = bytearray(read(source))
        table[0] = 0x32
        fields, _ = descriptors(table)
        title = 32 + [f[0] for f in fields].index("TITLE") * 32
        table[title + 11] = ord("V")
        write(source, table)
        r = run([GB, "--table", "--quiet", source, "-o", self.path("o.dbf")])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr.decode(), f"cvconv: warning: {source}: field TITLE is a varchar (V) field, which "
                                            "is not converted; its bytes are copied as they are\n")
        out = read(self.path("o.dbf"))
        count, header, length = struct.unpack_from("<IHH", table, 4)
        _, _, offset, width, _ = fields[[f[0] for f in fields].index("TITLE")]
        for r in range(count):
            at = header + r * length + offset
            self.assertEqual(out[at:at + width], table[at:at + width])
        self.assertNotEqual(read(self.path("o.fpt")), read(self.path("v.fpt")), "the memo text converts")

    def test_naming_a_binary_field_is_a_usage_error(self):
        source = self.make("v.dbf", ROWS_GB, "cp936")
        for field in ("raw", "RAWM"):
            with self.subTest(field):
                r = run([GB, "--table", "--fields", "title," + field, source, "-o", self.path("o.dbf")])
                self.assertEqual(r.returncode, 2)
                self.assertEqual(r.stderr.decode(), f"cvconv: --fields: {field} is a binary field of {source} "
                                                    "(NOCPTRANS); its bytes are copied as they are\n")
                self.assertFalse(os.path.exists(self.path("o.dbf")))
        r = run([GB, "--table", "--fields", "pic", source, "-o", self.path("o.dbf")])
        self.assertEqual(r.returncode, 2)
        self.assertIn(b"is not a character or memo field", r.stderr)


if __name__ == "__main__":
    cvconv_support.take_binary_argument()
    unittest.main()
