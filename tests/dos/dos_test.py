#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The DOS tests, each group in one DOSBox start:

  dos_test.py units BUILD RUNNER
      DOS_UNIT.COM, the unit tests of the text routines and the DOS side of
      the system layer, on real DOS files.
  dos_test.py end-to-end BUILD RUNNER HOST
      TARQUEL.COM, TQSHOW.COM and TQCHECK.COM on a table of cases, each
      compared with the Linux build
      in HOST run on the same files: the console bytes after LF -> CR LF,
      the errorlevel, standard error (through LAUNCH.COM) and the folder
      afterwards; the rows where DOS differs say how. Each run's stack is
      measured too (LAUNCH.COM M) and must stay in the room com.ld keeps,
      and each program must leave at least 8 KiB of its segment free.
  dos_test.py faults BUILD RUNNER
      TARQUEL.COM with one int 21h call failed, or a Ctrl-C raised, by
      LAUNCH.COM: the report, the errorlevel, the schedule's bytes (old or
      new, or none where there was none) and no temporary file left; and
      TQCHECK.COM --fix likewise, the event file old or new.
  dos_test.py pager BUILD RUNNER HOST
      TQCHECK.COM's report a screen at a time, with the keys from standard
      input, against the Linux build's report with the prompts added.
  dos_test.py texts BUILD RUNNER
      Builds the FreeDOS package and checks its DOC texts as DOS texts: at
      most 79 columns, ASCII, CR LF, no Unix prompt or Linux path, no
      hyphenation.
  dos_test.py full-disk BUILD RUNNER
      TARQUEL.COM with its schedule on D:, a full 128 KiB tmpfs mounted in
      a mount namespace of the test's own (skipped where none can be made):
      the write DOSBox reports as done is found short by the file's size.

BUILD holds the .COM programs, RUNNER is dosbox-run."""

import errno
import os
import re
import shutil
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXAMPLES = os.path.join(SOURCE, "examples")

with open(os.path.join(EXAMPLES, "qarl.cfg"), "rb") as example:
    QARL = example.read()
# The texts tarquel keeps byte for byte (tests/kept_texts.txt).
with open(os.path.join(SOURCE, "tests", "kept_texts.txt"), "rb") as table:
    KEPT = dict(re.fullmatch(rb'(\w+) "(.*)"', line).groups()
                for line in table.read().splitlines() if line and not line.startswith(b"#"))
# The console of a complete run on DOS, with its CR LF.
COMPLETE = b"\r\n".join([b"", KEPT[b"Banner"], b"", KEPT[b"Reading"], KEPT[b"Converting"], KEPT[b"Done"], b"", b""])
# The schedule the README shows for examples/qarl.cfg.
QARL_SCD = bytes.fromhex("c2010c00d50203003804ff009f05ff00" + "ffff00ff" * 6)
OLD_SCD = bytes(range(100, 140))
with open(os.path.join(EXAMPLES, "habits.cfg"), "rb") as example:
    HABITS = example.read()
# A file whose fixes keep its size: '.' for ':', '#' for ';', a tab for a
# space.
SAME_SIZE_FIX = b"5.45 12\r\n# note\r\n7:30\t3\r\n"
# TQCHECK's help: DOS's program name and switches.
TQCHECK_HELP = (b"Usage: TQCHECK [/FIX|/DIFF] [/P] [-ePREFIX]... [FILE]...\r\n"
                b"Reads each Tarquel event file FILE (such as QARL.CFG) as TARQUEL does and\r\n"
                b"reports every fault and trap in it at once, one per line, as\r\n"
                b"FILE:LINE:COLUMN: error|warning|note: TEXT, then a count for each file.\r\n"
                b"-ePREFIX checks the file that TARQUEL -ePREFIX compiles (PREFIX.CFG); with\r\n"
                b"no FILE and no -e, QARL.CFG, as TARQUEL with no argument.\r\n"
                b"The errorlevel is 0 when TARQUEL would compile every FILE, 1 when it would\r\n"
                b"reject one, and 2 when a FILE cannot be read. Without /FIX the files are\r\n"
                b"only read. The switches may be typed in either case.\r\n"
                b"\r\n"
                b"  /FIX   rewrite each FILE with every fix that has one meaning, tell each,\r\n"
                b"         then check the fixed file\r\n"
                b"  /DIFF  print those fixes as a unified diff, and write nothing\r\n"
                b"  /P     pause after each screen; this is the default where the report\r\n"
                b"         goes to the screen, and it never pauses where it is redirected\r\n"
                b"         (TQCHECK QARL.CFG > REPORT.TXT, or | MORE)\r\n"
                b"  /?     show this help\r\n"
                b"  --     take every later argument as a FILE\r\n"
                b"/FIX and /DIFF take files of up to 8,191 bytes, fixed or not. A fix that\r\n"
                b"keeps the file's size is written over it; any other goes to a new file\r\n"
                b"TQxxxxxx.TMP beside it, and the old file is deleted just before the new one\r\n"
                b"takes its name.\r\n")
# TQSHOW's help.
TQSHOW_HELP = (b"Usage: TQSHOW [/EVENTS | /SORTED] FILE\r\n"
               b"Prints the ten slots of the Tarquel schedule file FILE (such as QARL.SCD):\r\n"
               b"each slot's number, time, errorlevel and whether it is empty, then the\r\n"
               b"number of events. The file is only read. The switches may be typed in\r\n"
               b"either case.\r\n"
               b"\r\n"
               b"  /EVENTS  print FILE as an event file that TARQUEL compiles back into the\r\n"
               b"           same 40 bytes\r\n"
               b"  /SORTED  list the events in time order, with the slot of each\r\n"
               b"  /?       show this help\r\n"
               b"  --       take the next argument as FILE\r\n")
# An event file whose report is three screens long, most of its lines
# wrapping on an 80-column screen.
LONG = b"".join([b"7:%02d %d\r\n" % (minute, minute) for minute in range(6)] +
                [b"25:00 1\r\n" if line % 2 else b"8:%02d 256\r\n" % line for line in range(30)])


def run_dosbox(runner, folder, lines):
    """Writes RUN.BAT of Lines (and EXIT) in Folder and runs it in DOSBox."""
    with open(os.path.join(folder, "RUN.BAT"), "wb") as batch:
        batch.write(("\r\n".join(lines + ["EXIT"]) + "\r\n").encode("ascii"))
    status = subprocess.run([runner, folder, "RUN.BAT", "600"], check=False).returncode
    if status != 0:
        raise SystemExit(f"DOSBox ended with status {status}")


def errorlevel_lines(level, target):
    """Batch lines that write Level to Target when the errorlevel is Level."""
    if level == 0:
        return [f"IF NOT ERRORLEVEL 1 ECHO 0>{target}"]
    if level == 255:
        return [f"IF ERRORLEVEL 255 ECHO 255>{target}"]
    return [f"IF ERRORLEVEL {level} IF NOT ERRORLEVEL {level + 1} ECHO {level}>{target}"]


def read(path):
    try:
        with open(path, "rb") as data:
            return data.read()
    except FileNotFoundError:
        return None


def folder_state(folder):
    """Every file below Folder, by upper-case relative name, with its bytes;
    folders as None."""
    state = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs:
            state[os.path.relpath(os.path.join(root, name), folder).upper()] = None
        for name in files:
            state[os.path.relpath(os.path.join(root, name), folder).upper()] = read(os.path.join(root, name))
    return state


def stage(build, folder, programs):
    """Copies the .COM Programs from Build into Folder, beside a folder RES
    for the results."""
    for program in programs:
        shutil.copy(os.path.join(build, program + ".COM"), folder)
    os.makedirs(os.path.join(folder, "RES"))


def make_files(folder, files):
    for name, data in files.items():
        path = os.path.join(folder, name)
        if data is None:
            os.makedirs(path, exist_ok=True)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(data)


class Failures:
    def __init__(self):
        self.count = 0
        self.rows = 0

    def expect(self, row, what, got, expected):
        if got != expected:
            self.count += 1
            print(f"FAIL {row}: {what}\n  got      {got!r}\n  expected {expected!r}")

    def finish(self):
        print(f"{self.rows} rows, {self.count} failures")
        return 0 if self.count == 0 else 1


def read_only_floppy():
    """A FAT12 image of a 1.44 MB floppy disk holding one file, R.SCD
    ("read-only"), with the read-only attribute."""
    boot = bytearray(512)
    boot[0:3] = b"\xeb\x3c\x90"
    boot[3:11] = b"TARQUEL "
    boot[11:13] = (512).to_bytes(2, "little")  # bytes per sector
    boot[13] = 1  # sectors per cluster
    boot[14:16] = (1).to_bytes(2, "little")  # reserved sectors
    boot[16] = 2  # FATs
    boot[17:19] = (224).to_bytes(2, "little")  # root entries
    boot[19:21] = (2880).to_bytes(2, "little")  # sectors
    boot[21] = 0xF0  # media
    boot[22:24] = (9).to_bytes(2, "little")  # sectors per FAT
    boot[24:26] = (18).to_bytes(2, "little")  # sectors per track
    boot[26:28] = (2).to_bytes(2, "little")  # heads
    boot[38] = 0x29
    boot[39:43] = b"\x15\x00\x00\x00"
    boot[43:54] = b"NO NAME    "
    boot[54:62] = b"FAT12   "
    boot[510:512] = b"\x55\xaa"
    image = bytearray(2880 * 512)
    image[0:512] = boot
    # Cluster 2, the file's only one, ends its chain.
    for fat in (1, 10):
        image[fat * 512:fat * 512 + 5] = b"\xf0\xff\xff\xff\x0f"
    content = b"read-only"
    entry = bytearray(32)
    entry[0:11] = b"R       SCD"
    entry[11] = 0x01  # read-only
    entry[26:28] = (2).to_bytes(2, "little")
    entry[28:32] = len(content).to_bytes(4, "little")
    root, data = 19 * 512, 33 * 512
    image[root:root + 32] = entry
    image[data:data + len(content)] = content
    return bytes(image)


def units(build, runner):
    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(os.path.join(build, "DOS_UNIT.COM"), folder)
        # DOSBox writes a read-only file of a mounted host folder anyway
        # when it runs as root, and sets no attribute on a FAT image, so the
        # read-only file is made here, in a FAT image that is drive A:.
        make_files(folder, {"FIVE.TXT": b"12345", "SUB": None, "FAT.IMG": read_only_floppy()})
        run_dosbox(runner, folder, ["IMGMOUNT A FAT.IMG -t floppy > NUL", "DOS_UNIT.COM one  two -eX > UNIT.OUT"] +
                   errorlevel_lines(0, "UNIT.LVL"))
        output = (read(os.path.join(folder, "UNIT.OUT")) or b"").decode("ascii", "replace")
        print(output, end="")
        lines = output.strip().splitlines()
        passed = bool(lines) and lines[-1].endswith(" checks, 0 failed") and read(os.path.join(folder, "UNIT.LVL"))
        return 0 if passed else 1


# The DOS name of each program, by its Linux name.
DOS_NAMES = {"tarquel": "TARQUEL", "tarquel-show": "TQSHOW", "tarquel-check": "TQCHECK"}


@dataclass
class Case:
    name: str
    args: list
    files: dict = field(default_factory=dict)
    program: str = "tarquel"
    # Where DOS differs from Linux: its own files, and what it writes to
    # the console and standard error, its errorlevel and its folder
    # afterwards.
    dos_files: dict = None
    dos_stdout: bytes = None
    dos_stderr: bytes = None
    dos_status: int = None
    dos_folder: dict = None
    # The arguments of the Linux run, where DOS spells them its own way.
    linux_args: list = None
    # What DOS prints after the Linux console bytes.
    dos_stdout_after: bytes = b""


# The options of the Linux and Windows helpers' reports, which the DOS
# programs do not take: each with the lines that go on its text.
REPORT_OPTIONS = (b"      --format=", b"      --color", b"  -q, --quiet")


def without_report_options(text):
    """The help TEXT without the REPORT_OPTIONS lines; any other text as it is."""
    lines = text.split(b"\n")
    kept = []
    dropping = False
    for line in lines:
        dropping = line.startswith(REPORT_OPTIONS) or (dropping and line.startswith(b" " * 17))
        if not dropping:
            kept.append(line)
    return b"\n".join(kept)


def link_facts(build, name, trimmed=False):
    """Where the program NAME's image (its data image, for a program whose
    data has a segment of its own) and .bss end, from its link map, and the
    stack room the linker script keeps below the top of the segment; for
    such a program also where its code ends and the offset from the PSP at
    which the data segment starts (__data_load, the data image's place in
    the file)."""
    facts = {"__data_load": 0}
    with open(os.path.join(build, name + ".MAP"), encoding="ascii") as link_map:
        for line in link_map:
            words = line.split()
            if len(words) >= 5 and words[4] in ("__image_end", "__bss_end", "__code_end"):
                facts[words[4]] = int(words[0], 16)
    # The map shows the location counter at a symbol's line, not its value.
    if "__code_end" in facts:
        facts["__data_load"] = (facts["__code_end"] + 15) // 16 * 16
    script_name = "com_split.ld" if "__code_end" in facts else "com.ld"
    with open(os.path.join(SOURCE, "cmake", "dos", script_name), encoding="ascii") as script:
        facts["StackRoom"] = int(re.search(r"StackRoom = (0x[0-9A-Fa-f]+);", script.read()).group(1), 16)
    # The data segment of a program that runs others ends above its stack
    # room (TrimData in com_split.ld); the others' is the whole segment.
    data_top = (facts["__bss_end"] + facts["StackRoom"] + 2 + 15) // 16 * 16 if trimmed else 0x10000
    facts["__stack_top"] = data_top - 2
    facts["__kept_paragraphs"] = facts["__data_load"] // 16 + data_top // 16
    return facts


# The largest .COM file DOS loads: the segment less the PSP.
LARGEST_COM = 0xFF00


def free_room(fact):
    """What is left for the program's next code and data, by segment: in a
    program of one segment what the image, .bss and the stack room leave of
    it; in one whose data has a segment of its own, what the code and the
    data image leave of the file DOS loads (less than what the code leaves
    of its segment), and what the data image, .bss and the stack room leave
    of the data segment."""
    data = STACK_TOP - fact["__bss_end"] - fact["StackRoom"]
    if "__code_end" not in fact:
        return {"segment": data}
    file_size = fact["__data_load"] - 0x100 + fact["__image_end"] - 0x100
    return {"file": min(LARGEST_COM - file_size, 0x10000 - fact["__code_end"]), "data segment": data}


PAINT = 0xCC
STACK_TOP = 0xFFFE
# The room each program keeps free in its segment, for the code to come.
MIN_FREE_ROOM = 8 * 1024


def stack_reach(dump, bss_end, top=STACK_TOP):
    """The lowest offset the stack reached: the first byte above .bss that
    the program changed in the painted segment, below the stack's Top."""
    return next((at for at in range(bss_end, top) if dump[at] != PAINT), top)


