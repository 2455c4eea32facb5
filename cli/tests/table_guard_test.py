"""Tests of what cvconv --table guards: a table open in another program is not replaced (the
engine's open lock, held here by another cvconv stopped where it stands); records appended
before the lock are converted; a table marked with the target code page already is not
converted again; a read-only table is not replaced in place; the owner, group and mode of the
files replaced are kept, and a user who could not keep them is refused; field names are shown
in the locale's code set. Every refusal leaves the files as they were and nothing beside them.
Run by ctest with the paths of cvconv and cvconv_probe as its arguments."""

import os
import signal
import struct
import subprocess
import sys
import unittest

import dbf

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cvconv_support  # noqa: E402
from cvconv_support import signal_stopped, start_stopped_at  # noqa: E402
from table_test import BIG5, GB, TableWorkdir, expected_conversion, make_table, read, write  # noqa: E402

NOBODY = 65534  # Debian's nobody and nogroup


def run(args, **kwargs):
    return cvconv_support.run(args, **kwargs)


def open_elsewhere(path):
    return f"cvconv: {path}: the table is open in another program; close it there first\n"


class OpenElsewhere(TableWorkdir):
    def test_a_table_open_in_another_program_is_not_replaced(self):
        source = self.dbase3()
        write(self.path("paper.cpg"), b"936")
        names = ["paper.cpg", "paper.dbf", "paper.dbt"]
        before = self.snapshot(*names)
        make_table(self.path("other.dbf"), "title C(10)", [("中文",)], "db3", "cp936")
        # Another program on the engine has the table open: a conversion from it, stopped
        # right before it locks the table.
        holder = start_stopped_at([GB, "--table", "--quiet", source, "-o", self.path("held.dbf")], "table-lock")
        try:
            r = run([GB, "--table", "--in-place", source])
            self.assertEqual((r.returncode, r.stderr.decode()), (1, open_elsewhere(source)))
            # Nor is an output that is open there replaced by -o.
            r = run([GB, "--table", self.path("other.dbf"), "-o", source])
            self.assertEqual((r.returncode, r.stderr.decode()), (1, open_elsewhere(source)))
            self.assertUnchanged(before, names + ["other.dbf"])
            # -o reads it beside the other program: the open lock is shared.
            r = run([GB, "--table", "--quiet", source, "-o", self.path("beside.dbf")])
            self.assertEqual((r.returncode, r.stderr), (0, b""))
        finally:
            self.assertEqual(signal_stopped(holder, signal.SIGCONT), 0)
            holder.stderr.close()
        want_table, want_memo = expected_conversion(GB, before["paper.dbf"], before["paper.dbt"])
        self.assertEqual((read(self.path("held.dbf")), read(self.path("beside.dbf"))), (want_table, want_table))
        # Once it is closed there, the table converts in place.
        r = run([GB, "--table", "--in-place", "--quiet", source])
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        self.assertEqual((read(source), read(self.path("paper.dbt")), read(self.path("paper.cpg"))),
                         (want_table, want_memo, b"950"))


class CountUnderTheLock(TableWorkdir):
    def test_records_appended_before_the_lock_is_taken_are_converted(self):
        for args in (["-o", self.path("out.dbf")], ["--in-place"]):
            with self.subTest(args[0]):
                source = self.dbase3()
                # Stopped after the table's header was read at open, before the lock: another
                # program appends two records (and their memos) meanwhile.
                p = start_stopped_at([GB, "--table", "--quiet", source] + args, "table-lock")
                table = dbf.Table(source)
                table.open(dbf.READ_WRITE)
                table.append(("国家图书馆", "新的备注", 1, None, True))
                table.append(("发展", "", 2, None, False))
                table.close()
                grown = self.snapshot("paper.dbf", "paper.dbt")
                self.assertEqual(signal_stopped(p, signal.SIGCONT), 0)
                p.stderr.close()
                want_table, want_memo = expected_conversion(GB, grown["paper.dbf"], grown["paper.dbt"])
                out = self.path("out.dbf") if args[0] == "-o" else source
                self.assertEqual(struct.unpack_from("<I", read(out), 4)[0], 7)
                self.assertEqual(read(out), want_table)
                self.assertEqual(read(out[:-4] + ".dbt"), want_memo)


