# SPDX-License-Identifier: MIT
"""The vim and nano files of packaging/, run in the real editors: vim in Ex
mode finds the filetype, colours the words and fills the quickfix list
with :make; nano loads its syntax file without a complaint.

Usage: editors_test.py SOURCE-FOLDER BUILD-FOLDER"""

import os
import pty
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

SOURCE, BUILD = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
DEADLINE = 20  # seconds for each run of an editor
NIGHT = b"; tarquel events of the night\n7:30 3 backup run\n23:59 $FF\n# not a comment\n25:00 1\n"


class Folder(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.dir = self.folder.name

    def tearDown(self):
        self.folder.cleanup()

    def write(self, name, data):
        with open(os.path.join(self.dir, name), "wb") as out:
            out.write(data)


@unittest.skipUnless(shutil.which("vim"), "no vim")
class VimTest(Folder):
    def vim(self, name, *commands):
        """Edits NAME in vim's Ex mode with packaging/vim first in the
        runtime path, runs COMMANDS and returns the lines they wrote to
        the file out."""
        out = os.path.join(self.dir, "out")
        args = ["vim", "-Nu", "NONE", "-i", "NONE", "-es", "-c", "set rtp^=" + os.path.join(SOURCE, "packaging/vim"),
                "-c", "filetype plugin on", "-c", "syntax on", "-c", "edit " + name]
        for command in commands + ("call writefile(g:out, '%s')" % out, "qa!"):
            args += ["-c", command]
        env = dict(os.environ, PATH=BUILD + os.pathsep + os.environ["PATH"])
        subprocess.run(args, cwd=self.dir, stdin=subprocess.DEVNULL, capture_output=True, env=env, timeout=DEADLINE)
        with open(out, encoding="utf-8") as held:
            return held.read().splitlines()

    def test_the_filetype_is_found_by_name_and_by_first_line(self):
        cases = [("qarl.cfg", b"7:30 3\n", "tarquel"), ("night.cfg", b";Tarquel\n7:30 3\n", "tarquel"),
                 ("night.cfg", b"; tarquel, the night\n", "tarquel"), ("other.cfg", b"7:30 3\n", "cfg"),
                 ("other.cfg", b"; tarquelx\n", "cfg"), ("other.cfg", b"7:30 3\n; tarquel\n", "cfg")]
        for name, data, filetype in cases:
            with self.subTest(name=name, data=data):
                self.write(name, data)
                self.assertEqual(self.vim(name, "let g:out = [&filetype]"), [filetype])

    def test_make_fills_the_quickfix_list(self):
        self.write("night.cfg", NIGHT)
        said = subprocess.run([os.path.join(BUILD, "tarquel-check"), "night.cfg"], cwd=self.dir,
                              capture_output=True, timeout=DEADLINE).stdout.decode().splitlines()
        findings = [line.split(":")[1:4] for line in said if line.startswith("night.cfg:") and ": " in line and
                    line.split(":")[1].isdigit()]
        entries = self.vim("night.cfg", "silent make",
                           "let g:out = map(getqflist(), 'printf(\"%d %d %s %d\", v:val.lnum, v:val.col, v:val.type, "
                           "v:val.valid)')")
        self.assertEqual(len(entries), len(findings))
        self.assertEqual(len(entries), 5)
        expected = ["%s %s %s 1" % (line, column, kind.strip()[0]) for line, column, kind in findings]
        self.assertEqual(entries, expected)
        self.assertEqual(entries[0], "4 3 e 1")

    def test_the_syntax_names_each_part(self):
        self.write("night.cfg", NIGHT)
        places = [(1, 1, "tarquelComment"), (1, 3, "tarquelTag"), (2, 1, "tarquelTime"), (2, 6, "tarquelLevel"),
                  (2, 8, "tarquelWords"), (3, 7, "tarquelLevel"), (4, 1, "tarquelFaulty"), (5, 1, "tarquelTime")]
        names = self.vim("night.cfg", "let g:out = map(%s, 'synIDattr(synID(v:val[0], v:val[1], 1), \"name\")')" %
                         [[line, column] for line, column, _ in places])
        self.assertEqual(names, [name for _, _, name in places])


@unittest.skipUnless(shutil.which("nano"), "no nano")
class NanoTest(Folder):
    def nano(self, rcfile):
        """Runs nano on a pseudo-terminal with RCFILE alone, showing qarl.cfg
        with the syntax tarquel, and leaves it with Ctrl-X; returns what it
        wrote to the terminal."""
        self.write("qarl.cfg", NIGHT)
        main, side = pty.openpty()
        env = dict(os.environ, TERM="xterm", HOME=self.dir)
        child = subprocess.Popen(["nano", "--rcfile=" + rcfile, "--syntax=tarquel", "qarl.cfg"], cwd=self.dir,
                                 stdin=side, stdout=side, stderr=side, env=env)
        os.close(side)
        shown = b""
        end = time.monotonic() + DEADLINE
        # Ctrl-X once the screen is drawn, then "n" should nano ask to save.
        keys = [(time.monotonic() + 1.5, b"\x18"), (time.monotonic() + 3, b"n")]
        try:
            shown = self.read_until_gone(child, main, keys, end)
        finally:
            if child.poll() is None:
                child.kill()
            os.close(main)
            child.wait(timeout=DEADLINE)
        return shown

    @staticmethod
    def read_until_gone(child, main, keys, end):
        shown = b""
        while time.monotonic() < end and child.poll() is None:
            ready, _, _ = select.select([main], [], [], 0.1)
            if ready:
                try:
                    got = os.read(main, 65536)
                except OSError:
                    break
                if not got:
                    break
                shown += got
            if keys and time.monotonic() >= keys[0][0]:
                os.write(main, keys.pop(0)[1])
        return shown

    def test_the_syntax_file_loads_without_a_complaint(self):
        shown = self.nano(os.path.join(SOURCE, "packaging/nano/tarquel.nanorc"))
        self.assertIn(b"qarl.cfg", shown)
        for complaint in (b"Error in", b"Bad regex", b"Unknown syntax", b"No key is bound"):
            self.assertNotIn(complaint, shown)
        # The test sees a broken file's complaint.
        broken = os.path.join(self.dir, "broken.nanorc")
        with open(os.path.join(SOURCE, "packaging/nano/tarquel.nanorc"), "rb") as held:
            data = held.read()
        with open(broken, "wb") as out:
            out.write(data + b'color green "([0-9]"\n')
        self.assertIn(b"Bad regex", self.nano(broken))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
