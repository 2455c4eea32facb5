"""Tests of cvconv --table killed while it puts a table's files in place, with -o over an existing
set and with --in-place: at every instant a reader (a program on the engine, which finishes or
rolls back a commit left half-way before it reads) finds the whole old set (table, memo file,
.cpg) or the whole new one, and nothing of the commit is left beside it.

- At every step: cvconv_probe kills itself (SIGKILL) before step N of the commit, for every N,
  and, with a rename refused (EPERM) so that the commit rolls back, before every step of the
  rollback.
- At random: cvconv_probe, telling the steps it begins on a pipe, is killed with SIGKILL at a
  random moment of the whole run or of its commit; the figures (runs, mixes, where the kills
  landed) are printed. The tests run a bounded loop; for long runs,
      table_commit_test.py CVCONV CVCONV_PROBE --loop RUNS [SEED]
  (bench/cvconv_commit_kill_loop.sh) prints the figures and exits with 1 on any mix.

The random moments are spins of the processor of a random length after an event (the run's
start, the commit's first step on the pipe): what they vary is where the kill lands; nothing
waits on them for a result. Run by ctest with the paths of cvconv and cvconv_probe."""

import collections
import os
import random
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cvconv_support  # noqa: E402
from cvconv_support import (  # noqa: E402
    make_table, probe_environment, read_file as read, write_file as write)

GB = "gb2big5"
EXTENSIONS = (".dbf", ".dbt", ".cpg")
SCENARIOS = ("-o over an existing set", "--in-place")


def files_of(folder, name):
    return [os.path.join(folder, name + e) for e in EXTENSIONS]


def snapshot(folder, name):
    return tuple(read(p) if os.path.exists(p) else None for p in files_of(folder, name))


class Sets:
    """The sets a killed run may leave, as bytes: for each scenario, the set before the run
    (old) and after it (new). Two inputs A and B that differ in every file (records, memo
    texts, .cpg), so that a file of one set beside a file of the other shows."""

    def __init__(self, scratch):
        make_table(os.path.join(scratch, "a.dbf"), "title C(20); notes M",
                   [("简体中文", "这是备注：国家图书馆的书目" * 20), ("发展", "短")], "db3", "cp936")
        write(os.path.join(scratch, "a.cpg"), b"936")
        make_table(os.path.join(scratch, "b.dbf"), "title C(20); notes M",
                   [("经济", "第二条备注" * 40), ("国家", ""), ("书目", "长备注" * 300)], "db3", "cp936")
        write(os.path.join(scratch, "b.cpg"), b"GBK")
        self.a, self.b = snapshot(scratch, "a"), snapshot(scratch, "b")
        converted = {}
        for name in ("a", "b"):
            r = cvconv_support.run([GB, "--table", "--quiet", os.path.join(scratch, name + ".dbf"), "-o",
                                    os.path.join(scratch, name + "-big5.dbf")])
            assert r.returncode == 0, r.stderr
            converted[name] = snapshot(scratch, name + "-big5")
        assert all(x != y for x, y in zip(converted["a"], converted["b"])), "the sets differ in every file"
        # -o over an existing set: out.* held A converted, B converted replaces it.
        # --in-place: paper.* is A, replaced by A converted.
        self.old = {SCENARIOS[0]: converted["a"], SCENARIOS[1]: self.a}
        self.new = {SCENARIOS[0]: converted["b"], SCENARIOS[1]: converted["a"]}

    def prepare(self, folder, scenario):
        """Writes the set before a run of `scenario` into the empty `folder`; the command."""
        for path, data in zip(files_of(folder, "in"), self.b):
            write(path, data)
        if scenario == SCENARIOS[0]:
            for path, data in zip(files_of(folder, "out"), self.old[scenario]):
                write(path, data)
            return [GB, "--table", "--quiet", os.path.join(folder, "in.dbf"), "-o", os.path.join(folder, "out.dbf")]
        for path, data in zip(files_of(folder, "paper"), self.old[scenario]):
            write(path, data)
        return [GB, "--table", "--quiet", "--in-place", os.path.join(folder, "paper.dbf")]

    def judge(self, folder, scenario):
        """Opens the set as a reader on the engine does (a conversion from it, elsewhere), then
        says what the files are: "old", "new", or what is wrong (a mix, a leftover). What the
        reader said is kept in self.told."""
        name = "out" if scenario == SCENARIOS[0] else "paper"
        reader = os.path.join(folder, "reader")
        os.mkdir(reader)
        r = cvconv_support.run(["big52gb", "--table", "--quiet", "--force", os.path.join(folder, name + ".dbf"),
                                "-o", os.path.join(reader, "r.dbf")])
        shutil.rmtree(reader)
        self.told = r.stderr.decode()
        if r.returncode != 0:
            return f"the reader failed: {r.stderr.decode()!r}"
        seen = snapshot(folder, name)
        left = [n for n in os.listdir(folder) if ".commit" in n]
        if left:
            return f"left beside the set: {left}"
        if seen == self.old[scenario]:
            return "old"
        if seen == self.new[scenario]:
            return "new"
        sides = ["old" if s == o else "new" if s == n else "neither"
                 for s, o, n in zip(seen, self.old[scenario], self.new[scenario])]
        return "mix: " + ", ".join(f"{e} {side}" for e, side in zip(EXTENSIONS, sides))