def crlf(data):
    return data.replace(b"\n", b"\r\n")


CASES = [
    Case("default prefix", [], {"qarl.cfg": QARL}),
    Case("-e upper-cases the prefix", ["-enightly"], {"NIGHTLY.cfg": read(os.path.join(EXAMPLES, "NIGHTLY.cfg"))}),
    Case("the traps example", ["-eTRAPS"], {"TRAPS.cfg": read(os.path.join(EXAMPLES, "traps.cfg"))}),
    Case("no event file", [], {}),
    Case("an argument without a dash", ["qarl"], {"qarl.cfg": QARL}),
    Case("an unknown option", ["-x"], {"qarl.cfg": QARL}),
    Case("-e alone", ["-e"], {"qarl.cfg": QARL}),
    Case("the last -e counts", ["-eNONE", "-eqarl"], {"QARL.cfg": QARL}),
    Case("a faulty argument after a good one", ["-eqarl", "bad"], {"QARL.cfg": QARL}),
    Case("an empty event file", [], {"qarl.cfg": b""}),
    Case("CR, LF and CR LF line ends, a comment and a Ctrl-Z",
         [], {"qarl.cfg": b"7:30 1\r8:00 2\n; note\r\n9:00 3\x1a10:00 4\r\n"}),
    Case("eleven event lines", [], {"qarl.cfg": b"".join(b"%d:00 %d\r\n" % (h, h) for h in range(11))}),
    Case("a bad time", [], {"qarl.cfg": b"7:30 1\r\n25:00 2\r\n"}),
    Case("a bad level", [], {"qarl.cfg": b"7:30 256\r\n"}),
    Case("a hexadecimal level too big", [], {"qarl.cfg": b"7:30 $100\r\n"}),
    Case("no level", [], {"qarl.cfg": b"7:30\r\n"}),
    Case("a line of 300 bytes", [], {"qarl.cfg": b"7:30 9 " + b"x" * 293 + b"\r\n"}),
    Case("a 40-byte schedule is replaced", [], {"qarl.cfg": QARL, "qarl.scd": OLD_SCD}),
    Case("a 3-byte schedule is replaced", [], {"qarl.cfg": QARL, "qarl.scd": b"old"}),
    Case("the event file is a folder", [], {"qarl.cfg": None}),
    Case("a prefix with a folder", ["-esub/night"], {"SUB/NIGHT.cfg": QARL}),
    # DOS calls no file of its devices' names "NUL.CFG" or "CON.CFG": they
    # are the devices, which are refused as event files.
    Case("the NUL device as event file", ["-eNUL"], {}),
    Case("the CON device as event file", ["-eCON"], {}),
    Case("the schedule is a folder", [], {"qarl.cfg": QARL, "qarl.scd": None},
         dos_stderr=b"Runtime error 336 at replacing schedule file 'qarl.scd' "
                    b"(An operation is not supported on a directory).\r\n",
         dos_status=336 & 0xFF),
    # DOS cuts a base name to eight characters itself.
    Case("a long prefix", ["-eLONGPREFIX"], {"LONGPREFIX.cfg": QARL},
         dos_files={"LONGPREF.CFG": QARL}, dos_folder={"LONGPREF.CFG": QARL, "LONGPREF.SCD": QARL_SCD}),
    # DOS names are case-insensitive: Linux finds no QARL.cfg here.
    Case("a lower-case event file", ["-eqarl"], {"qarl.cfg": QARL},
         dos_stdout=COMPLETE,
         dos_status=0, dos_folder={"QARL.CFG": QARL, "QARL.SCD": QARL_SCD}),
    # The viewer.
    Case("a schedule shown", ["qarl.scd"], {"qarl.scd": QARL_SCD}, "tarquel-show"),
    Case("an empty schedule shown", ["qarl.scd"], {"qarl.scd": bytes.fromhex("ffff00ff" * 10)}, "tarquel-show"),
    Case("a schedule of 3 bytes", ["qarl.scd"], {"qarl.scd": b"old"}, "tarquel-show"),
    Case("a schedule of 41 bytes", ["qarl.scd"], {"qarl.scd": QARL_SCD + b"x"}, "tarquel-show"),
    Case("a folder as schedule", ["sub"], {"sub": None}, "tarquel-show"),
    Case("no schedule named", [], {}, "tarquel-show"),
    Case("the viewer's help", ["--help"], {}, "tarquel-show", dos_stdout=TQSHOW_HELP),
    Case("/events in lower case", ["/events", "qarl.scd"], {"qarl.scd": QARL_SCD}, "tarquel-show",
         linux_args=["--events", "qarl.scd"]),
    Case("/Sorted in mixed case", ["/Sorted", "qarl.scd"], {"qarl.scd": QARL_SCD}, "tarquel-show",
         linux_args=["--sorted", "qarl.scd"]),
    Case("an unknown switch of the viewer", ["/EVENT", "qarl.scd"], {"qarl.scd": QARL_SCD}, "tarquel-show",
         linux_args=["--event", "qarl.scd"], dos_stdout=b"",
         dos_stderr=b"tarquel-show: unknown option '/EVENT' (try 'tarquel-show --help')\r\n"),
    Case("the viewer's version", ["--version"], {}, "tarquel-show"),
    Case("a missing schedule", ["nope.scd"], {}, "tarquel-show",
         dos_stderr=b"tarquel-show: cannot open 'NOPE.SCD': File not found\r\n"),
    # The checker.
    Case("the example checked", ["qarl.cfg"], {"qarl.cfg": QARL}, "tarquel-check"),
    Case("the traps checked", ["traps.cfg"], {"traps.cfg": read(os.path.join(EXAMPLES, "traps.cfg"))},
         "tarquel-check"),
    Case("two files checked", ["qarl.cfg", "bad.cfg"], {"qarl.cfg": QARL, "bad.cfg": b"7:30 256\r\n25:00 1\r\n"},
         "tarquel-check"),
    # TQCHECK speaks DOS: its help, its switches in either case, the file
    # names upper-cased as DOS shows them (see dos_named).
    Case("the checker's help", ["--help"], {}, "tarquel-check", dos_stdout=TQCHECK_HELP),
    Case("the checker's /?", ["/?"], {}, "tarquel-check", linux_args=["--help"], dos_stdout=TQCHECK_HELP),
    Case("/fix in lower case", ["/fix", "habits.cfg"], {"habits.cfg": HABITS}, "tarquel-check",
         linux_args=["--fix", "habits.cfg"]),
    Case("/Diff in mixed case, -e", ["/Diff", "-ehab"], {"HAB.cfg": HABITS}, "tarquel-check",
         linux_args=["--diff", "-ehab"]),
    Case("/FIX and /DIFF together", ["/FIX", "/DIFF", "qarl.cfg"], {"qarl.cfg": QARL}, "tarquel-check",
         linux_args=["--fix", "--diff", "qarl.cfg"]),
    Case("an unknown switch", ["/X", "qarl.cfg"], {"qarl.cfg": QARL}, "tarquel-check", linux_args=["qarl.cfg"],
         dos_stdout=b"", dos_status=2,
         dos_stderr=b"tarquel-check: unknown option '/X' (try 'tarquel-check --help')\r\n"),
    Case("no file named: QARL.CFG", [], {"qarl.cfg": b"7:30 1\r\n25:00 2\r\n"}, "tarquel-check"),
    Case("after --, a name with a dash", ["--", "-odd.cfg"], {"-odd.cfg": b"7:30 256\r\n"}, "tarquel-check"),
    # DOS's own options: /? is the viewer's help, and the compiler's fixed
    # answer; /P pages the checker's report, but never one redirected.
    Case("the viewer's /?", ["/?"], {}, "tarquel-show", linux_args=["--help"], dos_stdout=TQSHOW_HELP),
    Case("/? is no option of the compiler", ["/?"], {"qarl.cfg": QARL}),
    Case("a redirected report is not paged", ["/P", "LONG.CFG"], {"LONG.CFG": LONG}, "tarquel-check",
         linux_args=["LONG.CFG"]),
    Case("nor is one redirected by default", ["LONG.CFG"], {"LONG.CFG": LONG}, "tarquel-check"),
    Case("a folder checked", ["sub"], {"sub": None}, "tarquel-check"),
    # --fix and --diff: the same notes, diff and findings, and the same file
    # afterwards. Most fixes change the file's size (it goes through a
    # temporary file and the rename); one of the same size is written in
    # place.
    Case("the habits fixed", ["--fix", "habits.cfg"], {"habits.cfg": HABITS}, "tarquel-check"),
    Case("the habits as a diff", ["--diff", "habits.cfg"], {"habits.cfg": HABITS}, "tarquel-check"),
    Case("--fix with -e", ["--fix", "-ehab"], {"HAB.cfg": HABITS}, "tarquel-check"),
    Case("--diff with -e and LF line ends", ["-eHAB", "--diff"], {"HAB.cfg": HABITS.replace(b"\r\n", b"\n")},
         "tarquel-check"),
    Case("a fix of the same size, in place", ["--fix", "qarl.cfg"], {"qarl.cfg": SAME_SIZE_FIX}, "tarquel-check"),
    Case("UTF-16 fixed to 8-bit text", ["--fix", "u.cfg"], {"u.cfg": "\ufeff7:30 1\r\n8.00 2\r\n".encode("utf-16-le")},
         "tarquel-check"),
    Case("nothing to fix, nothing written", ["--fix", "qarl.cfg", "bad.cfg"],
         {"qarl.cfg": QARL, "bad.cfg": b"7:30 $1G\r\n"}, "tarquel-check"),
    Case("--fix and --diff together", ["--fix", "--diff", "qarl.cfg"], {"qarl.cfg": QARL}, "tarquel-check"),
    Case("a missing file fixed", ["--fix", "nope.cfg"], {}, "tarquel-check",
         dos_stderr=b"tarquel-check: cannot open 'NOPE.CFG': File not found\r\n"),
    Case("a folder fixed", ["--diff", "sub"], {"sub": None}, "tarquel-check"),
    # TQCHECK holds a file and its fixed form in 16 KiB, Linux in 128 KiB.
    Case("a file too large to fix on DOS", ["--fix", "big.cfg"], {"big.cfg": b"5.45 1\r\n;" + b"x" * 8200 + b"\r\n"},
         "tarquel-check", dos_stdout=b"", dos_status=2,
         dos_stderr=b"tarquel-check: 'BIG.CFG' is too large to fix: more than 8191 bytes, or as many once fixed\r\n",
         dos_folder={"BIG.CFG": b"5.45 1\r\n;" + b"x" * 8200 + b"\r\n"}),
    Case("a missing event file checked", ["nope.cfg"], {}, "tarquel-check",
         dos_stderr=b"tarquel-check: cannot open 'NOPE.CFG': File not found\r\n"),
]


