"""What the tests of cvconv share: the binary under test (the first argument of the test
script), running it (in a locale of the test's choice), feeding its standard input in
pieces, its peak memory, a temporary folder a test, dBASE fixtures written by python3-dbf,
and ways to wait for a run in progress that wait on an event, never on a fixed time: a pipe
that the run must drain, a process stopped where it stands, a condition polled."""

import os
import signal
import subprocess
import sys
import tempfile
import threading
import unittest

# What every folder's Python tests share: dBASE fixtures written by python3-dbf, waits on a
# condition.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testsupport", "python"))
from testsupport import make_table, read_file, wait_until, write_file  # noqa: E402,F401

CVCONV = None
PROBE = None


def take_binary_argument():
    """The cvconv binary named by the first argument, removed from sys.argv for unittest."""
    global CVCONV
    CVCONV = os.path.abspath(sys.argv.pop(1))
    return CVCONV


def take_probe_argument():
    """The cvconv_probe binary (cvconv with its test hooks, set by CVCONV_PROBE) named by the
    next argument, removed from sys.argv for unittest."""
    global PROBE
    PROBE = os.path.abspath(sys.argv.pop(1))
    return PROBE


def probe_environment(hooks, locale=None):
    """The environment of a cvconv_probe run with the hooks `hooks` (see cli/probe/ProbeHooks.cpp)."""
    env = dict(environment(locale) or os.environ)
    env["CVCONV_PROBE"] = hooks
    return env


def start_stopped_at(args, point, **kwargs):
    """Starts cvconv_probe with `args`, stopping itself at its probe point `point`, and returns
    it once it has stopped there (it waits for the stop, an event). Fails when it ends first.
    Go on with signal_stopped(p, signal.SIGCONT)."""
    kwargs.setdefault("stderr", subprocess.PIPE)
    p = subprocess.Popen([PROBE] + args, env=probe_environment("stop-at=" + point), **kwargs)
    if not stop_seen(p):
        err = p.stderr.read() if p.stderr else b""
        raise AssertionError(f"cvconv_probe {args} ended with {p.returncode} before {point}: {err!r}")
    return p


def stop_seen(p):
    """Waits until the process `p` stops (SIGSTOP, by itself or by another) or ends. True when it
    stopped; False when it ended, its exit status then in p.returncode."""
    _, status = os.waitpid(p.pid, os.WUNTRACED)
    if os.WIFSTOPPED(status):
        return True
    p.returncode = os.waitstatus_to_exitcode(status)
    return False


def environment(locale=None):
    """This process's environment, with the locale set to `locale` alone when given."""
    if locale is None:
        return None
    env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k != "LANG"}
    env["LC_ALL"] = locale
    return env


def run(args, stdin=b"", locale=None, **kwargs):
    """Runs cvconv with `args` and `stdin`; the CompletedProcess, with both outputs."""
    kwargs.setdefault("timeout", 120)
    return subprocess.run([CVCONV] + args, input=stdin, capture_output=True, env=environment(locale), **kwargs)


def start(args, locale=None, **kwargs):
    """Starts cvconv with `args`; standard error is captured (close it after the wait)."""
    kwargs.setdefault("stderr", subprocess.PIPE)
    return subprocess.Popen([CVCONV] + args, env=environment(locale), **kwargs)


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


def peak_memory(args, folder, block=None, times=0):
    """Runs cvconv with `args` (with `block` written to its standard input `times` times,
    when given) and returns its exit status and peak resident set in KiB, as /usr/bin/time
    measures it."""
    report = os.path.join(folder, "rss")
    p = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", report, CVCONV] + args,
                         stdin=subprocess.PIPE if block is not None else subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if block is not None:
        for _ in range(times):
            p.stdin.write(block)
        p.stdin.close()
    p.stderr.read()
    p.stderr.close()
    status = p.wait()
    with open(report) as f:
        return status, int(f.read().split()[-1])


def fill_pipe(pipe, byte=b"\xd6\xd0"):
    """Writes more to `pipe` than it can hold and returns once the reader has taken some:
    the process at the other end has started to read it, and waits for more while the pipe
    stays open."""
    import fcntl
    size = fcntl.fcntl(pipe.fileno(), fcntl.F_GETPIPE_SZ)
    pipe.write(byte * (size // len(byte) + 1))
    pipe.flush()
    return size // len(byte) + 1


def stop(p):
    """Stops the process `p` where it stands (SIGSTOP) and waits until it has stopped.
    True then; False when it ended first, its exit status then in p.returncode."""
    if p.poll() is not None:
        return False
    os.kill(p.pid, signal.SIGSTOP)  # an ended process not yet waited for takes it too
    return stop_seen(p)


def signal_stopped(p, sig):
    """Sends `sig` to the stopped process `p`, lets it go on, and returns its exit status."""
    os.kill(p.pid, sig)
    os.kill(p.pid, signal.SIGCONT)
    return p.wait()


def threads_of(p):
    """How many threads the running process `p` has; 0 once it has ended."""
    try:
        return len(os.listdir(f"/proc/{p.pid}/task"))
    except FileNotFoundError:
        return 0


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

    def temporaries(self):
        """The temporaries of cvconv in the folder."""
        return [n for n in self.listing() if ".cvconv-" in n]

    def stop_at_work(self, args, ready, tries=5):
        """Starts cvconv with `args` and stops it (SIGSTOP) once `ready()` holds while it
        runs, trying again when a run ends first; returns the stopped process, of which
        ready() still holds."""
        for _ in range(tries):
            p = start(args)
            wait_until(lambda: ready() or p.poll() is not None, "the run to get to work")
            if stop(p) and ready():
                return p
            if p.returncode is None:
                os.kill(p.pid, signal.SIGKILL)
                p.wait()
            p.stderr.close()
            for name in self.temporaries():
                os.remove(self.path(name))
        self.fail(f"every one of {tries} runs ended before it could be stopped at work")

    def drained_while_threaded(self, args, locale="C"):
        """Runs cvconv with `args`, its standard output a pipe that is not read until the run
        has shown more than one thread (it cannot end before: what it writes must be read);
        returns the run's status, output and error, and the most threads seen."""
        p = start(args, locale, stdout=subprocess.PIPE)
        wait_until(lambda: p.poll() is not None or threads_of(p) > 2, "the run's threads", timeout=20)
        threads = threads_of(p) if p.poll() is None else 0
        out = p.stdout.read()
        err = p.stderr.read()
        p.stdout.close()
        p.stderr.close()
        return p.wait(), out, err, threads
