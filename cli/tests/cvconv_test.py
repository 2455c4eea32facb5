"""Tests of the cvconv command: conversions across reads and files, exit codes, messages,
atomic replacement with -o, write errors and bounded memory. Run by ctest with the path
of the cvconv binary as the only argument."""

import os
import random
import resource
import select
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cvconv_support  # noqa: E402
from cvconv_support import Workdir, fill_pipe, run, run_piecewise, signal_stopped  # noqa: E402


class Conversion(Workdir):
    def test_known_answers_through_standard_input(self):
        cases = [
            ("gb2big5", b"", b""),
            ("gb2big5", b"AB 12", b"AB 12"),
            ("gb2big5", bytes.fromhex("41 D6 D0 CE C4 31"), bytes.fromhex("41 A4 A4 A4 E5 31")),
            ("gb2big5", bytes.fromhex("BC F2 D7 AA B7 B1"), bytes.fromhex("C2 B2 C2 E0 C1 63")),
            ("gb2big5", bytes.fromhex("D6 D0 CE"), bytes.fromhex("A4 A4 CE")),
            ("gb2big5", bytes.fromhex("41 D6"), bytes.fromhex("41 D6")),
            ("big52gb", bytes.fromhex("BA 7E FF A4 A4"), bytes.fromhex("BA BA FF D6 D0")),
            ("big52gb", bytes.fromhex("41 A4"), bytes.fromhex("41 A4")),
            # Code page 936: GBK characters to the Big5 pairs of their traditional forms (镕 to
            # 鎔, 閱 stays 閱), or two spaces (喆, 堃); a pair is never split.
            ("gb2big5", "朱镕基总理\n".encode("cp936"), "朱鎔基總理\n".encode("cp950")),
            ("gb2big5", "陶喆（歌手）说：你好".encode("cp936"), "陶  （歌手）說：你好".encode("cp950")),
            ("gb2big5", "堃哥来了".encode("cp936"), "  哥來了".encode("cp950")),
            ("gb2big5", "閱".encode("cp936"), "閱".encode("cp950")),
            ("gb2big5", bytes.fromhex("81 0A 80 F8 A1"), bytes.fromhex("81 0A 80 F8 A1")),
            # Code page 950: a user-defined pair is copied as one pair.
            ("big52gb", bytes.fromhex("81 40 A4 40 A0 7E"), bytes.fromhex("81 40 D2 BB A0 7E")),
        ]
        for direction, data, expected in cases:
            r = run([direction], data)
            self.assertEqual((r.returncode, r.stdout.hex(" "), r.stderr), (0, expected.hex(" "), b""),
                             f"{direction} of {data.hex(' ')}")

    def test_a_pair_split_between_files_converts_as_one(self):
        cases = [
            ([b"A\xd6", b"\xd0"], b"A\xa4\xa4"),
            ([b"\xd6", b"", b"", b"\xd0\xce"], b"\xa4\xa4\xce"),  # empty files in between
            ([b"A\xd6", b""], b"A\xd6"),  # only the last byte of all meets the end
            ([b"\xd6\xd0\xd6", b"\xd0"], b"\xa4\xa4\xa4\xa4"),
            ([b"A\xe9", b"F"], b"A\xc2\xe8"),  # a GBK pair whose trail is a letter: 镕 to 鎔
        ]
        for parts, expected in cases:
            names = [self.file(f"part{i}", d) for i, d in enumerate(parts)]
            r = run(["gb2big5"] + names)
            self.assertEqual((r.returncode, r.stdout.hex(" ")), (0, expected.hex(" ")), parts)

    def test_standard_input_as_dash_between_files(self):
        first = self.file("first", b"x\xd6")
        last = self.file("last", b"\xc4!")
        r = run(["gb2big5", first, "-", last], b"\xd0\xce")
        self.assertEqual(r.stdout.hex(" "), b"x\xa4\xa4\xa4\xe5!".hex(" "))
        r = run(["big52gb", "--", "-"], b"\xba~")
        self.assertEqual(r.stdout, b"\xba\xba")

    def test_pairs_across_read_chunks(self):
        # Several times the read buffer, with every pair straddling odd offsets, read from a
        # file and from a pipe that delivers odd-sized pieces.
        n = 1_600_000
        cases = [
            ("gb2big5", b"A" + b"\xd6\xd0" * n, b"A" + b"\xa4\xa4" * n),
            ("gb2big5", b"\xd6\xd0" * n + b"\xd6", b"\xa4\xa4" * n + b"\xd6"),
            ("big52gb", b"x" + b"\xba~" * n, b"x" + b"\xba\xba" * n),
            ("gb2big5", b"A" + b"\xe9F" * n, b"A" + b"\xc2\xe8" * n),  # 镕 to 鎔
            ("big52gb", b"x" + b"\x88@" * n, b"x" + b"\x88@" * n),  # a user-defined pair
        ]
        for direction, data, expected in cases:
            path = self.file("big", data)
            r = run([direction, path])
            self.assertEqual(r.returncode, 0)
            self.assertTrue(r.stdout == expected, f"{direction}, from a file")
            code, out, _ = run_piecewise([direction], data, 65537)
            self.assertEqual(code, 0)
            self.assertTrue(out == expected, f"{direction}, through a pipe")

    def test_a_line_from_a_pipe_goes_out_whole_while_the_pipe_stays_open(self):
        # An interactive reader sees each line as it is typed: the newline that ends what was
        # read is not kept back for the next read.
        for args, line, expected in [
            (["gb2big5"], b"\xd6\xd0\xce\xc4\n", b"\xa4\xa4\xa4\xe5\n"),
            (["gb2big5", "--phrases"], b"\xcd\xb7\xb7\xa2\n", b"\xc0Y\xbev\n"),  # 头发 to 頭髮
            (["big52gb"], b"\xa4\xa4\n", b"\xd6\xd0\n"),
        ]:
            p = cvconv_support.start(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
            p.stdin.write(line)
            p.stdin.flush()
            # The deadline only keeps a fault from hanging the run.
            self.assertTrue(select.select([p.stdout], [], [], 60)[0], f"{args}: nothing came out")
            self.assertEqual(os.read(p.stdout.fileno(), 100), expected, args)
            p.stdin.close()
            self.assertEqual(p.stdout.read(), b"")
            self.assertEqual(p.wait(), 0)
            p.stderr.close()

    def test_any_split_of_random_bytes_gives_the_same_output(self):
        rng = random.Random(7)
        alphabet = [0x00, 0x20, 0x41, 0x7E, 0x7F, 0xA0, 0xA1, 0xB0, 0xD0, 0xD6, 0xF7, 0xF8, 0xFE, 0xFF]
        data = bytes(rng.choice(alphabet) if rng.random() < 0.5 else rng.randrange(256) for _ in range(300_000))
        for direction in ("gb2big5", "big52gb"):
            whole = run([direction], data).stdout
            self.assertEqual(len(whole), len(data))
            cuts = sorted(rng.randrange(len(data)) for _ in range(9))
            parts = [data[a:b] for a, b in zip([0] + cuts, cuts + [len(data)])]
            names = [self.file(f"{direction}{i}", p) for i, p in enumerate(parts)]
            self.assertTrue(run([direction] + names).stdout == whole, f"{direction}, in files")
            code, out, _ = run_piecewise([direction], data, 4093)
            self.assertTrue(out == whole, f"{direction}, through a pipe")


class Usage(Workdir):
    def test_help_and_version(self):
        r = run(["--help"])
        self.assertEqual(r.returncode, 0)
        self.assertIn(b"Usage: cvconv gb2big5|big52gb", r.stdout)
        r = run(["--version"])
        self.assertEqual(r.returncode, 0)
        self.assertRegex(r.stdout.decode(), r"^cvconv \d+\.\d+")

    def test_help_to_a_full_disk_is_reported(self):
        for arg in ("--help", "--version"):
            with open("/dev/full", "wb") as full:
                r = subprocess.run([CVCONV, arg], stdout=full, stderr=subprocess.PIPE)
            self.assertEqual((r.returncode, r.stderr), (1, b"cvconv: standard output: No space left on device\n"), arg)

    def test_bad_usage_prints_its_line_and_where_to_read_more_and_exits_2(self):
        for args, message in [
            ([], "no direction given"),
            (["gb2big"], "unknown direction 'gb2big' (use gb2big5 or big52gb)"),
            (["gb2big5", "--frobnicate"], "unknown option '--frobnicate'"),
            (["-x", "gb2big5"], "unknown option '-x'"),
            (["gb2big5", "-o"], "option '-o' needs a file name"),
            (["gb2big5", "--quiet"], "--quiet goes with --table"),
        ]:
            r = run(args)
            self.assertEqual((r.returncode, r.stdout), (2, b""), args)
            self.assertEqual(r.stderr.decode(), f"cvconv: {message}\nTry 'cvconv --help' for more information.\n",
                             args)

    def test_an_unreadable_input_is_named_and_exits_1(self):
        missing = os.path.join(self.dir, "missing.txt")
        r = run(["gb2big5", missing])
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr.decode(), f"cvconv: {missing}: No such file or directory\n")
        r = run(["gb2big5", self.dir])
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr.decode(), f"cvconv: {self.dir}: Is a directory\n")