def linux_args_of(case):
    return case.linux_args if case.linux_args is not None else case.args


def dos_named(args, data):
    """Data, what tarquel-check or tarquel-show wrote with the arguments
    Args, with each file it names upper-cased, as TQCHECK and TQSHOW name
    them: each FILE, the file of each -ePREFIX, else qarl.cfg."""
    names = []
    ended = False
    for arg in args:
        if ended or not arg.startswith("-"):
            names.append(arg)
        elif arg == "--":
            ended = True
        elif arg[:2] in ("-e", "-E"):
            names.append(arg[2:].upper() + ".cfg")
    for name in names or ["qarl.cfg"]:
        data = data.replace(name.encode(), name.upper().encode())
    return data


def end_to_end(build, runner, host):
    failures = Failures()
    with tempfile.TemporaryDirectory() as folder:
        stage(build, folder, list(DOS_NAMES.values()) + ["LAUNCH"])
        lines = []
        expected = []
        for number, case in enumerate(CASES, 1):
            # The Linux build on the same files.
            with tempfile.TemporaryDirectory() as linux:
                make_files(linux, case.files)
                linux_args = linux_args_of(case)
                result = subprocess.run([os.path.abspath(os.path.join(host, case.program))] + linux_args, cwd=linux,
                                        capture_output=True, check=False)
                linux_folder = folder_state(linux)
            tag = f"C{number:02d}"
            make_files(os.path.join(folder, tag), case.dos_files if case.dos_files is not None else case.files)
            status = case.dos_status if case.dos_status is not None else result.returncode
            lines += [f"CD \\{tag}",
                      f"\\LAUNCH.COM \\RES\\{tag}.ERR M 0 \\RES\\{tag}.MEM \\{DOS_NAMES[case.program]}.COM"
                      f" {' '.join(case.args)}"
                      f" > \\RES\\{tag}.OUT"]
            lines += errorlevel_lines(status, f"\\RES\\{tag}.LVL")
            expected.append((tag, case, result, linux_folder, status))
        lines.append("CD \\")
        run_dosbox(runner, folder, lines)
        facts = {program: link_facts(build, program) for program in DOS_NAMES.values()}
        deepest = {program: 0 for program in DOS_NAMES.values()}
        for tag, case, result, linux_folder, status in expected:
            failures.rows += 1
            row = f"{tag} {case.name}"
            results = os.path.join(folder, "RES", tag)
            # The stack stays in the room the start-up file checks.
            program = DOS_NAMES[case.program]
            dump = read(results + ".MEM") or bytes(2 * 65536)
            data_load = facts[program]["__data_load"]
            if data_load:
                # The stack DOS started the program on, at the top of the
                # code's segment, which the start-up leaves at once: the
                # words DOS and the start-up's first call put there lie in
                # the data segment's free room.
                dump = dump[:0xFFF0] + bytes([PAINT] * 16) + dump[0x10000:]
            stack = STACK_TOP - stack_reach(dump[data_load:data_load + 65536], facts[program]["__bss_end"])
            deepest[program] = max(deepest[program], stack)
            failures.expect(row, "stack within the room kept for it", stack <= facts[program]["StackRoom"], True)
            named = ((lambda data: dos_named(linux_args_of(case), data)) if case.program != "tarquel"
                     else (lambda data: data))
            failures.expect(row, "console", read(results + ".OUT"),
                            case.dos_stdout if case.dos_stdout is not None else
                            # --diff's output is the file's own bytes, not console lines
                            named(result.stdout if "--diff" in linux_args_of(case)
                                  else crlf(without_report_options(result.stdout)))
                            + case.dos_stdout_after)
            failures.expect(row, "standard error", read(results + ".ERR"),
                            case.dos_stderr if case.dos_stderr is not None else named(crlf(result.stderr)))
            failures.expect(row, "errorlevel", read(results + ".LVL"), b"%d\r\n" % status)
            failures.expect(row, "folder afterwards", folder_state(os.path.join(folder, tag)),
                            case.dos_folder if case.dos_folder is not None else linux_folder)
    for program, fact in facts.items():
        rooms = free_room(fact)
        code = f"code {fact['__code_end'] - 0x100} bytes, data image" if "__code_end" in fact else "image"
        print(f"{program}.COM: {code} {fact['__image_end'] - 0x100} bytes,"
              f" .bss {fact['__bss_end'] - fact['__image_end']},"
              f" deepest stack {deepest[program]} of {fact['StackRoom']} kept,"
              f" {fact['__bss_end'] + deepest[program] + 2} bytes of the {'data ' if len(rooms) > 1 else ''}segment used, "
              + ", ".join(f"{room} bytes free in the {where}" for where, room in rooms.items()))
        for where, room in rooms.items():
            failures.expect(f"{program}.COM", f"at least 8 KiB of the {where} free", room >= MIN_FREE_ROOM, True)
    return failures.finish()


@dataclass
class Fault:
    name: str
    function: int
    call: int
    fault: str
    old: bytes  # the schedule before the run, or None
    report: bytes  # standard error
    status: int
    after: bytes  # the schedule after the run, or None
    temporary: bytes = None  # a temporary file left beside it, with these bytes


TEMPORARY = re.compile(r"(.*/)?TQ[0-9A-F]{6}\.TMP")