def empty(folder):
    for entry in os.listdir(folder):
        path = os.path.join(folder, entry)
        shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)


def probe(args, hooks, **kwargs):
    return subprocess.Popen([cvconv_support.PROBE] + args, env=probe_environment(hooks), stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, **kwargs)


def traced_steps(sets, folder, scenario, fail_at=None):
    """The steps of a commit of `scenario` (with step `fail_at` failing), as "CALL STEP FILE"."""
    empty(folder)
    args = sets.prepare(folder, scenario)
    r, w = os.pipe()
    hooks = f"commit-trace-fd={w}" + ("" if fail_at is None else f",commit-fail-at={fail_at}")
    p = probe(args, hooks, pass_fds=[w])
    os.close(w)
    with os.fdopen(r, "rb") as trace:
        lines = trace.read().decode().splitlines()
    p.stderr.close()
    assert p.wait() == (0 if fail_at is None else 1), f"{args}: {p.returncode}"
    return [" ".join(line.split()[1:]) for line in lines]


class KillLoop:
    """The random-kill loop of one scenario, and its figures."""

    def __init__(self, sets, folder, scenario, seed):
        self.sets, self.folder, self.scenario = sets, folder, scenario
        self.random = random.Random(seed)
        self.runs = 0
        self.mixes = []
        self.by_point = collections.Counter()
        self.mix_by_point = collections.Counter()
        self.seen = collections.Counter()
        # How long a whole run and its commit take here (the medians of a few), to spread the
        # kills over them.
        times = sorted(self.measure() for _ in range(5))
        self.run_time = sorted(t[0] for t in times)[2]
        self.commit_time = sorted(t[1] for t in times)[2]

    def measure(self):
        empty(self.folder)
        args = self.sets.prepare(self.folder, self.scenario)
        r, w = os.pipe()
        start = time.perf_counter()
        p = probe(args, f"commit-trace-fd={w}", pass_fds=[w])
        os.close(w)
        os.read(r, 1)
        commit = time.perf_counter()
        p.stderr.read()
        p.stderr.close()
        assert p.wait() == 0
        end = time.perf_counter()
        os.close(r)
        return end - start, end - commit

    def once(self):
        empty(self.folder)
        args = self.sets.prepare(self.folder, self.scenario)
        r, w = os.pipe()
        in_commit = self.random.random() < 0.5
        spin = self.random.uniform(0, self.commit_time if in_commit else self.run_time)
        p = probe(args, f"commit-trace-fd={w}", pass_fds=[w])
        os.close(w)
        if in_commit:
            select.select([r], [], [])  # the commit's first step begins
        until = time.perf_counter() + spin
        while time.perf_counter() < until:
            pass
        p.kill()
        p.stderr.close()
        status = p.wait()
        trace = b""
        while chunk := os.read(r, 65536):
            trace += chunk
        os.close(r)
        steps = trace.decode().splitlines()
        if status != -signal.SIGKILL:
            point = "not killed: it ended first"
        elif not steps:
            point = "killed before the commit"
        else:
            point = "killed in " + " ".join(steps[-1].split()[1:])
        verdict = self.sets.judge(self.folder, self.scenario)
        self.runs += 1
        self.by_point[point] += 1
        if verdict in ("old", "new"):
            self.seen[verdict] += 1
        else:
            self.mix_by_point[point] += 1
            self.mixes.append(f"{point}: {verdict}")

    def figures(self):
        lines = [f"{self.scenario}: {self.runs} runs, {len(self.mixes)} mixes; the reader found the old set "
                 f"{self.seen['old']} times, the new one {self.seen['new']} times (a run takes "
                 f"{self.run_time * 1000:.0f} ms, its commit {self.commit_time * 1000:.0f} ms)"]
        for point, n in sorted(self.by_point.items()):
            mixed = self.mix_by_point.get(point)
            lines.append(f"    {point:<30} {n:6}" + (f"  mixes {mixed}" if mixed else ""))
        lines += [f"    mix: {m}" for m in self.mixes[:10]]
        return "\n".join(lines)