class Output(Workdir):
    def test_output_file_is_written_and_replaced(self):
        src = self.file("in.txt", b"\xd6\xd0")
        out = os.path.join(self.dir, "out.txt")
        self.assertEqual(run(["gb2big5", "-o", out, src]).returncode, 0)
        self.assertEqual(self.read("out.txt"), b"\xa4\xa4")
        self.file("out.txt", b"old contents")
        os.chmod(out, 0o640)
        self.assertEqual(run(["gb2big5", f"--output={out}", src]).returncode, 0)
        self.assertEqual(self.read("out.txt"), b"\xa4\xa4")
        self.assertEqual(os.stat(out).st_mode & 0o777, 0o640)
        self.assertEqual(sorted(os.listdir(self.dir)), ["in.txt", "out.txt"])
        # A name without a folder, however short, is written in the working folder.
        for name in ["x", "plain.txt"]:
            self.assertEqual(run(["gb2big5", "-o", name, "in.txt"], cwd=self.dir).returncode, 0, name)
            self.assertEqual(self.read(name), b"\xa4\xa4")
            os.remove(os.path.join(self.dir, name))
        self.assertEqual(sorted(os.listdir(self.dir)), ["in.txt", "out.txt"])
        # Through a symbolic link, the file it leads to is replaced and the link kept.
        link = os.path.join(self.dir, "link.txt")
        os.symlink("out.txt", link)
        self.assertEqual(run(["gb2big5", "-o", link, src]).returncode, 0)
        self.assertTrue(os.path.islink(link))
        self.assertEqual(self.read("out.txt"), b"\xa4\xa4")

    def test_a_failed_run_leaves_the_old_output_and_no_temporary_file(self):
        good = self.file("good.txt", b"\xd6\xd0" * 1_000_000)
        out = self.file("out.txt", b"old contents")
        r = run(["gb2big5", "-o", out, good, os.path.join(self.dir, "gone.txt")])
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"gone.txt: No such file or directory", r.stderr)
        self.assertEqual(self.read("out.txt"), b"old contents")
        self.assertEqual(sorted(os.listdir(self.dir)), ["good.txt", "out.txt"])
        # No output file at all is made when the first run fails.
        r = run(["gb2big5", "-o", os.path.join(self.dir, "new.txt"), os.path.join(self.dir, "gone.txt")])
        self.assertEqual(r.returncode, 1)
        self.assertEqual(sorted(os.listdir(self.dir)), ["good.txt", "out.txt"])

    def start_reading(self, args, preexec=None):
        """Starts cvconv with `args` on standard input that this test holds open, and returns
        once it has read some: it makes its temporary before it reads, and is still running."""
        p = cvconv_support.start(args, stdin=subprocess.PIPE, preexec_fn=preexec)
        written = fill_pipe(p.stdin)
        self.assertEqual(len(self.temporaries()), 1, "the temporary exists while the run reads")
        return p, written

    def test_a_signal_leaves_the_old_output_and_no_temporary_unless_the_parent_ignores_it(self):
        out = self.file("out.txt", b"old contents")
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT):
            p, _ = self.start_reading(["gb2big5", "-o", out])
            p.send_signal(sig)
            self.assertEqual(p.wait(), -sig, sig)
            p.stdin.close()
            p.stderr.close()
            self.assertEqual(self.read("out.txt"), b"old contents")
            self.assertEqual(self.listing(), ["out.txt"], sig)
        # Under nohup SIGHUP stays ignored (and so is dropped as it is sent): the run goes on
        # and completes.
        p, written = self.start_reading(["gb2big5", "-o", out], lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN))
        p.send_signal(signal.SIGHUP)
        p.stdin.write(b"\xd6\xd0")
        p.stdin.close()
        self.assertEqual(p.wait(), 0)
        p.stderr.close()
        self.assertEqual(self.read("out.txt"), b"\xa4\xa4" * (written + 1))

    def test_an_output_that_is_an_input_is_refused_and_the_input_kept(self):
        data = b"\xd6\xd0\xa1\xa1"
        src = self.file("in.txt", data)
        os.symlink("in.txt", os.path.join(self.dir, "link.txt"))
        os.link(src, os.path.join(self.dir, "hard.txt"))
        cases = [
            (["-o", src, src], None, None, src),
            (["-o", "in.txt", "./in.txt"], None, None, "./in.txt"),
            (["-o", "link.txt", "in.txt"], None, None, "in.txt"),
            (["-o", "in.txt", "sub/../hard.txt"], None, None, "sub/../hard.txt"),
            (["-o", "in.txt", "-"], "in.txt", None, "standard input"),
            (["in.txt"], None, "in.txt", "in.txt"),  # cvconv in.txt >> in.txt
        ]
        os.mkdir(os.path.join(self.dir, "sub"))
        for args, stdin_name, append_to, named in cases:
            stdin = open(os.path.join(self.dir, stdin_name), "rb") if stdin_name else subprocess.DEVNULL
            stdout = open(os.path.join(self.dir, append_to), "ab") if append_to else subprocess.PIPE
            r = subprocess.run([CVCONV, "gb2big5"] + args, stdin=stdin, stdout=stdout, stderr=subprocess.PIPE,
                               cwd=self.dir, timeout=10)
            for f in (stdin, stdout):
                if hasattr(f, "close"):
                    f.close()
            self.assertEqual(r.returncode, 2, args)
            self.assertEqual(r.stderr.decode(), f"cvconv: {named}: input file is output file\n", args)
            self.assertEqual(self.read("in.txt"), data, args)
        self.assertEqual(sorted(os.listdir(self.dir)), ["hard.txt", "in.txt", "link.txt", "sub"])

    def test_a_temporary_left_by_a_killed_run_is_removed_by_the_next_and_said(self):
        p, _ = self.start_reading(["gb2big5", "-o", self.path("x")])
        p.kill()
        p.wait()
        p.stdin.close()
        p.stderr.close()
        left = self.listing()
        self.assertEqual(len(left), 1)
        self.assertRegex(left[0], r"^\.x\.cvconv-......$")
        r = run(["gb2big5", "-o", "x"], b"\xd6\xd0", cwd=self.dir)
        self.assertEqual(r.returncode, 0)
        self.assertEqual(r.stderr.decode(), f"cvconv: ./{left[0]}, left by an interrupted run, was removed\n")
        self.assertEqual(self.listing(), ["x"])

    def test_a_full_disk_is_reported(self):
        src = self.file("in.txt", b"\xd6\xd0" * 1000)
        with open("/dev/full", "wb") as full:
            r = subprocess.run([CVCONV, "gb2big5", src], stdout=full, stderr=subprocess.PIPE)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr, b"cvconv: standard output: No space left on device\n")

    def test_a_reader_that_goes_away_ends_the_run_quietly_with_status_141(self):
        # As `cat big | head` does: nothing on standard error, and a status that pipefail sees.
        src = self.file("in.txt", b"\xd6\xd0\n" * 4_000_000)
        for what, command in [
            ("a stream", f'"$1" gb2big5 < "$2"'),
            ("threads writing in order", f'"$1" gb2big5 -j 4 "$2"'),
        ]:
            r = subprocess.run(["bash", "-c", f'set -o pipefail; {command} | head -c 10 > /dev/null', "sh", CVCONV, src],
                               capture_output=True)
            self.assertEqual((r.returncode, r.stderr), (141, b""), what)
        read_end, write_end = os.pipe()
        os.close(read_end)
        r = subprocess.run([CVCONV, "gb2big5", src], stdout=write_end, stderr=subprocess.PIPE)
        os.close(write_end)
        self.assertEqual((r.returncode, r.stderr), (-signal.SIGPIPE, b""), "a reader gone before the start")