def with_temporary_named(state):
    """A folder's state with the name of a temporary file the replacement
    left, which changes from run to run, written TQ*.TMP."""
    return {("TQ*.TMP" if TEMPORARY.fullmatch(name) else name): data for name, data in state.items()}


def report(number, operation, reason, name="'qarl.scd' "):
    return b"Runtime error %03d at %s %s(%s).\r\n" % (number, operation.encode(), name.encode(), reason.encode())


SHORT = "S"
CLAIMED = "L"
BREAK = "C"
CONSOLE_WRITES = 5  # the banner's three lines, "Reading ...", "Converting ..."
SCHEDULE_WRITE = CONSOLE_WRITES + 1

FAULTS = [
    # A 40-byte schedule, written in place.
    Fault("console write", 0x40, 1, "29", OLD_SCD, report(29, "writing to console", "Write fault", ""), 29, OLD_SCD),
    Fault("event file read", 0x3F, 1, "30", OLD_SCD,
          report(30, "reading event file", "Read fault", "'qarl.cfg' "), 30, OLD_SCD),
    Fault("event file close", 0x3E, 1, "6", OLD_SCD,
          report(6, "closing event file", "Invalid handle", "'qarl.cfg' "), 6, OLD_SCD),
    Fault("schedule name", 0x60, 2, "3", OLD_SCD, report(3, "checking schedule file", "Path not found"), 3, OLD_SCD),
    Fault("schedule attributes", 0x43, 1, "5", OLD_SCD, report(5, "checking schedule file", "Access denied"), 5,
          OLD_SCD),
    Fault("schedule open", 0x3D, 2, "32", OLD_SCD,
          report(32, "checking schedule file", "Sharing violation"), 32, OLD_SCD),
    Fault("in-place write", 0x40, SCHEDULE_WRITE, "29", OLD_SCD, report(29, "writing schedule file", "Write fault"),
          29, OLD_SCD),
    Fault("in-place write stores nothing", 0x40, SCHEDULE_WRITE, SHORT, OLD_SCD,
          report(101, "writing schedule file", "short write"), 101, OLD_SCD),
    # A write that claims all 40 bytes and stores none (cutting the file at
    # offset 0) is told by the file's size afterwards; the schedule is lost
    # with such a driver, but the run says so.
    Fault("in-place write claims all, stores none", 0x40, SCHEDULE_WRITE, CLAIMED, OLD_SCD,
          report(101, "writing schedule file", "short write"), 101, b""),
    Fault("in-place commit", 0x68, 1, "21", OLD_SCD, report(21, "syncing schedule file", "Drive not ready"), 21,
          QARL_SCD),
    Fault("in-place close", 0x3E, 2, "6", OLD_SCD, report(6, "closing schedule file", "Invalid handle"), 6, QARL_SCD),
    # No schedule yet: a temporary file, renamed.
    Fault("temporary create", 0x5B, 1, "5", None,
          report(5, "creating temporary file for schedule file", "Access denied"), 5, None),
    Fault("temporary write", 0x40, SCHEDULE_WRITE, "29", None, report(29, "writing schedule file", "Write fault"), 29,
          None),
    Fault("temporary write stores nothing", 0x40, SCHEDULE_WRITE, SHORT, None,
          report(101, "writing schedule file", "short write"), 101, None),
    Fault("temporary write claims all, stores none", 0x40, SCHEDULE_WRITE, CLAIMED, None,
          report(101, "writing schedule file", "short write"), 101, None),
    # Seeks: the event file's size (3), then the temporary file's end.
    Fault("temporary file's size", 0x42, 4, "25", None, report(25, "writing schedule file", "Seek error"), 25, None),
    Fault("temporary commit", 0x68, 1, "29", None, report(29, "syncing schedule file", "Write fault"), 29, None),
    Fault("temporary close", 0x3E, 2, "6", None, report(6, "closing schedule file", "Invalid handle"), 6, None),
    Fault("rename", 0x56, 1, "5", None, report(5, "renaming temporary file to schedule file", "Access denied"), 5,
          None),
    Fault("Ctrl-C at the temporary write", 0x40, SCHEDULE_WRITE, BREAK, None,
          report(995, "replacing schedule file", "Interrupted by Ctrl-C or Ctrl-Break"), 995 & 0xFF, None),
    Fault("Ctrl-C at the rename", 0x56, 1, BREAK, None,
          report(995, "renaming temporary file to schedule file", "Interrupted by Ctrl-C or Ctrl-Break"), 995 & 0xFF,
          QARL_SCD),
    # A schedule of another size: the old file is deleted before the rename.
    Fault("temporary write claims all, stores none beside a 3-byte file", 0x40, SCHEDULE_WRITE, CLAIMED, b"old",
          report(101, "writing schedule file", "short write"), 101, b"old"),
    Fault("deleting the old schedule", 0x41, 1, "5", b"old",
          report(5, "renaming temporary file to schedule file", "Access denied"), 5, b"old"),
    # The temporary file then holds the only copy of the new bytes, and stays.
    Fault("rename after the old schedule is deleted", 0x56, 1, "5", b"old",
          report(5, "renaming temporary file to schedule file", "Access denied"), 5, None, QARL_SCD),
    Fault("Ctrl-C at the delete", 0x41, 1, BREAK, b"old",
          report(995, "renaming temporary file to schedule file", "Interrupted by Ctrl-C or Ctrl-Break"), 995 & 0xFF,
          QARL_SCD),
]


def run_faults(build, runner, program, table, letter, make, run):
    """Runs each row of Table in a folder of its own with one DOS call of
    Program failed by LAUNCH.COM: Make(row) gives the folder's files and the
    files expected there afterwards, Run the program's arguments. Checks the
    report, the errorlevel and the folder afterwards."""
    failures = Failures()
    with tempfile.TemporaryDirectory() as folder:
        stage(build, folder, [program, "LAUNCH"])
        lines = []
        for number, row in enumerate(table, 1):
            tag = f"{letter}{number:02d}"
            make_files(os.path.join(folder, tag), make(row)[0])
            lines += [f"CD \\{tag}",
                      f"\\LAUNCH.COM \\RES\\{tag}.ERR {row.function:X} {row.call} {row.fault} \\{program}.COM{run}"
                      f" > NUL"]
            lines += errorlevel_lines(row.status, f"\\RES\\{tag}.LVL")
        lines.append("CD \\")
        run_dosbox(runner, folder, lines)
        for number, row in enumerate(table, 1):
            failures.rows += 1
            tag = f"{letter}{number:02d}"
            name = f"{tag} {program}: {row.name} ({row.function:02X}h #{row.call}, {row.fault})"
            failures.expect(name, "report", read(os.path.join(folder, "RES", tag + ".ERR")), row.report)
            failures.expect(name, "errorlevel", read(os.path.join(folder, "RES", tag + ".LVL")), b"%d\r\n" % row.status)
            expected = make(row)[1]
            if row.temporary is not None:
                expected["TQ*.TMP"] = row.temporary
            failures.expect(name, "folder afterwards", with_temporary_named(folder_state(os.path.join(folder, tag))),
                            expected)
    return failures.finish()


def schedule_files(row):
    """The event file and the row's old schedule; then the event file and
    the schedule expected."""
    before = {"qarl.cfg": QARL}
    after = {"QARL.CFG": QARL}
    if row.old is not None:
        before["qarl.scd"] = row.old
    if row.after is not None:
        after["QARL.SCD"] = row.after
    return before, after


def faults(build, runner):
    return run_faults(build, runner, "TARQUEL", FAULTS, "F", schedule_files, "")


# TQCHECK --fix with one DOS call failed: the event file keeps its old
# bytes or has its new ones, and nothing else is left beside it but the
# temporary file after a failed rename that followed the delete. The first
# write is the file's: the report is written after it. A fix of the same
# size ('.' for ':') is written in place, one that removes a byte order
# mark through the temporary file.
IN_PLACE = b"5.45 12\r\n"
IN_PLACE_FIXED = b"5:45 12\r\n"
MARKED = b"\xef\xbb\xbf5.45 12\r\n"


def fix_report(reason, verb="replace"):
    return b"tarquel-check: cannot %s 'Q.CFG': %s\r\n" % (verb.encode(), reason.encode())


FIX_FAULTS = [
    Fault("in-place write", 0x40, 1, "29", IN_PLACE, fix_report("Write fault"), 2, IN_PLACE),
    Fault("in-place write stores nothing", 0x40, 1, SHORT, IN_PLACE, fix_report("short write"), 2, IN_PLACE),
    Fault("in-place commit, the bytes written", 0x68, 1, "21", IN_PLACE,
          fix_report("Drive not ready", "sync the folder of"), 2, IN_PLACE_FIXED),
    Fault("temporary write", 0x40, 1, "29", MARKED, fix_report("Write fault"), 2, MARKED),
    Fault("deleting the old file", 0x41, 1, "5", MARKED, fix_report("Access denied"), 2, MARKED),
    Fault("rename after the old file is deleted", 0x56, 1, "5", MARKED, fix_report("Access denied"), 2, None,
          IN_PLACE_FIXED),
    Fault("Ctrl-C at the rename", 0x56, 1, BREAK, MARKED,
          fix_report("Interrupted by Ctrl-C or Ctrl-Break", "sync the folder of"), 2, IN_PLACE_FIXED),
]


# TQCHECK keeps its code's segment and a 64 KiB data segment of the memory
# DOS gives it (LAUNCH.COM R leaves it N paragraphs); with less, it says so
# and ends with errorlevel 8, and runs with that much (its version's line).
MEMORY = [("1A00", b"Not enough memory\r\n", 8), ("2000", b"tarquel-check ", 0)]


def memory(build, runner):
    failures = Failures()
    with tempfile.TemporaryDirectory() as folder:
        stage(build, folder, ["TQCHECK", "LAUNCH"])
        lines = []
        for number, (leave, _, status) in enumerate(MEMORY, 1):
            lines += [f"LAUNCH.COM RES\\M{number}.ERR R {leave} - TQCHECK.COM --version > RES\\M{number}.OUT"]
            lines += errorlevel_lines(status, f"RES\\M{number}.LVL")
        run_dosbox(runner, folder, lines)
        for number, (leave, output, status) in enumerate(MEMORY, 1):
            failures.rows += 1
            row = f"M{number} TQCHECK with {int(leave, 16) * 16} bytes"
            results = os.path.join(folder, "RES", f"M{number}")
            failures.expect(row, "console", (read(results + ".OUT") or b"")[:len(output)], output)
            failures.expect(row, "errorlevel", read(results + ".LVL"), b"%d\r\n" % status)
    return failures.finish()