class CommitKills(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        scratch = os.path.join(cls.tmp.name, "scratch")
        os.mkdir(scratch)
        cls.sets = Sets(scratch)
        cls.folder = os.path.join(cls.tmp.name, "set")
        os.mkdir(cls.folder)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def kill_at(self, scenario, call, fail_at=None):
        """Runs `scenario` killed before commit step `call` (with step `fail_at` failing):
        what the reader found."""
        empty(self.folder)
        args = self.sets.prepare(self.folder, scenario)
        hooks = f"commit-kill-at={call}" + ("" if fail_at is None else f",commit-fail-at={fail_at}")
        p = probe(args, hooks)
        p.stderr.close()
        self.assertEqual(p.wait(), -signal.SIGKILL, (scenario, call))
        return self.sets.judge(self.folder, scenario)

    def test_a_kill_before_any_step_of_the_commit_leaves_one_whole_set(self):
        for scenario in SCENARIOS:
            steps = traced_steps(self.sets, self.folder, scenario)
            self.assertEqual(len(steps), 17, steps)  # three files: memo file, .cpg, table
            placed = steps.index("PlaceRecord 0")
            for call, step in enumerate(steps):
                with self.subTest((scenario, step)):
                    # Once the commit record is in place, the commit is decided: the reader
                    # finishes it, and says so; before, the old set stands.
                    self.assertEqual(self.kill_at(scenario, call), "new" if call > placed else "old")
                    self.assertEqual("an interrupted commit of the table's files was finished: " in self.sets.told,
                                     call > placed, self.sets.told)
            # What the killed runs left (their temporaries) goes with the next run, which says so.
            empty(self.folder)
            args = self.sets.prepare(self.folder, scenario)
            p = probe(args, "commit-kill-at=0")
            p.stderr.close()
            self.assertEqual(p.wait(), -signal.SIGKILL)
            r = cvconv_support.run(args)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stderr.count(b", left by an interrupted run, was removed\n"), 3, r.stderr)
            set_name = "out" if scenario == SCENARIOS[0] else "paper"
            self.assertEqual(sorted(os.listdir(self.folder)), sorted(n + e for n in ("in", set_name) for e in EXTENSIONS))

    def test_a_refused_rename_rolls_back_and_a_kill_in_the_rollback_leaves_the_old_set(self):
        for scenario in SCENARIOS:
            steps = traced_steps(self.sets, self.folder, scenario)
            for renamed in range(3):
                fail_at = steps.index(f"Rename {renamed}")
                with self.subTest((scenario, f"Rename {renamed} refused")):
                    empty(self.folder)
                    args = self.sets.prepare(self.folder, scenario)
                    r = subprocess.run([cvconv_support.PROBE] + args, capture_output=True,
                                       env=probe_environment(f"commit-fail-at={fail_at}"))
                    self.assertEqual(r.returncode, 1)
                    self.assertRegex(r.stderr.decode(), r"^cvconv: .*: cannot put the new file in place: Operation "
                                                        r"not permitted; the table's files are as they were\n$")
                    self.assertEqual([n for n in os.listdir(self.folder) if n.startswith(".")], [])
                    self.assertEqual(self.sets.judge(self.folder, scenario), "old")
                rollback = traced_steps(self.sets, self.folder, scenario, fail_at)
                for call in range(fail_at + 1, len(rollback)):
                    with self.subTest((scenario, f"Rename {renamed} refused", rollback[call])):
                        # Killed before the record is marked as rolling back, the commit is
                        # still going forward: the reader finishes it (its new files are all
                        # there); once marked, the reader rolls it back too.
                        want = "new" if rollback[call] == "MarkRollback 0" else "old"
                        self.assertEqual(self.kill_at(scenario, call, fail_at), want)
                        told = "finished" if want == "new" else "rolled back"
                        self.assertRegex(self.sets.told, r"^cvconv: .*: an interrupted commit of the table's files "
                                                         f"was {told}: ")

    def test_a_random_kill_leaves_one_whole_set(self):
        # Bounded here; bench/cvconv_commit_kill_loop.sh runs the loop for as long as asked.
        for scenario in SCENARIOS:
            loop = KillLoop(self.sets, self.folder, scenario, seed=1)
            for _ in range(250):
                loop.once()
            print("\n" + loop.figures(), file=sys.stderr)
            self.assertEqual(loop.mixes, [])


def main_loop(runs, seed):
    with tempfile.TemporaryDirectory() as tmp:
        scratch, folder = os.path.join(tmp, "scratch"), os.path.join(tmp, "set")
        os.mkdir(scratch)
        os.mkdir(folder)
        sets = Sets(scratch)
        mixes = 0
        print(f"table_commit_test.py --loop: {runs} runs a scenario, seed {seed}, {os.cpu_count()} processors, "
              f"in {tmp}")
        for i, scenario in enumerate(SCENARIOS):
            loop = KillLoop(sets, folder, scenario, seed + i)
            for _ in range(runs):
                loop.once()
            print(loop.figures(), flush=True)
            mixes += len(loop.mixes)
        return 1 if mixes else 0


if __name__ == "__main__":
    cvconv_support.take_binary_argument()
    cvconv_support.take_probe_argument()
    if len(sys.argv) > 1 and sys.argv[1] == "--loop":
        sys.exit(main_loop(int(sys.argv[2]), int(sys.argv[3]) if len(sys.argv) > 3 else 1))
    unittest.main()