def ignore_file_size_signal_and_limit(limit):
    """A preexec_fn: writes past `limit` bytes fail with EFBIG instead of killing the process."""
    def apply():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return apply


class Parallel(Workdir):
    """Regular files are converted by several threads; the output is always that of -j 1."""

    def adversarial_texts(self):
        """Texts of a few MiB, hard where parts meet: parts are powers of two of at least
        128 KiB long, so every nominal boundary is a multiple of 4096."""
        n = 3 << 20
        pairs = bytearray(b"\xd6\xd0" * (n // 2))
        texts = {"no byte to cut after": bytes(pairs), "a lone lead, then pairs": b"\xb0" + bytes(pairs)}
        for off in (-2, -1, 0):
            t = bytearray(pairs)
            for k in range(4096, n, 4096):
                t[k + off] = 0x0A
            texts[f"a line break at {off} from each boundary"] = bytes(t)
        t = bytearray(pairs)
        for k in range(4096, n - 8, 4096):
            t[k - 1], t[k], t[k - 4], t[k + 3] = 0xB0, 0xA1, 0x0A, 0x0A
        texts["pairs across each boundary"] = bytes(t)
        t = bytearray(pairs)
        for k in range(4096, n - 8, 4096):  # GBK and code page 950 pairs whose trail is a letter
            t[k - 1], t[k], t[k + 1], t[k + 2], t[k - 4], t[k + 5] = 0xE9, 0x46, 0x88, 0x40, 0x0A, 0x0A
        texts["GBK and user-defined pairs across each boundary"] = bytes(t)
        texts["GBK and letters, no byte to cut after"] = b"\xe9Fa\x86\xb4b" * (n // 6)
        rng = random.Random(11)
        texts["random bytes"] = bytes(rng.randrange(256) for _ in range(1 << 20)) * 3
        texts["one byte"] = b"\xd6"
        texts["empty"] = b""
        return texts

    def test_every_thread_count_gives_the_output_of_one(self):
        for name, data in self.adversarial_texts().items():
            src = self.file("in.txt", data)
            for direction in ("gb2big5", "big52gb"):
                one = run([direction, "-j", "1", src]).stdout
                self.assertEqual(len(one), len(data))
                for jobs in (["-j2"], ["-j", "3"], ["--jobs=8"], ["--jobs", "15"], []):
                    # In order through a pipe, and at places in a file made with -o.
                    r = run([direction, *jobs, src])
                    self.assertEqual(r.returncode, 0, (name, direction, jobs))
                    self.assertTrue(r.stdout == one, f"{name}, {direction}, {jobs}, to a pipe")
                    out = os.path.join(self.dir, "out.txt")
                    self.assertEqual(run([direction, *jobs, "-o", out, src]).returncode, 0)
                    self.assertTrue(self.read("out.txt") == one, f"{name}, {direction}, {jobs}, with -o")

    def test_several_files_are_one_text(self):
        data = (b"\xd6\xd0" * 300_000 + b"\xb0") * 3
        names = [self.file(f"part{i}", data[i * len(data) // 5:(i + 1) * len(data) // 5]) for i in range(5)]
        expected = run(["gb2big5", "-j", "1"] + names).stdout
        self.assertTrue(run(["gb2big5", "-j", "4"] + names).stdout == expected)
        self.assertTrue(run(["gb2big5", "-j", "4", names[0], self.file("empty", b""), names[1]]).stdout ==
                        run(["gb2big5", "-j", "1", names[0], names[1]]).stdout)

    def test_standard_output_and_input_that_are_files_are_used_from_where_they_stand(self):
        data = b"\xd6\xd0 text\n" * 400_000
        src = self.file("in.txt", data)
        converted = run(["gb2big5", "-j", "1", src]).stdout
        # { echo head; cvconv ...; echo tail; } > out: the conversion lands between the two.
        out = os.path.join(self.dir, "out.txt")
        with open(out, "wb") as f:
            f.write(b"head\n")
            f.flush()
            r = subprocess.run([CVCONV, "gb2big5", "-j", "4", src], stdout=f, stderr=subprocess.PIPE)
            self.assertEqual(r.returncode, 0, r.stderr)
            f.write(b"tail\n")
        self.assertTrue(self.read("out.txt") == b"head\n" + converted + b"tail\n")
        # Standard input opened on the file and read partly already: the rest is converted,
        # and the descriptor is left at the end.
        with open(src, "rb") as f:
            f.seek(7)
            r = subprocess.run([CVCONV, "gb2big5", "-j", "4"], stdin=f, capture_output=True)
            self.assertEqual(f.tell(), len(data))
        self.assertEqual(r.returncode, 0)
        self.assertTrue(r.stdout == run(["gb2big5", "-j", "1"], data[7:]).stdout)

    def test_strict_to_standard_output_that_is_a_file_writes_only_what_comes_before_the_place(self):
        # { echo head; cvconv --strict ...; echo tail; } > out: the bytes before the place, at
        # the place where standard output stands, and nothing after them.
        data = b"\xd6\xd0 text\n" * 1_000_000 + b"\xff" + b"\xd6\xd0\n" * 100_000
        src = self.file("in.txt", data)
        before = run(["gb2big5", "-j", "1", src]).stdout[:8_000_000]
        with open(self.path("out.txt"), "wb") as f:
            f.write(b"head\n")
            f.flush()
            r = subprocess.run([CVCONV, "gb2big5", "--strict", "-j", "4", src], stdout=f, stderr=subprocess.PIPE)
            self.assertEqual(r.returncode, 1, r.stderr)
            f.write(b"tail\n")
        self.assertTrue(self.read("out.txt") == b"head\n" + before + b"tail\n")

    def test_a_failure_in_any_part_stops_the_run_and_leaves_no_temporary(self):
        src = self.file("in.txt", b"\xd6\xd0\n" * 1_000_000)
        r = run(["gb2big5", "-j", "4", "-o", "/dev/full", src])
        self.assertEqual((r.returncode, r.stderr), (1, b"cvconv: /dev/full: No space left on device\n"))
        with open("/dev/full", "wb") as full:
            r = subprocess.run([CVCONV, "gb2big5", "-j", "4", src], stdout=full, stderr=subprocess.PIPE)
        self.assertEqual((r.returncode, r.stderr), (1, b"cvconv: standard output: No space left on device\n"))
        # A file that may not grow past 1 MiB: the parts that write beyond it fail.
        out = self.file("out.txt", b"old contents")
        r = subprocess.run([CVCONV, "gb2big5", "-j", "4", "-o", out, src], capture_output=True,
                           preexec_fn=ignore_file_size_signal_and_limit(1 << 20))
        self.assertEqual((r.returncode, r.stderr.decode()), (1, f"cvconv: {out}: File too large\n"))
        self.assertEqual(self.read("out.txt"), b"old contents")
        self.assertEqual(sorted(os.listdir(self.dir)), ["in.txt", "out.txt"])

    def test_a_signal_mid_run_removes_the_temporary(self):
        src = self.file("in.txt", b"\xd6\xd0\n" * (24 << 20))
        out = self.file("out.txt", b"old contents")
        p = self.stop_at_work(["gb2big5", "-j", "2", "-o", out, src], lambda: len(self.temporaries()) == 1)
        self.assertEqual(signal_stopped(p, signal.SIGTERM), -signal.SIGTERM)
        p.stderr.close()
        self.assertEqual(self.read("out.txt"), b"old contents")
        self.assertEqual(self.listing(), ["in.txt", "out.txt"])

    def test_report_and_strict_keep_the_threads_and_give_what_one_thread_gives(self):
        # Two files of 20 MB, the second beginning inside a part; lines that run across parts;
        # pairs without counterpart (A1A1) and passed bytes (0xFF) in many parts, more than
        # are listed, the first ones deep in the text, each in place of ASCII letters.
        line = b"\xd6\xd0 text " * 3000 + b"\n"
        data = bytearray(line * (40_000_000 // len(line)))
        for k in range(12):
            at = (700 + 60 * k) * len(line) + 8 * (37 * k)  # a unit of the line: D6 D0 " text "
            data[at + 4:at + 6] = b"\xa1\xa1"
            data[at + 3 * len(line) + 3] = 0xFF
        data = bytes(data)
        names = [self.file("one.txt", data[:20_000_077]), self.file("two.txt", data[20_000_077:])]
        for flag in ("--report", "--strict"):
            one = run(["gb2big5", flag, "-j", "1"] + names, locale="C")
            status, out, err, threads = self.drained_while_threaded(["gb2big5", flag, "-j", "4"] + names)
            self.assertGreater(threads, 2, f"{flag}: the run used its threads")
            self.assertEqual((status, err.decode()), (one.returncode, one.stderr.decode()), flag)
            self.assertTrue(out == one.stdout, flag)
            if flag == "--report":
                self.assertEqual(err.count(b"and 7 more"), 2)
                self.assertIn(b"two.txt:", err)

    def test_bad_thread_counts_are_usage_errors(self):
        for args, message in [
            (["-j"], b"option '-j' needs a number of threads"),
            (["-j", "0"], b"from 1 to 1024, not '0'"),
            (["-j", "x"], b"from 1 to 1024, not 'x'"),
            (["--jobs=1025"], b"from 1 to 1024, not '1025'"),
            (["-j-3"], b"from 1 to 1024, not '-3'"),
            (["-j", "99999999999999999999"], b"not '99999999999999999999'"),
        ]:
            r = run(["gb2big5"] + args)
            self.assertEqual(r.returncode, 2, args)
            self.assertIn(message, r.stderr, args)

    def test_memory_is_bounded_by_the_threads_whatever_the_length(self):
        src = self.file("in.txt", (b"\xd6\xd0\xce\xc4 text, " * 40000)[: 1 << 20] * 256)
        # In order: 4 threads hold at most 8 parts of at most 512 KiB; at places, one read each.
        for args, limit_mib in ((["-j", "4", src], 32), (["-j", "4", "-o", self.path("out"), src], 16),
                                (["-j", "4", "--report", src], 32)):
            status, peak_kib = cvconv_support.peak_memory(["gb2big5"] + args, self.dir)
            self.assertEqual(status, 0)
            self.assertLess(peak_kib, limit_mib * 1024, f"{args}: peak resident set {peak_kib} KiB")


class Memory(Workdir):
    def test_peak_memory_stays_under_16_mib_on_300_mb_through_a_pipe(self):
        block = (b"\xd6\xd0\xce\xc4 text, " * 40000)[: 1 << 20]
        status, peak_kib = cvconv_support.peak_memory(["gb2big5"], self.dir, block, 300)
        self.assertEqual(status, 0)
        self.assertLess(peak_kib, 16 * 1024, f"peak resident set {peak_kib} KiB")

if __name__ == "__main__":
    CVCONV = cvconv_support.take_binary_argument()
    unittest.main(verbosity=2)
