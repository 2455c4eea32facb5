"""cvconv's bash completion, run in a real bash the way bash calls it: COMP_WORDS and
COMP_CWORD set for a command line, the completion function called, COMPREPLY read back.
  completion_test.py COMPLETION_FILE"""

import os
import subprocess
import sys
import tempfile
import unittest

COMPLETION = None


def complete(line, cwd):
    """The candidates bash completion offers at the end of `line` (words split on spaces; a
    line ending in a space completes a new, empty word)."""
    words = line.split(" ")
    script = (
        'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); '
        '_cvconv; printf "%s\\n" "${COMPREPLY[@]}"'
    )
    done = subprocess.run(
        ["bash", "--norc", "--noprofile", "-c", script, "bash", COMPLETION] + words,
        cwd=cwd,
        capture_output=True,
        text=True,
    )
    assert done.returncode == 0 and done.stderr == "", done.stderr
    return sorted(c for c in done.stdout.split("\n") if c)


class Completion(unittest.TestCase):
    def test_table_of_command_lines(self):
        with tempfile.TemporaryDirectory() as top:
            for name in ("paper.dbf", "PAPER2.DBF", "notes.txt", "two words.txt"):
                open(os.path.join(top, name), "w").close()
            os.mkdir(os.path.join(top, "中文表格"))
            cases = [
                ("cvconv ", ["big52gb", "gb2big5"]),
                ("cvconv g", ["gb2big5"]),
                ("cvconv --h", ["--help"]),
                ("cvconv gb2big5 --st", ["--strict"]),
                ("cvconv gb2big5 --ph", ["--phrases"]),
                ("cvconv big52gb --table --in", ["--in-place"]),
                ("cvconv gb2big5 --re", ["--report"]),
                ("cvconv gb2big5 -", None),  # every option of text mode: checked below
                ("cvconv gb2big5 --table -", None),  # ... and of table mode
                ("cvconv gb2big5 --in", []),  # --in-place goes with --table
                ("cvconv gb2big5 no", ["notes.txt"]),
                ("cvconv gb2big5 tw", ["two words.txt"]),
                ("cvconv gb2big5 -o p", ["paper.dbf"]),
                ("cvconv gb2big5 --table ", ["PAPER2.DBF", "paper.dbf", "中文表格"]),
                ("cvconv gb2big5 --table -o out.dbf P", ["PAPER2.DBF"]),
                ("cvconv gb2big5 -- --", []),
                ("cvconv gb2big5 --fields ", []),
                ("cvconv gb2big5 -j 1", ["1"] + [str(n) for n in range(10, os.sysconf("SC_NPROCESSORS_ONLN") + 1)]),
                ("cvconv gb2big5 --jobs ", [str(n) for n in range(1, os.sysconf("SC_NPROCESSORS_ONLN") + 1)]),
            ]
            for line, expected in cases:
                got = complete(line, top)
                if expected is None:
                    table_only = ("--in-place", "--fields", "--quiet")
                    for option in ("-o", "--table", "--phrases", "--report", "--strict", "--force", "-j", "--jobs",
                                   "--help", "--version") + table_only:
                        self.assertEqual(option in got, "--table" in line or option not in table_only, (line, option))
                else:
                    self.assertEqual(got, sorted(expected), line)


if __name__ == "__main__":
    COMPLETION = os.path.abspath(sys.argv[1])
    unittest.main(argv=sys.argv[:1], verbosity=2)