def fix_faults(build, runner):
    return run_faults(build, runner, "TQCHECK", FIX_FAULTS, "X",
                      lambda row: ({"Q.CFG": row.old}, {} if row.after is None else {"Q.CFG": row.after}),
                      " --fix Q.CFG")


PROMPT = b"Press any key to continue . . .\r\n"
SCREEN_ROWS = 25
SCREEN_COLUMNS = 80


def paged(text, keys):
    """Text as TQCHECK writes it to an 80 x 25 screen: a pause, its prompt,
    before the byte that would scroll the first of 24 rows away, a row
    being a line or 80 columns of it; Keys pauses find a key, the next one
    finds standard input at its end and pausing ends."""
    out = bytearray()
    row = column = 0
    pausing = True
    for byte in text:
        if pausing and row == SCREEN_ROWS - 1:
            out += PROMPT
            pausing = keys > 0
            keys -= 1
            row = column = 0
        out.append(byte)
        if byte == ord("\r"):
            column = 0
        elif byte == ord("\n"):
            row += 1
        else:
            column += 1
            if column == SCREEN_COLUMNS:
                row, column = row + 1, 0
    return bytes(out)


def screen_after(text):
    """The 25 rows of a scrolling 80-column screen once Text has been
    written to it, each without its trailing blanks."""
    rows = [bytearray(b" " * SCREEN_COLUMNS)]
    column = 0
    for byte in text:
        if byte == ord("\r"):
            column = 0
        elif byte == ord("\n"):
            rows.append(bytearray(b" " * SCREEN_COLUMNS))
        else:
            rows[-1][column] = byte
            column += 1
            if column == SCREEN_COLUMNS:
                rows.append(bytearray(b" " * SCREEN_COLUMNS))
                column = 0
    rows = [bytes(row).rstrip(b" ") for row in rows]
    return ([b""] * SCREEN_ROWS + rows)[-SCREEN_ROWS:]


@dataclass
class Paging:
    name: str
    args: list
    files: dict
    keys: bytes  # standard input, a file
    real_screen: bool = False  # on DOSBox's own screen, not a file LAUNCH.COM calls the console


PAGINGS = [
    Paging("a three-screen report at the screen, one key", ["LONG.CFG"], {"LONG.CFG": LONG}, b"x"),
    Paging("/P, a key for every pause", ["/p", "LONG.CFG"], {"LONG.CFG": LONG}, b"xyz"),
    # (Not NUL: DOSBox's NUL gives as many zero bytes as are asked.)
    Paging("standard input at its end: one pause, then the rest", ["LONG.CFG"], {"LONG.CFG": LONG}, b""),
    Paging("a report shorter than a screen", ["qarl.cfg"], {"qarl.cfg": QARL}, b""),
    Paging("on DOSBox's own screen", ["LONG.CFG"], {"LONG.CFG": LONG}, b"x", real_screen=True),
]


def pager(build, runner, host):
    """TQCHECK.COM's pages: with standard output a file that LAUNCH.COM
    makes it take for the console (T), compared with the Linux report and
    the prompts where the screen would fill, the keys read from standard
    input; and once on DOSBox's real screen (V), whose last 25 rows must
    show the same."""
    failures = Failures()
    with tempfile.TemporaryDirectory() as folder:
        stage(build, folder, ["TQCHECK", "LAUNCH"])
        lines = []
        expected = []
        for number, case in enumerate(PAGINGS, 1):
            tag = f"P{number:02d}"
            make_files(os.path.join(folder, tag), case.files)
            with tempfile.TemporaryDirectory() as linux:
                make_files(linux, case.files)
                result = subprocess.run([os.path.abspath(os.path.join(host, "tarquel-check"))] +
                                        [arg for arg in case.args if arg.upper() != "/P"], cwd=linux,
                                        capture_output=True, check=False)
            make_files(os.path.join(folder, tag), {"KEYS.TXT": case.keys})
            if case.real_screen:
                launch = f"\\LAUNCH.COM \\RES\\{tag}.ERR V 0 \\RES\\{tag}.SCR"
                output = ""
            else:
                launch = f"\\LAUNCH.COM \\RES\\{tag}.ERR T 0 -"
                output = f" > \\RES\\{tag}.OUT"
            lines += [f"CD \\{tag}", f"{launch} \\TQCHECK.COM {' '.join(case.args)} < KEYS.TXT{output}"]
            lines += errorlevel_lines(result.returncode, f"\\RES\\{tag}.LVL")
            linux_args = [arg for arg in case.args if arg.upper() != "/P"]
            expected.append((tag, case, paged(dos_named(linux_args, crlf(result.stdout)), len(case.keys)),
                             result.returncode))
        lines.append("CD \\")
        run_dosbox(runner, folder, lines)
        for tag, case, report, status in expected:
            failures.rows += 1
            row = f"{tag} {case.name}"
            results = os.path.join(folder, "RES", tag)
            failures.expect(row, "errorlevel", read(results + ".LVL"), b"%d\r\n" % status)
            failures.expect(row, "standard error", read(results + ".ERR"), b"")
            if case.real_screen:
                screen = read(results + ".SCR") or bytes(SCREEN_ROWS * SCREEN_COLUMNS * 2)
                characters = screen[0::2]
                shown = [characters[at:at + SCREEN_COLUMNS].rstrip(b" ")
                         for at in range(0, len(characters), SCREEN_COLUMNS)]
                failures.expect(row, "the screen afterwards", shown, screen_after(report))
            else:
                failures.expect(row, "console", read(results + ".OUT"), report)
    return failures.finish()


# The cases on a full drive: a folder of D: each, with the schedule it holds
# before the run, and the report, errorlevel and schedule expected after.
FULL_DISK = [
    ("NONE", None, report(101, "writing schedule file", "short write"), 101, None),
    ("THREE", b"old", report(101, "writing schedule file", "short write"), 101, b"old"),
    # Written in place, the 40 bytes need no new room.
    ("FORTY", OLD_SCD, b"", 0, QARL_SCD),
]
SKIPPED = 77
FULL_DRIVE_BYTES = 128 * 1024


def full_disk(build, runner):
    """Runs full_disk_inside in a mount namespace of its own, where a small
    tmpfs can be mounted and vanishes with the test; skips where the
    machine allows no such mount."""
    probe = subprocess.run(["unshare", "--mount", "--propagation", "private", "true"], capture_output=True,
                           check=False) if shutil.which("unshare") else None
    if probe is None or probe.returncode != 0:
        print("SKIP: no mount namespace here (unshare --mount needs CAP_SYS_ADMIN), so no small full drive")
        return SKIPPED
    return subprocess.run(["unshare", "--mount", "--propagation", "private", sys.executable,
                           os.path.abspath(__file__), "full-disk-inside", build, runner], check=False).returncode


def fill(folder):
    """Writes FILL in Folder until its drive is full."""
    with open(os.path.join(folder, "FILL"), "wb", buffering=0) as out:
        try:
            while True:
                out.write(bytes(4096))
        except OSError as error:
            if error.errno != errno.ENOSPC:
                raise
    left = os.statvfs(folder)
    if left.f_bavail != 0:
        raise SystemExit(f"{folder} still has {left.f_bavail} blocks free")


def full_disk_inside(build, runner):
    """TARQUEL.COM in each folder of FULL_DISK on D:, a full 128 KiB tmpfs
    that DOSBox reports writes to as done: the run must end with the short
    write, keep the old schedule and leave no temporary file."""
    failures = Failures()
    with tempfile.TemporaryDirectory() as folder:
        drive = os.path.join(folder, "D")
        os.mkdir(drive)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={FULL_DRIVE_BYTES}", "tmpfs", drive],
                                 capture_output=True, check=False)
        if mounted.returncode != 0:
            print(f"SKIP: a small tmpfs cannot be mounted here: {mounted.stderr.decode(errors='replace').strip()}")
            return SKIPPED
        try:
            system = os.path.join(folder, "C")
            os.mkdir(system)
            stage(build, system, ["TARQUEL", "LAUNCH"])
            lines = [f"MOUNT D {drive} > NUL", "D:"]
            for tag, old, _, status, _ in FULL_DISK:
                files = {"QARL.CFG": QARL}
                if old is not None:
                    files["QARL.SCD"] = old
                make_files(os.path.join(drive, tag), files)
                lines += [f"CD \\{tag}",
                          f"C:\\LAUNCH.COM C:\\RES\\{tag}.ERR - 0 - C:\\TARQUEL.COM > C:\\RES\\{tag}.OUT"]
                lines += errorlevel_lines(status, f"C:\\RES\\{tag}.LVL")
            lines.append("C:")
            fill(drive)
            run_dosbox(runner, system, lines)
            for tag, old, stderr, status, after in FULL_DISK:
                failures.rows += 1
                results = os.path.join(system, "RES", tag)
                row = f"{tag} ({'no' if old is None else f'a {len(old)}-byte'} schedule on a full drive)"
                failures.expect(row, "standard error", read(results + ".ERR"), stderr)
                failures.expect(row, "errorlevel", read(results + ".LVL"), b"%d\r\n" % status)
                failures.expect(row, "says Done!", b"Done!" in (read(results + ".OUT") or b""), status == 0)
                expected = {"QARL.CFG": QARL}
                if after is not None:
                    expected["QARL.SCD"] = after
                failures.expect(row, "folder afterwards", folder_state(os.path.join(drive, tag)), expected)
        finally:
            subprocess.run(["umount", drive], check=False)
    return failures.finish()


# What a DOS text must not hold: a Unix shell's prompt or status, a path of
# a Linux system, a word cut by hyphenation (a line ending in a letter and a
# hyphen, the next going on in lower case).
TEXT_FAULTS = [
    ("a '$ ' prompt", re.compile(rb"^\s*\$ ")),
    ("the shell's $?", re.compile(rb"\$\?")),
    ("a Linux path", re.compile(rb"(?<![\w.])(/(usr|etc|tmp|proc|dev|home|var|opt|bin|lib|sbin|run|mnt)\b|~/)")),
    ("a path of lower-case parts with /", re.compile(rb"(?<![\w./])/[a-z][\w.-]*/[\w.-]+|\b[a-z][\w.-]*/[a-z][\w.-]*/")),
]
HYPHENATED = re.compile(rb"[a-z]-$")
LONGEST_DOS_LINE = 79


