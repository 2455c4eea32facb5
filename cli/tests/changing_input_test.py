"""Tests of cvconv on a regular file that changes while it is converted: at every number of
threads the run converts exactly the length the file had when it was opened; a file found
shorter is an error (exit status 1, an old output kept as it was), and bytes added after the
open are not converted. The change comes at an event: where cvconv_probe stops itself once the
file is opened, or once cvconv has written the beginning of its output to a pipe (which holds
it back, so that it is still reading the file's first few MiB). Run by ctest with the paths of
cvconv and cvconv_probe as its arguments."""

import os
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cvconv_support  # noqa: E402
from cvconv_support import Workdir, signal_stopped, start_stopped_at  # noqa: E402

LINE = "中文简体转换测试，国家图书馆 abc 123\n".encode("gb2312")


def text(megabytes):
    return (LINE * (megabytes * (1 << 20) // len(LINE) + 1))[:megabytes << 20]


def shorter(path):
    return f"cvconv: {path}: the file became shorter while it was read\n"


class ChangingInput(Workdir):
    def converted(self, data):
        """cvconv's conversion of `data`, from a file that nothing changes."""
        r = cvconv_support.run(["gb2big5", self.file("steady.txt", data)])
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout

    def change(self, path, how, length):
        if how == "shrinks":
            os.truncate(path, length // 4)
        else:
            with open(path, "ab") as f:
                f.write(LINE * 1000)

    def test_the_length_at_open_is_converted_at_every_number_of_threads(self):
        # 4 MiB: -j 4 converts it in 16 parts on 4 threads.
        data = text(4)
        want = self.converted(data)
        for jobs in ("1", "4"):
            for how in ("shrinks", "grows"):
                with self.subTest((jobs, how)):
                    source = self.file("in.txt", data)
                    out = self.file("out.txt", b"old output")
                    p = start_stopped_at(["gb2big5", "-j", jobs, "-o", out, source], "input-opened")
                    self.change(source, how, len(data))
                    status = signal_stopped(p, signal.SIGCONT)
                    err = p.stderr.read().decode()
                    p.stderr.close()
                    if how == "shrinks":
                        self.assertEqual((status, err), (1, shorter(source)))
                        self.assertEqual(self.read("out.txt"), b"old output")
                    else:
                        self.assertEqual((status, err), (0, ""))
                        self.assertTrue(self.read("out.txt") == want, "the length at open, converted")
                    self.assertEqual(self.temporaries(), [])

    def test_a_change_while_it_is_read_gives_one_answer_at_every_number_of_threads(self):
        # 32 MiB, written to a pipe that this test reads only after the change: until then the
        # run is at most a pipe (64 KiB) and its buffers ahead of what was read from it (one
        # read with one thread; with four, eight parts of 512 KiB), far from the 8 MiB where
        # the shrunk file ends.
        data = text(32)
        want = self.converted(data)
        for jobs in ("1", "4"):
            for how in ("shrinks", "grows"):
                with self.subTest((jobs, how)):
                    source = self.file("in.txt", data)
                    p = cvconv_support.start(["gb2big5", "-j", jobs, source], stdout=subprocess.PIPE)
                    first = p.stdout.read(1)  # the run has opened the file and converts it
                    self.change(source, how, len(data))
                    out = first + p.stdout.read()
                    err = p.stderr.read().decode()
                    p.stdout.close()
                    p.stderr.close()
                    status = p.wait()
                    if how == "shrinks":
                        self.assertEqual((status, err), (1, shorter(source)))
                        self.assertTrue(want.startswith(out) and len(out) < len(data) // 4 + (1 << 20),
                                        f"{len(out)} bytes written")
                    else:
                        self.assertEqual((status, err), (0, ""))
                        self.assertTrue(out == want, f"{len(out)} bytes, not the {len(want)} at open")


if __name__ == "__main__":
    cvconv_support.take_binary_argument()
    cvconv_support.take_probe_argument()
    unittest.main()