class ConvertedAlready(TableWorkdir):
    # (direction, language driver, .cpg text or None, code page named, what names it)
    CASES = [
        (GB, 0x78, None, "Big5", "language driver 0x78"),
        (GB, 0x4F, None, "Big5", "language driver 0x4F"),
        (GB, 0x00, b"BIG5", "Big5", 'CPG "BIG5"'),
        (GB, 0x7A, b" 950\r\n", "Big5", 'CPG "950"'),  # the marks disagree: either one refuses
        (GB, 0x78, b"cp950", "Big5", 'language driver 0x78, CPG "cp950"'),
        (BIG5, 0x7A, None, "GBK", "language driver 0x7A"),
        (BIG5, 0x4D, None, "GBK", "language driver 0x4D"),
        (BIG5, 0x00, b"GBK", "GBK", 'CPG "GBK"'),
        (BIG5, 0x00, b"936\n", "GBK", 'CPG "936"'),
        (BIG5, 0x4F, b"gb2312", "GBK", 'CPG "gb2312"'),
    ]

    def test_a_table_marked_with_the_target_code_page_is_refused_unless_forced(self):
        for direction, driver, cpg, named, how in self.CASES:
            with self.subTest((direction, hex(driver), cpg)):
                for name in self.listing():
                    os.remove(self.path(name))
                codec = "cp950" if named == "Big5" else "cp936"  # the text is as marked
                make_table(self.path("t.dbf"), "title C(10); notes M", [("中文", "國")], "db3", codec)
                table = bytearray(read(self.path("t.dbf")))
                table[29] = driver
                write(self.path("t.dbf"), bytes(table))
                names = ["t.dbf", "t.dbt"]
                if cpg is not None:
                    write(self.path("t.cpg"), cpg)
                    names.append("t.cpg")
                before = self.snapshot(*names)
                message = (f"cvconv: {self.path('t.dbf')}: the table is marked as {named} already "
                           f"({how.replace('CPG', self.path('t.cpg'))}): converting it again would garble its "
                           "text; give --force to convert it all the same\n")
                for args in (["-o", self.path("o.dbf")], ["--in-place"]):
                    r = run([direction, "--table", self.path("t.dbf")] + args)
                    self.assertEqual((r.returncode, r.stderr.decode()), (2, message), args)
                    self.assertUnchanged(before, names)
                r = run([direction, "--table", "--quiet", "--force", self.path("t.dbf"), "-o", self.path("o.dbf")])
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(read(self.path("o.dbf")), expected_conversion(direction, bytes(table),
                                                                               before["t.dbt"])[0])


class ReadOnly(TableWorkdir):
    def read_only_message(self, path):
        return (f"cvconv: {path} is read-only: make it writable, or write the converted table to another "
                "file with -o (--force replaces it all the same)\n")

    def test_a_read_only_table_is_not_replaced_in_place_unless_forced(self):
        source = self.dbase3()
        names = ["paper.dbf", "paper.dbt"]
        before = self.snapshot(*names)
        for name in names:
            with self.subTest(name):
                os.chmod(self.path(name), 0o444)
                r = run([GB, "--table", "--in-place", source])
                self.assertEqual((r.returncode, r.stderr.decode()), (1, self.read_only_message(self.path(name))))
                self.assertUnchanged(before, names)
                # Read, it converts to another file.
                r = run([GB, "--table", "--quiet", source, "-o", self.path("o.dbf")])
                self.assertEqual(r.returncode, 0, r.stderr)
                for made in ("o.dbf", "o.dbt"):
                    os.remove(self.path(made))
                os.chmod(self.path(name), 0o644)
        if os.geteuid() != 0:
            return  # --force replaces it where the user may open it for writing all the same: root
        for name in names:
            os.chmod(self.path(name), 0o444)
        r = run([GB, "--table", "--in-place", "--quiet", "--force", source])
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        self.assertEqual(read(source), expected_conversion(GB, before["paper.dbf"], before["paper.dbt"])[0])
        self.assertEqual([os.stat(self.path(n)).st_mode & 0o777 for n in names], [0o444, 0o444])