def text_faults(name, data):
    """Each way the DOS text Data breaks the rules: a line over 79 columns,
    a byte outside printable ASCII but CR and LF, a CR without LF or an LF
    without CR, and each of TEXT_FAULTS."""
    faults = []
    if re.search(rb"\r(?!\n)|(?<!\r)\n", data):
        faults.append(f"{name}: a line end that is not CR LF")
    lines = data.split(b"\r\n")
    for number, line in enumerate(lines, 1):
        where = f"{name}:{number}"
        if len(line) > LONGEST_DOS_LINE:
            faults.append(f"{where}: {len(line)} columns")
        if re.search(rb"[^\x20-\x7e\r\n]", line):
            faults.append(f"{where}: a byte outside printable ASCII")
        for what, pattern in TEXT_FAULTS:
            if pattern.search(line):
                faults.append(f"{where}: {what}: {line.decode('ascii', 'replace')}")
        following = lines[number].lstrip() if number < len(lines) else b""
        if HYPHENATED.search(line) and following[:1].islower():
            faults.append(f"{where}: a hyphenated word: {line.decode('ascii', 'replace')}")
    return faults


def texts(build):
    """Builds the FreeDOS package and checks every text in its DOC\TARQUEL\
    as a DOS text (see text_faults); the rules are checked on a sample of
    faulty texts first, so that a rule that finds nothing cannot pass."""
    failures = Failures()
    samples = {
        b"a line\r\n" + b"x" * 80 + b"\r\n": "columns",
        b"caf\xe9\r\n": "ASCII",
        b"one\ntwo\r\n": "CR LF",
        b"       $ tarquel\r\n": "prompt",
        b"$ echo $?\r\n": "$?",
        b"see /usr/share/doc/tarquel\r\n": "Linux path",
        b"in /proc, is read\r\n": "Linux path",
        b"open /srv/kivo/qarl.cfg\r\n": "lower-case parts",
        b"open build/web/page\r\n": "lower-case parts",
        b"the Windows ZIP car-\r\n       ries it\r\n": "hyphenated",
    }
    for sample, rule in samples.items():
        failures.rows += 1
        failures.expect(f"the rule on {rule}", "finds the fault", bool(text_faults("sample", sample)), True)
    failures.expect("the rules", "pass a good DOS text",
                    text_faults("sample", b"C:\\>TQCHECK /P QARL.CFG | MORE\r\nupper-\r\nCASE, // and -e\r\n"), [])
    built = subprocess.run(["cmake", "--build", build, "--target", "dos_package"], capture_output=True, check=False)
    if built.returncode != 0:
        print(built.stdout.decode(errors="replace") + built.stderr.decode(errors="replace"))
        failures.expect("the package", "builds", built.returncode, 0)
        return failures.finish()
    documents = os.path.join(build, "package", "DOC", "TARQUEL")
    names = sorted(os.listdir(documents))
    failures.expect("DOC\\TARQUEL\\", "the texts", names,
                    ["LICENSE.TXT", "README.TXT", "TARQUEL.TXT", "TQCHECK.TXT", "TQEDIT.TXT", "TQSHOW.TXT"])
    for name in names:
        failures.rows += 1
        for fault in text_faults(name, read(os.path.join(documents, name))):
            failures.expect(name, "a DOS text", fault, None)
    # The LSM: a DOS text too, with FreeDOS's fields in their order.
    lsm = read(os.path.join(build, "package", "APPINFO", "TARQUEL.LSM"))
    failures.rows += 1
    for fault in text_faults("TARQUEL.LSM", lsm):
        failures.expect("TARQUEL.LSM", "a DOS text", fault, None)
    fields = [line.split(b":")[0].decode("ascii", "replace") for line in lsm.split(b"\r\n")
              if line and not line.startswith(b" ")]
    failures.expect("TARQUEL.LSM", "its fields", fields, LSM_FIELDS)
    return failures.finish()


LSM_FIELDS = ["Begin3", "Title", "Version", "Entered-date", "Description", "Summary", "Keywords", "Author",
              "Maintained-by", "Primary-site", "Original-site", "Platforms", "Copying-policy", "End"]


# TQEDIT.COM with TESTEDIT.COM as its editor, each row in a folder of its
# own with the editor's script in ED\ and TEMP in TMP\: its console, its
# standard error, its errorlevel and the files afterwards. The findings are
# the Linux tarquel-check's on the same text and the schedule the Linux
# tarquel's, so the edit is checked and compiled as they check and compile.
NEW = b"8:00 1\r\n9:15 2\r\n"
BAD = b"25:00 1\r\n"
OTHER = b"6:00 9\r\n"
QUESTION = b"What now? (e)dit again, (x) exit without saving: "
# TQEDIT's help: DOS's program name and switches.
TQEDIT_HELP = (b"Usage: TQEDIT [/N] [-ePREFIX | FILE]\r\n"
               b"Edits the Tarquel event file FILE, or the one TARQUEL -ePREFIX reads\r\n"
               b"(PREFIX.CFG; with neither, QARL.CFG), in a private copy with the user's\r\n"
               b"editor. A changed copy is checked as TQCHECK checks a file; one that TARQUEL\r\n"
               b"would reject is not saved (at the keyboard it can be edited again).\r\n"
               b"Otherwise it replaces the event file, which TARQUEL then compiles.\r\n"
               b"The errorlevel is 0 when nothing changed or the edit was saved, 1 when\r\n"
               b"TARQUEL would reject the edit, 2 on other trouble; after a compile,\r\n"
               b"TARQUEL's. The switches may be typed in either case.\r\n"
               b"\r\n"
               b"  /N   save the edit without compiling it\r\n"
               b"  /?   show this help\r\n"
               b"  --   take the next argument as FILE\r\n"
               b"The editor is %EDITOR%, else EDIT, found as COMMAND.COM finds a command; a\r\n"
               b"batch file runs through %COMSPEC% /C. The copy is made in %TEMP%, else %TMP%,\r\n"
               b"else the current folder. Event files of up to 8 KiB are edited.\r\n")
# Lines of a comment, exactly as many bytes as TQEDIT edits.
LARGEST = b";x\r\n" * 2048
CHOICES = b"Answer e or edit to edit the copy again, x or exit to exit without saving.\r\n"
KEPT_COPY = re.compile(rb"The edit is kept in '(C:\\[ES]\d+\\TMP\\TQ[0-9A-F]{6}\\[A-Za-z.]+)'")


@dataclass
class Edit:
    name: str
    args: list
    files: dict  # the folder before the run: the event files and ED\ (the editor's script)
    stdout: list  # parts: bytes, or ("check", NAME, TEXT) for tarquel-check's report on TEXT
    stderr: bytes
    status: int
    after: dict  # the event files and schedules afterwards: bytes, or ("compiled", TEXT)
    editor: str = "TESTEDIT"  # EDITOR, or None for none
    stdin: str = "NUL"  # a file, or None for the keyboard
    calls: int = 1
    ed: dict = field(default_factory=dict)  # what the editor recorded: ED\ files expected
    kept: bytes = None  # the copy left in TMP\ with these bytes, named in the report
    launch: str = None  # LAUNCH.COM's FUNCTION N FAULT; none: its stack measured (M)
    path: str = None  # PATH for this run alone, else C:\;Z:\


def editor_script(**calls):
    """ED\ files from name=bytes pairs: T1 is 1.TXT, L1 1.LVL, O1 1.ORG, K1
    1.KEY (keys to type when the call ends)."""
    kinds = {"T": "TXT", "L": "LVL", "O": "ORG", "K": "KEY"}
    return {f"ED/{key[1:]}.{kinds[key[0]]}": data for key, data in calls.items()}


