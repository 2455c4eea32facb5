"""The Debian package and the install rules, as a user receives them: the package built with
cpack from the build folder, unpacked with dpkg-deb into a temporary root, its cvconv run on
a file, its gbbig5 run under Xvfb until its window is painted and then closed as a window
manager closes it, and lintian run on it. Also `cmake --install` to a prefix, which must put
the same files there. Nothing of the source or build tree may be named in what is installed.
  package_test.py BUILD_DIR SOURCE_DIR
Run with Debian's /usr/bin/python3 (python3-xlib)."""

import gzip
import os
import subprocess
import sys
import tempfile
import unittest

from Xlib import display

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testsupport", "python"))
from xdrive import close, is_painted, window_titled  # noqa: E402
from testsupport import PATIENCE, wait_until  # noqa: E402

BUILD = None
SOURCE = None

# Every file the package installs, below /usr (the prefix of `cmake --install`).
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
FILES = sorted(
    [
        "bin/cvconv",
        "bin/gbbig5",
        "share/applications/gbbig5.desktop",
        "share/bash-completion/completions/cvconv",
        "share/doc/gbbig5/changelog.gz",
        "share/doc/gbbig5/copyright",
        "share/man/man1/cvconv.1.gz",
        "share/man/man1/gbbig5.1.gz",
    ]
    + ["share/icons/hicolor/%dx%d/apps/gbbig5.png" % (n, n) for n in ICON_SIZES]
)


def files_below(root):
    found = []
    for folder, _, names in os.walk(root):
        for name in names:
            found.append(os.path.relpath(os.path.join(folder, name), root))
    return sorted(found)


def contents(path):
    with open(path, "rb") as f:
        data = f.read()
    return gzip.decompress(data) if path.endswith(".gz") else data


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