@unittest.skipUnless(os.geteuid() == 0, "needs root, to own files as another user and to run as one")
class Ownership(TableWorkdir):
    def test_the_files_replaced_keep_their_owner_group_and_mode(self):
        source = self.dbase3()
        write(self.path("paper.cpg"), b"GBK")
        modes = {"paper.dbf": 0o640, "paper.dbt": 0o604, "paper.cpg": 0o620}
        for name, mode in modes.items():
            os.chown(self.path(name), NOBODY, NOBODY)
            os.chmod(self.path(name), mode)
        make_table(self.path("other.dbf"), "title C(10); notes M", [("中文", "国家")], "db3", "cp936")
        write(self.path("other.cpg"), b"936")
        for args, files in ((["--in-place", source], ["paper.dbf", "paper.dbt", "paper.cpg"]),
                            ([self.path("other.dbf"), "-o", source], ["paper.dbf", "paper.dbt", "paper.cpg"])):
            with self.subTest(args):
                r = run([GB, "--table", "--quiet"] + args)
                self.assertEqual((r.returncode, r.stderr), (0, b""))
                for name in files:
                    st = os.stat(self.path(name))
                    self.assertEqual((st.st_uid, st.st_gid, st.st_mode & 0o7777), (NOBODY, NOBODY, modes[name]),
                                     name)
                self.assertEqual(self.listing(), ["other.cpg", "other.dbf", "other.dbt"] + sorted(files))
                write(source, expected_conversion(BIG5, read(source), read(self.path("paper.dbt")))[0])
                write(self.path("paper.cpg"), b"GBK")  # the table marked GBK again for the next run

    def test_a_user_who_could_not_keep_the_owner_is_refused_before_anything_is_written(self):
        # A folder that everybody may write, sticky or not, and a table that everybody may write.
        for folder_mode in (0o777, 0o1777):
            for owner, group, why in ((0, 0, "it belongs to root, and only root may give a file to another user"),
                                      (NOBODY, 0, "its group is root, which is not one of yours")):
                with self.subTest((oct(folder_mode), owner, group)):
                    for name in self.listing():
                        os.remove(self.path(name))
                    os.chmod(self.dir, folder_mode)
                    source = self.dbase3()
                    make_table(self.path("other.dbf"), "title C(10)", [("中文",)], "db3", "cp936")
                    for name in ("paper.dbf", "paper.dbt"):
                        os.chown(self.path(name), owner, group)
                        os.chmod(self.path(name), 0o666)
                    names = ["other.dbf", "paper.dbf", "paper.dbt"]
                    before = self.snapshot(*names)
                    for args in (["--in-place", source], [self.path("other.dbf"), "-o", source]):
                        r = run([GB, "--table"] + args, user=NOBODY, group=NOBODY, extra_groups=[])
                        self.assertEqual((r.returncode, r.stderr.decode()), (
                            1, f"cvconv: {source}: its new file could not keep its owner and group ({why}); nothing "
                               "was written: convert it as its owner or as root\n"), args)
                        self.assertUnchanged(before, names)


class FieldNames(TableWorkdir):
    def named_table(self, codec, names):
        """A table whose two fields have the names `names` in `codec` (python3-dbf writes ASCII
        names only: the names are put into its header by hand), with a stray byte 0x81 (passed
        through) at byte 3 of the first field of record 1."""
        path = self.path(f"{codec}.dbf")
        make_table(path, "title C(10); notes M", [("中zq", "中文")], "db3", codec)
        table = read(path)
        self.assertEqual(table.count(b"zq"), 1)
        table = bytearray(table.replace(b"zq", b"\x81 "))
        for at, name in zip((32, 64), names):
            table[at:at + 11] = name.encode(codec).ljust(11, b"\0")
        write(path, bytes(table))
        return path

    def test_field_names_are_shown_in_the_locale_s_code_set_or_in_hex(self):
        for direction, codec, names, hex_name in ((GB, "cp936", ("题名", "备注"), r"\xCC\xE2\xC3\xFB"),
                                                  (BIG5, "cp950", ("題名", "備註"), r"\xC3D\xA6W")):
            with self.subTest(direction):
                source = self.named_table(codec, names)
                args = [direction, "--table", "--report", source, "-o", self.path("o.dbf")]
                for locale, title, notes in (("C.UTF-8", *names), ("C", hex_name, None)):
                    r = run(args, locale=locale)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    err = r.stderr.decode("utf-8", "replace")
                    self.assertIn(f"\n  {title} (C): ", err)
                    if notes is not None:
                        self.assertIn(f"\n  {notes} (M): ", err)
                    self.assertIn(f"{source}: record 1, field {title}, byte 3: 81\n", err)
                r = run([direction, "--table", "--strict", source, "-o", self.path("o.dbf")], locale="C.UTF-8")
                self.assertEqual(r.returncode, 1)
                self.assertTrue(r.stderr.decode().startswith(f"cvconv: {source}: record 1, field {names[0]}, byte 3: "),
                                r.stderr)


if __name__ == "__main__":
    cvconv_support.take_binary_argument()
    cvconv_support.take_probe_argument()
    unittest.main()
