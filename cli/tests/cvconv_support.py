"""What the tests of cvconv share: the binary under test (the first argument of the test
script), running it, feeding its standard input in pieces, and a temporary folder a test."""

import os
import subprocess
import sys
import tempfile
import threading
import unittest

CVCONV = None


def take_binary_argument():
    """The cvconv binary named by the first argument, removed from sys.argv for unittest."""
    global CVCONV
    CVCONV = os.path.abspath(sys.argv.pop(1))
    return CVCONV


def run(args, stdin=b"", **kwargs):
    kwargs.setdefault("timeout", 120)
    return subprocess.run([CVCONV] + args, input=stdin, capture_output=True, **kwargs)


def feed(pipe, data, piece):
    """Writes `data` to `pipe` in pieces of `piece` bytes, then closes it."""
    try:
        for i in range(0, len(data), piece):
            pipe.write(data[i:i + piece])
            pipe.flush()
    except BrokenPipeError:
        pass
    finally:
        try:
            pipe.close()
        except BrokenPipeError:
            pass


def run_piecewise(args, data, piece):
    """Runs cvconv with `data` written to its standard input `piece` bytes at a time, so
    that its reads end at many places between the bytes of a pair."""
    p = subprocess.Popen([CVCONV] + args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    writer = threading.Thread(target=feed, args=(p.stdin, data, piece))
    writer.start()
    out = p.stdout.read()
    err = p.stderr.read()
    writer.join()
    p.stdout.close()
    p.stderr.close()
    return p.wait(), out, err


def peak_memory_through_a_pipe(args, block, times, folder):
    """Runs cvconv with `block` written to its standard input `times` times and returns its
    exit status and peak resident set in KiB, as /usr/bin/time measures it."""
    report = os.path.join(folder, "rss")
    p = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", report, CVCONV] + args, stdin=subprocess.PIPE,
                         stdout=subprocess.DEVNULL)
    for _ in range(times):
        p.stdin.write(block)
    p.stdin.close()
    status = p.wait()
    with open(report) as f:
        return status, int(f.read().split()[-1])


class Workdir(unittest.TestCase):
    """A test with a temporary folder of its own, self.dir, removed afterwards."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def file(self, name, data):
        """Writes `data` to the file `name` in the folder and returns its path."""
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def listing(self):
        return sorted(os.listdir(self.dir))