def edit_cases():
    saved = [("check", "qarl.cfg", NEW), COMPLETE]
    rejected = b"tarquel-edit: 'qarl.cfg' not saved: tarquel would reject the edit\r\n"
    rejected_kept = rejected[:-2] + b". The edit is kept in 'COPY'\r\n"
    return [
        Edit("a clean edit, saved and compiled", [], {"QARL.CFG": QARL, **editor_script(T1=NEW)}, saved, b"", 0,
             {"QARL.CFG": NEW, "QARL.SCD": ("compiled", NEW)}, ed={"ED\\1.GIV": QARL}),
        Edit("no change", [], {"QARL.CFG": QARL}, [b"No changes made to qarl.cfg.\r\n"], b"", 0, {"QARL.CFG": QARL}),
        Edit("a faulty edit without a terminal", [], {"QARL.CFG": QARL, **editor_script(T1=BAD)},
             [("check", "qarl.cfg", BAD)], rejected_kept, 1, {"QARL.CFG": QARL}, kept=BAD),
        # The keys are typed into the BIOS keyboard buffer as the editor
        # ends: TQEDIT reads them from the console, as a user's.
        Edit("a faulty edit, then e at the keyboard and a good one", [],
             {"QARL.CFG": QARL, **editor_script(T1=BAD, K1=b"e\r", T2=NEW)},
             [("check", "qarl.cfg", BAD), QUESTION, ("check", "qarl.cfg", NEW), COMPLETE], b"", 0,
             {"QARL.CFG": NEW, "QARL.SCD": ("compiled", NEW)}, stdin=None, calls=2, ed={"ED\\2.GIV": BAD}),
        Edit("a faulty edit, then x at the keyboard", [], {"QARL.CFG": QARL, **editor_script(T1=BAD, K1=b"x\r")},
             [("check", "qarl.cfg", BAD), QUESTION], rejected, 1, {"QARL.CFG": QARL}, stdin=None),
        Edit("a faulty edit, then an unclear answer, Ctrl-Z", [],
             {"QARL.CFG": QARL, **editor_script(T1=BAD, K1=b"w\r\x1a\r")},
             [("check", "qarl.cfg", BAD), QUESTION, CHOICES + QUESTION], rejected_kept, 1, {"QARL.CFG": QARL},
             stdin=None, kept=BAD),
        # A Ctrl-C at the question: int 21h 3Fh's 11th call, after two
        # reads of the event file, six of the editor's (the copy, 1.TXT and
        # 1.KEY) and two of the copy. The x typed would end the run were
        # the call another.
        Edit("Ctrl-C at the question keeps the edit", [], {"QARL.CFG": QARL, **editor_script(T1=BAD, K1=b"x\r")},
             [("check", "qarl.cfg", BAD), QUESTION], b"tarquel-edit: ended by Ctrl-C. The edit is kept in 'COPY'\r\n",
             2, {"QARL.CFG": QARL}, stdin=None, kept=BAD, launch="3F 11 C"),
        Edit("the largest edit, saved", ["-n"], {"QARL.CFG": QARL, **editor_script(T1=LARGEST)},
             [("check", "qarl.cfg", LARGEST)], b"", 0, {"QARL.CFG": LARGEST}),
        Edit("one byte more, kept", [], {"QARL.CFG": QARL, **editor_script(T1=LARGEST + b";")}, [],
             b"tarquel-edit: 'COPY' holds more than 8 KiB, more than tarquel-edit edits; nothing saved."
             b" The edit is kept in 'COPY'\r\n", 2, {"QARL.CFG": QARL}, kept=LARGEST + b";"),
        # Each refusal says who would misread which word. DOSBox's SET in a
        # batch file takes %% once more: A%%%%B sets A%B.
        Edit("a word of EDITOR refused for a batch file", [], {"QARL.CFG": QARL, "ED.BAT": b"@\\TESTEDIT.COM %1\r\n"},
             [], b"tarquel-edit: the editor 'ED.BAT' is a batch file, and its command interpreter would take the word"
             b" 'A%B' of EDITOR for more than text; nothing saved\r\n", 2, {"QARL.CFG": QARL}, editor="ED.BAT A%%%%B",
             calls=0),
        Edit("a word of EDITOR refused for COMMAND.COM itself", [], {"QARL.CFG": QARL}, [],
             b"tarquel-edit: the editor 'COMMAND' is the command interpreter, which would take the word 'A%B' of"
             b" EDITOR for more than text; nothing saved\r\n", 2, {"QARL.CFG": QARL},
             editor="COMMAND /C TESTEDIT A%%%%B", calls=0),
        # A Ctrl-C at TQEDIT's first write, the copy's: DOSBox calls no
        # Ctrl-C handler at its console, so LAUNCH.COM raises it.
        Edit("Ctrl-C while the copy is written removes it", [], {"QARL.CFG": QARL, **editor_script(T1=NEW)}, [],
             b"", 2, {"QARL.CFG": QARL}, calls=0, launch="40 1 C"),
        Edit("the editor fails", [], {"QARL.CFG": QARL, **editor_script(T1=NEW, L1=b"3")}, [],
             b"tarquel-edit: the editor 'TESTEDIT' exited with status 3; nothing saved\r\n", 2, {"QARL.CFG": QARL}),
        Edit("no such editor", [], {"QARL.CFG": QARL}, [],
             b"tarquel-edit: the editor 'NOSUCH' could not be started: File not found; nothing saved\r\n", 2,
             {"QARL.CFG": QARL}, editor="NOSUCH", calls=0),
        Edit("EDITOR unset: EDIT, here a batch file, through COMMAND.COM", [],
             {"QARL.CFG": QARL, "EDIT.BAT": b"@\\TESTEDIT.COM %1\r\n", **editor_script(T1=NEW)}, saved, b"", 0,
             {"QARL.CFG": NEW, "QARL.SCD": ("compiled", NEW)}, editor=None),
        Edit("EDITOR with arguments", [], {"QARL.CFG": QARL, **editor_script(T1=NEW)}, saved, b"", 0,
             {"QARL.CFG": NEW, "QARL.SCD": ("compiled", NEW)}, editor="TESTEDIT /A -B",
             ed={"ED\\1.ARG": re.compile(rb"/A\r\n-B\r\nC:\\E\d\d\\TMP\\TQ[0-9A-F]{6}\\qarl\.cfg\r\n")}),
        Edit("an argument with a blank", [], {"QARL.CFG": QARL}, [],
             b"tarquel-edit: the editor 'TESTEDIT' could not be started: A DOS command line cannot pass an argument"
             b" with a blank in it; nothing saved\r\n", 2, {"QARL.CFG": QARL}, editor='TESTEDIT "A B"', calls=0),
        Edit("the file changed meanwhile", [], {"QARL.CFG": QARL, **editor_script(O1=OTHER, T1=NEW)}, [("check", "qarl.cfg", NEW)],
             b"tarquel-edit: 'qarl.cfg' changed while it was edited; nothing saved. The edit is kept in 'COPY'\r\n", 2,
             {"QARL.CFG": OTHER}, kept=NEW),
        Edit("-ePREFIX", ["-ehab"], {"HAB.CFG": HABITS, **editor_script(T1=NEW)},
             [("check", "HAB.cfg", NEW), COMPLETE], b"", 0, {"HAB.CFG": NEW, "HAB.SCD": ("compiled", NEW)}),
        Edit("a new file, started empty", [], editor_script(T1=NEW), saved, b"", 0,
             {"QARL.CFG": NEW, "QARL.SCD": ("compiled", NEW)}, ed={"ED\\1.GIV": b""}),
        *(Edit(f"{switch} saves without compiling", [switch], {"QARL.CFG": QARL, **editor_script(T1=NEW)},
               [("check", "qarl.cfg", NEW)], b"", 0, {"QARL.CFG": NEW}) for switch in ("-n", "/N", "/n")),
        # DOS's own switches: /? is the help; an unknown one is refused
        # before anything is read or edited.
        Edit("the editor's /?", ["/?"], {"QARL.CFG": QARL}, [TQEDIT_HELP], b"", 0, {"QARL.CFG": QARL}, calls=0),
        Edit("an unknown switch of the editor", ["/X"], {"QARL.CFG": QARL}, [],
             b"tarquel-edit: unknown option '/X' (try 'tarquel-edit --help')\r\n", 2, {"QARL.CFG": QARL}, calls=0),
        # A batch file is known by the name DOS gives it, which drops what
        # an 8.3 name cannot hold: it runs through COMMAND.COM, never as a
        # .COM program; a file that is neither is not run.
        *(Edit(f"a batch editor named {editor}", [], {"QARL.CFG": QARL, "ED.BAT": b"@\\TESTEDIT.COM %1\r\n",
                                                      **editor_script(T1=NEW)}, saved, b"", 0,
               {"QARL.CFG": NEW, "QARL.SCD": ("compiled", NEW)}, editor=editor) for editor in ('"ED.BAT "', "ED.BATCH")),
        Edit("an editor that is no program", [], {"QARL.CFG": QARL, "ED.TXT": b"ED.BAT\r\n"}, [],
             b"tarquel-edit: the editor 'ED.TXT' could not be started: Invalid format; nothing saved\r\n", 2,
             {"QARL.CFG": QARL}, editor="ED.TXT", calls=0),
        # The copy's name holds no character COMMAND.COM (or another shell)
        # would read: a batch editor edits a file whose name holds %.
        Edit("a batch editor and a name with %", ["-n", "A%%B.CFG"],
             {"A%B.CFG": QARL, "ED.BAT": b"@\\TESTEDIT.COM %1\r\n", **editor_script(T1=NEW)},
             [("check", "A%B.CFG", NEW)], b"", 0, {"A%B.CFG": NEW}, editor="ED.BAT",
             ed={"ED\\1.ARG": re.compile(rb"C:\\E\d\d\\TMP\\TQ[0-9A-F]{6}\\A_B\.CFG\r\n")}),
        # TQEDIT runs TARQUEL.COM for the compile, found in PATH: without it
        # the edit is saved and not compiled.
        Edit("no TARQUEL.COM to compile with", [], {"QARL.CFG": QARL, **editor_script(T1=NEW)},
             [("check", "qarl.cfg", NEW)], b"tarquel-edit: cannot run 'TARQUEL': File not found\r\n", 2,
             {"QARL.CFG": NEW}, editor="C:\\TESTEDIT", path="Z:\\", ed={"ED\\1.GIV": QARL}),
    ]


def host_output(host, program, files, args):
    """What the Linux build's Program prints on Files, and the folder
    afterwards."""
    with tempfile.TemporaryDirectory() as linux:
        make_files(linux, files)
        result = subprocess.run([os.path.abspath(os.path.join(host, program))] + args, cwd=linux,
                                capture_output=True, check=False)
        return result.stdout, folder_state(linux)


def expected_part(host, part):
    if isinstance(part, bytes):
        return part
    _, name, text = part
    return crlf(host_output(host, "tarquel-check", {name: text}, [name])[0])


def expected_file(host, data):
    if isinstance(data, tuple):
        return host_output(host, "tarquel", {"qarl.cfg": data[1]}, [])[1]["QARL.SCD"]
    return data


def edit_lines(tag, case, launch):
    """The batch lines of one run in folder Tag."""
    lines = [f"CD \\{tag}", f"SET TEMP=C:\\{tag}\\TMP", f"SET EDITOR={case.editor or ''}"]
    if case.path:
        lines.append(f"SET PATH={case.path}")
    stdin = f" < {case.stdin}" if case.stdin else ""
    lines.append(f"\\LAUNCH.COM \\RES\\{tag}.ERR {launch} \\TQEDIT.COM {' '.join(case.args)}{stdin}"
                 f" > \\RES\\{tag}.OUT")
    if case.path:
        lines.append("SET PATH=C:\\;Z:\\")
    return lines


def run_edits(build, runner, rows):
    """Runs Rows, (tag, case, launch) each, in one DOSBox start; returns the
    folder's path, which lives until the end of the test."""
    folder = tempfile.mkdtemp()
    stage(build, folder, ["TQEDIT", "TESTEDIT", "LAUNCH", "TARQUEL"])
    # The editor is found in PATH, as COMMAND.COM finds a command. It runs
    # once from the shell first, in BASE, for the handlers the shell gives.
    make_files(os.path.join(folder, "BASE"), {"ED": None, "X.TXT": b""})
    lines = ["SET PATH=C:\\;Z:\\", "CD \\BASE", "\\TESTEDIT.COM X.TXT"]
    for tag, case, launch, status in rows:
        make_files(os.path.join(folder, tag), {**case.files, "ED": None, "TMP": None})
        lines += edit_lines(tag, case, launch) + errorlevel_lines(status, f"\\RES\\{tag}.LVL")
    lines += ["CD \\", "SET EDITOR=", "SET TEMP="]
    run_dosbox(runner, folder, lines)
    return folder