class Package(unittest.TestCase):
    """Builds the package once; each test looks at one side of it."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.dir = cls.tmp.name
        out = os.path.join(cls.dir, "out")
        made = subprocess.run(
            ["cpack", "-G", "DEB", "-B", out, "--config", os.path.join(BUILD, "CPackConfig.cmake")],
            cwd=BUILD,
            capture_output=True,
            text=True,
        )
        if made.returncode != 0:
            raise AssertionError("cpack failed:\n" + made.stdout + made.stderr)
        debs = [n for n in os.listdir(out) if n.endswith(".deb")]
        assert len(debs) == 1, debs
        cls.deb = os.path.join(out, debs[0])
        cls.root = os.path.join(cls.dir, "root")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)
        cls.usr = os.path.join(cls.root, "usr")

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def field(self, name):
        return subprocess.run(
            ["dpkg-deb", "-f", self.deb, name], capture_output=True, text=True, check=True
        ).stdout.strip()

    def test_holds_the_programs_and_their_desktop_files_and_nothing_else(self):
        self.assertEqual(files_below(self.root), ["usr/" + f for f in FILES])
        for size in ICON_SIZES:
            self.assertEqual(png_size(os.path.join(self.usr, "share/icons/hicolor/%dx%d/apps/gbbig5.png" % (size, size))), (size, size))
        for program in ("cvconv", "gbbig5"):
            self.assertTrue(os.access(os.path.join(self.usr, "bin", program), os.X_OK), program)
        checked = subprocess.run(
            ["desktop-file-validate", os.path.join(self.usr, "share/applications/gbbig5.desktop")],
            capture_output=True,
            text=True,
        )
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)

    def test_depends_on_the_libraries_found_by_dpkg_shlibdeps(self):
        self.assertEqual(self.field("Package"), "gbbig5")
        depends = [d.split()[0] for d in self.field("Depends").split(", ")]
        for library in ("libc6", "libstdc++6", "libqt6widgets6", "libqt6gui6", "libqt6core6"):
            self.assertIn(library, depends)
        self.assertTrue(any(d.startswith("libicu") for d in depends), depends)

    def test_names_no_path_of_the_source_or_build_tree(self):
        trees = [os.path.realpath(SOURCE).encode(), os.path.realpath(BUILD).encode()]
        for name in files_below(self.root):
            data = contents(os.path.join(self.root, name))
            for tree in trees:
                self.assertNotIn(tree, data, "%s names %s" % (name, tree.decode()))
        for program in ("cvconv", "gbbig5"):
            dynamic = subprocess.run(
                ["readelf", "-d", os.path.join(self.usr, "bin", program)], capture_output=True, text=True, check=True
            ).stdout
            self.assertNotIn("RPATH", dynamic, program)
            self.assertNotIn("RUNPATH", dynamic, program)

    def test_unpacked_cvconv_converts_a_file(self):
        text = os.path.join(self.dir, "簡體.txt")
        with open(text, "wb") as f:
            f.write("简转繁 cvconv\n".encode("gb2312"))
        done = subprocess.run([os.path.join(self.usr, "bin/cvconv"), "gb2big5", text], capture_output=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, "簡轉繁 cvconv\n".encode("big5"))
        self.assertEqual(done.stderr, b"")

    def test_unpacked_gbbig5_paints_its_window_and_closes_with_zero(self):
        painted, status, log = run_to_first_paint(os.path.join(self.usr, "bin/gbbig5"), self.dir)
        self.assertTrue(painted, "the window Form1 was never painted\n" + log)
        self.assertEqual(status, 0, log)

    def test_lintian_finds_no_error(self):
        checked = subprocess.run(["lintian", "--fail-on", "error", self.deb], capture_output=True, text=True)
        report = checked.stdout + checked.stderr
        print("lintian:\n" + report, file=sys.stderr)
        self.assertEqual(checked.returncode, 0, report)
        self.assertNotIn("\nE: ", "\n" + checked.stdout)

    def test_cmake_install_puts_the_same_files_under_a_prefix(self):
        prefix = os.path.join(self.dir, "prefix 前綴")
        done = subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(files_below(prefix), FILES)
        for name in FILES:
            if not name.startswith("bin/"):  # the package's programs are stripped
                self.assertEqual(contents(os.path.join(prefix, name)), contents(os.path.join(self.usr, name)), name)
        version = subprocess.run([os.path.join(prefix, "bin/cvconv"), "--version"], capture_output=True, text=True)
        self.assertEqual(version.returncode, 0)
        self.assertRegex(version.stdout, r"^cvconv \d+\.\d+")


def start_xvfb():
    """A fresh Xvfb on a free display, with a black root: (process, display number, our
    connection). The server writes its number and then a line feed, and dies when it cannot
    write the second: the pipe is read to its end."""
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1024x768x24", "-br", "-noreset", "-nolisten", "tcp"],
        pass_fds=[write_fd],
        stderr=subprocess.DEVNULL,
    )
    os.close(write_fd)
    with os.fdopen(read_fd, "rb") as numbers:
        number = numbers.read().decode().strip()
    if not number:
        xvfb.wait()
        raise AssertionError("Xvfb did not start")
    return xvfb, number, display.Display(":" + number)


def run_to_first_paint(program, workdir):
    """Runs `program` on a fresh Xvfb until its window "Form1" is painted, then closes it.
    Returns (painted, exit status, what it printed)."""
    home = os.path.join(workdir, "home")
    runtime = os.path.join(workdir, "runtime")
    os.makedirs(home, exist_ok=True)
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    config = os.path.join(home, "aliases.ini")
    with open(config, "w") as f:
        f.write("[dBASE Files]\nPATH=%s\n" % home)
    xvfb, number, d = start_xvfb()
    log_path = os.path.join(workdir, "gbbig5.log")
    try:
        env = {
            "PATH": "/usr/bin:/bin",
            "HOME": home,
            "XDG_RUNTIME_DIR": runtime,
            "DISPLAY": ":" + number,
            "QT_QPA_PLATFORM": "xcb",
            "LC_ALL": "zh_TW.Big5",
            "DBENGINE_CONFIG": config,
        }
        with open(log_path, "wb") as log:
            program_process = subprocess.Popen([program], env=env, stdout=log, stderr=log, cwd=home)
        def painted_window():
            window = window_titled(d, "Form1")
            return window if window is not None and is_painted(window) else None

        painted = False
        try:
            try:
                wait_until(lambda: painted_window() or program_process.poll() is not None,
                           "the window Form1 painted, or gbbig5 to end")
            except AssertionError:
                pass  # reported below, with what the program printed
            window = painted_window()
            if window is not None:
                painted = True
                close(d, window)
            status = program_process.wait(timeout=PATIENCE)
        finally:
            if program_process.poll() is None:
                program_process.kill()
                program_process.wait()
        d.close()
    finally:
        xvfb.terminate()
        xvfb.wait()
    with open(log_path, errors="replace") as f:
        return painted, status, f.read()


if __name__ == "__main__":
    BUILD, SOURCE = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
