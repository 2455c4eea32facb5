#!/usr/bin/env python3
"""Times gbbig5 from process start to its main window shown.

Runs build/bin/gbbig5_probe (the program with its screenshot hook, GBBIG5_SCREENSHOT) RUNS
times (default 10); the hook prints the CLOCK_MONOTONIC time at which the window was first painted and then closes
it. The time from just before the process is spawned to that moment is reported as min,
median and max, headless (QT_QPA_PLATFORM=offscreen) and on an X server (one Xvfb started
beforehand, so its own start-up is not counted). The first run of each kind is a warm-up
and is not counted. Needs a Release build in build/ (tools/test makes one).

    bench/gbbig5_startup_time.py [RUNS]
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROGRAM = os.path.join(TOP, "build", "bin", "gbbig5_probe")
SHOWN = re.compile(rb"window shown (\d+) ms after the process started \(monotonic (\d+)\.(\d+)\)")


def one_run(env):
    """Milliseconds from spawn to the window shown, and the program's exit code."""
    start = time.monotonic_ns()
    proc = subprocess.run([PROGRAM], env=env, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL,
                          timeout=60)
    found = SHOWN.search(proc.stderr)
    if not found:
        sys.exit(f"gbbig5 never showed its window:\n{proc.stderr.decode(errors='replace')}")
    shown = int(found.group(2)) * 1_000_000_000 + int(found.group(3))
    return (shown - start) / 1e6, proc.returncode


def series(name, env, runs, work):
    env = dict(env, GBBIG5_SCREENSHOT=os.path.join(work, f"{name}.png"))
    one_run(env)  # warm-up: file cache, font cache
    times, codes = [], set()
    for _ in range(runs):
        ms, code = one_run(env)
        times.append(ms)
        codes.add(code)
    print(f"{name:10} runs {runs:3}  min {min(times):6.1f} ms  "
          f"median {statistics.median(times):6.1f} ms  max {max(times):6.1f} ms  "
          f"exit codes {sorted(codes)}")


def start_xvfb():
    """An Xvfb server on a free display; returns (process, display)."""
    if shutil.which("Xvfb") is None:
        return None, None
    read_fd, write_fd = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp"], pass_fds=(write_fd,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        display = f.readline().strip()
    return proc, f":{display}"


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 10
    if not os.access(PROGRAM, os.X_OK):
        sys.exit(f"{PROGRAM} is missing: build first (tools/test)")
    print(f"gbbig5 start-up: process spawned to main window painted, {os.cpu_count()} cores")
    base = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    with tempfile.TemporaryDirectory() as work:
        series("offscreen", dict(base, QT_QPA_PLATFORM="offscreen"), runs, work)
        xvfb, display = start_xvfb()
        if xvfb is None:
            print("xvfb      skipped: Xvfb is not installed")
            return
        try:
            series("xvfb", dict(base, QT_QPA_PLATFORM="xcb", DISPLAY=display), runs, work)
        finally:
            xvfb.terminate()
            xvfb.wait()


if __name__ == "__main__":
    main()