def edit_table(build, runner, host):
    failures = Failures()
    cases = edit_cases()
    rows = [(f"E{number:02d}", case, case.launch or f"M 0 \\RES\\E{number:02d}.MEM", case.status)
            for number, case in enumerate(cases, 1)]
    folder = run_edits(build, runner, rows)
    try:
        shell_handlers = read(os.path.join(folder, "BASE", "ED", "1.VEC"))
        failures.expect("BASE", "the shell's handlers recorded", shell_handlers is not None, True)
        fact = link_facts(build, "TQEDIT", trimmed=True)
        deepest = 0
        memory = []
        for tag, case, _, status in rows:
            failures.rows += 1
            row = f"{tag} {case.name}"
            results = os.path.join(folder, "RES", tag)
            place = os.path.join(folder, tag)
            state = folder_state(place)
            err = read(results + ".ERR") or b""
            kept = KEPT_COPY.search(err)
            if case.kept is not None:
                failures.expect(row, "a kept copy named", kept is not None, True)
                if kept:
                    copy = kept.group(1).decode("ascii").split("\\", 2)[2].upper()
                    failures.expect(row, "the kept copy", state.get(copy.replace("\\", "/")), case.kept)
                    err = err.replace(kept.group(1), b"COPY")
            else:
                failures.expect(row, "TMP\\ afterwards", {n: d for n, d in state.items() if n.startswith("TMP/")}, {})
            failures.expect(row, "standard error", err, case.stderr)
            failures.expect(row, "console", read(results + ".OUT"),
                            b"".join(expected_part(host, part) for part in case.stdout))
            failures.expect(row, "errorlevel", read(results + ".LVL"), b"%d\r\n" % status)
            events = {name: data for name, data in state.items() if "/" not in name and name.endswith((".CFG", ".SCD"))}
            failures.expect(row, "event files afterwards", events,
                            {name: expected_file(host, data) for name, data in case.after.items()})
            failures.expect(row, "editor calls", state.get("ED/CALLS", b"0"), b"%d" % case.calls)
            if case.calls:
                failures.expect(row, "the editor's Ctrl-C and critical error handlers, the shell's",
                                state.get("ED/1.VEC"), shell_handlers)
            for name, data in case.ed.items():
                got = state.get(name.replace("\\", "/"))
                if isinstance(data, re.Pattern):
                    failures.expect(row, name, bool(got and data.fullmatch(got)), True)
                else:
                    failures.expect(row, name, got, data)
            # The stack stays in the room kept for it, below the top the
            # data segment ends at.
            if case.launch:
                continue
            dump = read(results + ".MEM") or bytes(2 * 65536)
            top = fact["__stack_top"]
            data = dump[fact["__data_load"]:fact["__data_load"] + 65536]
            stack = top - stack_reach(data, fact["__bss_end"], top)
            deepest = max(deepest, stack)
            failures.expect(row, "stack within the room kept for it", stack <= fact["StackRoom"], True)
            if state.get("ED/1.MEM"):
                memory.append(int(state["ED/1.MEM"]))
        print(f"TQEDIT.COM: {os.path.getsize(os.path.join(build, 'TQEDIT.COM'))} bytes,"
              f" code {fact['__code_end'] - 0x100}, data image {fact['__image_end'] - 0x100},"
              f" .bss {fact['__bss_end'] - fact['__image_end']}, deepest stack {deepest} of {fact['StackRoom']} kept,"
              f" {fact['__kept_paragraphs'] * 16} bytes kept while the editor runs, which had"
              f" {min(memory) * 16 if memory else 0} bytes; {free_room(fact)['file']} bytes free in the file")
        # As the other programs, it keeps 8 KiB of the file DOS loads free.
        failures.expect("TQEDIT.COM", "at least 8 KiB of the file free", free_room(fact)["file"] >= MIN_FREE_ROOM, True)
    finally:
        shutil.rmtree(folder)
    return failures.finish()


# TQEDIT.COM saving an edit with one DOS call failed or a Ctrl-C raised at
# it, for every write (40h) of the run, the editor's and the compile's too,
# until a run passes its last: the event file holds its old bytes or the
# edit, never more or less, and nothing is left beside it; an edit not
# saved after the editor ended well is kept in a copy the report names,
# and no other copy is left; a run that ends with errorlevel 0 saved the
# edit and compiled it. The edit is saved in place (of the old file's
# size) and through a temporary file (of another size).
SAVE_FAULTS = [("a write fault", "29")]
SAVE_TEXTS = [("in place", b"7:31 12\r\n"), ("through a temporary file", NEW)]
MOST_WRITES = 40


def edit_faults(build, runner, host):
    failures = Failures()
    rows = []
    for fault_name, fault in SAVE_FAULTS:
        for text_name, text in SAVE_TEXTS:
            old = b"7:30 12\r\n"
            case = Edit(f"{fault_name}, {text_name}", [], {"QARL.CFG": old, **editor_script(T1=text)}, [], b"", 0, {})
            for call in range(1, MOST_WRITES + 1):
                rows.append((f"S{len(rows):03d}", case, f"40 {call} {fault}", 0, old, text, call))
    folder = run_edits(build, runner, [(tag, case, launch, status) for tag, case, launch, status, *_ in rows])
    try:
        reached_end = {}
        for tag, case, _, _, old, text, call in rows:
            results = os.path.join(folder, "RES", tag)
            err = read(results + ".ERR") or b""
            if b"[fault not reached]" in err:
                reached_end.setdefault(case.name, call)
                continue
            if case.name in reached_end:
                continue
            failures.rows += 1
            row = f"{tag} {case.name}, write #{call}"
            state = folder_state(os.path.join(folder, tag))
            event = state.get("QARL.CFG")
            failures.expect(row, "the event file old or new", event in (old, text), True)
            beside = sorted(name for name in state if "/" not in name and name not in ("QARL.CFG", "QARL.SCD"))
            failures.expect(row, "nothing left beside it", beside, ["ED", "TMP"])
            copies = {name: data for name, data in state.items() if name.startswith("TMP/") and data is not None}
            kept = KEPT_COPY.search(err)
            if kept:
                copy = kept.group(1).decode("ascii").split("\\", 2)[2].upper().replace("\\", "/")
                failures.expect(row, "the kept copy holds the edit", copies, {copy: text})
            else:
                failures.expect(row, "no copy left", copies, {})
            if event != text and (b"cannot save" in err or b"cannot write the report" in err):
                failures.expect(row, "an edit not saved is kept", kept is not None, True)
            if read(results + ".LVL") == b"0\r\n" and b"[ended by Ctrl-C]" not in err:
                failures.expect(row, "saved", event, text)
                failures.expect(row, "compiled", state.get("QARL.SCD"), expected_file(host, ("compiled", text)))
        for _, case, *_ in rows[::MOST_WRITES]:
            failures.expect(case.name, "a run past its last write", case.name in reached_end, True)
        print("writes per run: " + ", ".join(f"{name} {call - 1}" for name, call in reached_end.items()))
    finally:
        shutil.rmtree(folder)
    return failures.finish()


# The manual pages' DOS examples (their C:\> transcripts), run as shown in
# one folder, the pages in this order: TQSHOW's shows the schedule
# TARQUEL's made. TYPE writes the file it shows; TQEDIT's example needs a
# person at the keyboard and is passed over.
MANUAL_PAGES = ["tarquel", "tarquel-show", "tarquel-check", "tarquel-edit"]
PROMPT_LINE = re.compile(r"^C:\\([A-Z\\]*)>(.*)$")


def manual_examples(build, runner):
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    import man_examples  # pylint: disable=import-outside-toplevel
    failures = Failures()
    with tempfile.TemporaryDirectory() as folder:
        stage(build, folder, ["TARQUEL", "TQSHOW", "TQCHECK", "LAUNCH"])
        lines = []
        runs = []
        for page in MANUAL_PAGES:
            with open(os.path.join(build, "man", page + ".1"), encoding="utf-8") as f:
                blocks = man_examples.examples(f.read(), dos=True)
            for _, block in blocks:
                commands = []
                for line in block:
                    prompt = PROMPT_LINE.match(line)
                    if prompt:
                        commands.append((prompt.group(2), []))
                    elif commands:
                        commands[-1][1].append(line)
                if not commands or any(c.split()[:1] in (["TQEDIT"], ["SET"]) for c, _ in commands if c):
                    continue
                for command, shown in commands:
                    while shown and shown[-1] == "":
                        shown.pop()
                    if not command:
                        continue
                    tag = f"X{len(runs) + 1:02d}"
                    words = command.split()
                    if words[0] == "TYPE":
                        with open(os.path.join(folder, words[1]), "wb") as f:
                            f.write(b"".join(line.encode() + b"\r\n" for line in shown))
                    if words[0] in ("TARQUEL", "TQSHOW", "TQCHECK"):
                        run = (f"\\LAUNCH.COM \\RES\\{tag}.ERR M 0 \\RES\\{tag}.MEM \\{words[0]}.COM"
                               f" {' '.join(words[1:])}")
                    else:
                        run = command
                    lines.append(f"{run} > \\RES\\{tag}.OUT")
                    runs.append((page, tag, command, shown))
        failures.expect("the pages", "DOS examples to run", len(runs) > 0, True)
        run_dosbox(runner, folder, lines)
        for page, tag, command, shown in runs:
            failures.rows += 1
            results = os.path.join(folder, "RES", tag)
            printed = (read(results + ".OUT") or b"") + (read(results + ".ERR") or b"")
            got = printed.decode("ascii", "replace").replace("\r\n", "\n").split("\n")
            while got and got[-1] == "":
                got.pop()
            failures.expect(f"{tag} {page}: C:\\>{command}", "prints what the page shows",
                            man_examples.matches(shown, got) or got, True)
    return failures.finish()


def main():
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    group, build, runner = sys.argv[1:4]
    if group == "units":
        return units(build, runner)
    if group == "end-to-end" and len(sys.argv) == 5:
        return end_to_end(build, runner, sys.argv[4])
    if group == "edit" and len(sys.argv) == 5:
        return max(edit_table(build, runner, sys.argv[4]), edit_faults(build, runner, sys.argv[4]))
    if group == "faults":
        return max(faults(build, runner), fix_faults(build, runner), memory(build, runner))
    if group == "pager" and len(sys.argv) == 5:
        return pager(build, runner, sys.argv[4])
    if group == "texts":
        return texts(build)
    if group == "manual-examples":
        return manual_examples(build, runner)
    if group == "full-disk":
        return full_disk(build, runner)
    if group == "full-disk-inside":
        return full_disk_inside(build, runner)
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
