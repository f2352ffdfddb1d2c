# SPDX-License-Identifier: MIT
"""tarquel-check's JSON and SARIF reports, -q and --color, run as a user runs
them: the real program in a fresh folder, on files of every kind of finding;
and tarquel-show --format.

Usage: report_test.py BUILD-FOLDER [SARIF-SCHEMA]
With TARQUEL_RUNNER set (cmake/wine-run and its prefix, for the Windows
build), the .exe programs run through it, and the cases a Windows console
or file name cannot hold (a pseudo-terminal, a name with '"') are left out.
Without SARIF-SCHEMA (sarif-2.1.0.json), the SARIF log is validated against
REQUIRED_SARIF below, the structure that the issue's consumers read."""

import json
import os
import pty
import re
import select
import struct
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

try:
    import jsonschema
except ImportError:
    print("skipped: no python3-jsonschema")
    sys.exit(77)

RUNNER = os.environ.get("TARQUEL_RUNNER", "").split()
EXE = ".exe" if RUNNER else ""
CHECK = RUNNER + [os.path.join(sys.argv[1], "tarquel-check" + EXE)]
SHOW = RUNNER + [os.path.join(sys.argv[1], "tarquel-show" + EXE)]
EDIT = os.path.join(sys.argv[1], "tarquel-edit")
SCHEMA = sys.argv[2] if len(sys.argv) > 2 and sys.argv[2] else None
DEADLINE = 20  # seconds for each run of the program

LONG = b"x" * 300
FILES = {
    # The first ten event lines, each with its own fault.
    "a.cfg": b"\xef\xbb\xbf; note\n7:00\n7:00 x\n25:00 3\n3:30pm 0x1A\n# hi\n7:00\t5\n7:O0 5\n18.45 3\n007:00 3\n",
    # What is found past the first fault, and past the tenth line.
    "b.cfg": b"24:15 3\n7:00 -3\n8:00 1\n8:00 1\n8:00 2\n  ; x\n7:00 \x01\n9:00 1 " + LONG +
             b"\n9:10 ,5\n7:01 1\n7:02 0x1A\n13:15:00 3\n9pm 21:00\n12:00 1\x1amore\n",
    "c.cfg": b"; only a comment\n",
    "d.cfg": "7:00 1\r\n".encode("utf-16-le"),
    "e.cfg": b"",
    "good.cfg": b"7:00 1\n",
}
if not RUNNER:
    # A name and a word that are no UTF-8, and a quote in the name.
    FILES[b'n\xe9"q.cfg'] = b"\xe9:00 3\n8:00 4\n"
else:
    # A word that is no UTF-8.
    FILES["w.cfg"] = b"\xe9:00 3\n8:00 4\n"

# What a code-scanning service reads of a SARIF log: the fallback schema.
def _object(required, **properties):
    return {"type": "object", "required": required, "properties": properties}


def _list(item):
    return {"type": "array", "items": item}


REGION = _object(["startLine", "startColumn"], startLine={"minimum": 1}, startColumn={"minimum": 1})
LOCATION = _object(["physicalLocation"], physicalLocation=_object(
    ["artifactLocation"], artifactLocation=_object(["uri"]), region=REGION))
RESULT = _object(["ruleId", "level", "message", "locations"], level={"enum": ["error", "warning", "note"]},
                 message=_object(["text"]), locations=_list(LOCATION))
DRIVER = _object(["name", "version", "rules"], rules=_list(_object(["id", "shortDescription"])))
REQUIRED_SARIF = _object(["$schema", "version", "runs"], version={"const": "2.1.0"},
                         runs=dict(_list(_object(["tool", "results"], tool=_object(["driver"], driver=DRIVER),
                                                 results=_list(RESULT))), minItems=1))


def run(args, cwd, env=None):
    done = subprocess.run(CHECK + args, cwd=cwd, capture_output=True, timeout=DEADLINE, env=env)
    return lf(done)


def lf(done):
    """The Windows console's CR LF as LF, the other programs' line end."""
    if RUNNER:
        done.stdout = done.stdout.replace(b"\r\n", b"\n")
        done.stderr = done.stderr.replace(b"\r\n", b"\n")
    return done


def run_in_pty(args, cwd, env):
    """Runs tarquel-check with its standard output on a pseudo-terminal;
    returns what it wrote there and its exit status."""
    main, side = pty.openpty()
    child = subprocess.Popen(CHECK + args, cwd=cwd, stdin=subprocess.DEVNULL, stdout=side,
                             stderr=subprocess.PIPE, env=env)
    os.close(side)
    shown = b""
    end = time.monotonic() + DEADLINE
    while time.monotonic() < end:
        ready, _, _ = select.select([main], [], [], end - time.monotonic())
        if not ready:
            break
        try:
            got = os.read(main, 4096)
        except OSError:  # the terminal's other side has closed
            break
        if not got:
            break
        shown += got
    os.close(main)
    status = child.wait(timeout=max(1, end - time.monotonic()))
    return shown.replace(b"\r\n", b"\n"), status


def apply_fixes(data, fixes):
    """The file's bytes with each fix's span of its line replaced."""
    lines = data.split(b"\n")
    by_line = {}
    for fix in fixes:
        by_line.setdefault(fix["span"]["line"], {})[fix["span"]["column"]] = fix
    for number, spans in by_line.items():
        line = lines[number - 1]
        for column in sorted(spans, reverse=True):
            fix = spans[column]
            start, end = column - 1, fix["span"]["end_column"] - 1
            assert line[start:end] == raw(fix["text"]), (line, fix)
            line = line[:start] + raw(fix["replacement"]) + line[end:]
        lines[number - 1] = line
    return b"\n".join(lines)


def raw(text):
    """A JSON text back to the file's bytes: \\xHH is the byte HH."""
    out = b""
    i = 0
    while i < len(text):
        if text.startswith("\\x", i) and len(text) >= i + 4:
            out += bytes([int(text[i + 2:i + 4], 16)])
            i += 4
        else:
            out += text[i].encode("utf-8")
            i += 1
    return out


class ReportTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.dir = self.folder.name
        for name, data in FILES.items():
            path = os.path.join(os.fsencode(self.dir), os.fsencode(name) if isinstance(name, str) else name)
            with open(path, "wb") as out:
                out.write(data)
        self.names = [os.fsdecode(n) if isinstance(n, bytes) else n for n in FILES]

    def tearDown(self):
        self.folder.cleanup()

    def report(self, fmt, names=None, extra=()):
        done = run(["--format=" + fmt] + list(extra) + (names or self.names), self.dir)
        # Valid UTF-8, whatever bytes the names and words hold.
        return json.loads(done.stdout.decode("utf-8", errors="strict")), done

    def test_json_names_every_kind_of_finding_with_the_counts_of_the_text_report(self):
        document, done = self.report("json")
        text = run(self.names, self.dir)
        self.assertEqual(done.returncode, text.returncode)
        self.assertEqual(done.returncode, 1)
        sarif, _ = self.report("sarif")
        rules = [rule["id"] for rule in sarif["runs"][0]["tool"]["driver"]["rules"]]
        self.assertEqual(rules[-1], "other")
        self.assertEqual(len(rules), len(set(rules)))
        seen = {f["rule"] for entry in document["files"] for f in entry["findings"]}
        # Every kind but "fixed" (--fix) and the catch-all.
        self.assertEqual(seen, set(rules) - {"fixed", "other"})
        summaries = re.findall(rb"^.*: (\d+) events?, (\d+) errors?, (\d+) warnings?$", text.stdout, re.M)
        self.assertEqual(len(summaries), len(document["files"]))
        for entry, summary in zip(document["files"], summaries):
            with self.subTest(file=entry["file"]):
                self.assertEqual([entry["events"], entry["errors"], entry["warnings"]], [int(n) for n in summary])
                self.assertEqual(entry["compiles"], entry["errors"] == 0)
                for finding in entry["findings"]:
                    self.assertEqual(finding["file"], entry["file"])
                    self.assertIn(finding["severity"], ("error", "warning", "note"))
        by_name = {entry["file"]: entry for entry in document["files"]}
        odd = "w.cfg" if RUNNER else 'n\\xE9"q.cfg'
        self.assertEqual(set(by_name), {"a.cfg", "b.cfg", "c.cfg", "d.cfg", "e.cfg", odd, "good.cfg"})
        empty = by_name["e.cfg"]["findings"]
        self.assertEqual((empty[0]["line"], empty[0]["column"], empty[0]["rule"]), (None, None, "no-event"))
        word = by_name[odd]["findings"][0]
        self.assertEqual(word["message"], "Invalid time format '\\xE9:00': '\\xE9' is not a digit; "
                                          "a time is H:MM or HH:MM")

    def test_every_finding_of_the_examples_has_its_rule(self):
        examples = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")
        names = sorted(n for n in os.listdir(examples) if n.endswith(".cfg"))
        for name in names:
            shutil.copy(os.path.join(examples, name), self.dir)
        for extra in ([], ["--fix"]):
            with self.subTest(extra=extra):
                document, _ = self.report("json", names, extra)
                others = [(entry["file"], f["line"], f["message"]) for entry in document["files"]
                          for f in entry["findings"] if f["rule"] == "other"]
                self.assertEqual(others, [])
                self.assertTrue(any(entry["findings"] for entry in document["files"]))

    def test_sarif_names_an_absolute_path_as_a_file_uri(self):
        path = os.path.join(self.dir, "a.cfg")
        # Under Wine, a drive letter and '\\' as the Windows programs see a path.
        given, uri = (("Z:" + path.replace("/", "\\"), "file:///Z:" + path) if RUNNER else (path, "file://" + path))
        log = json.loads(run(["--format=sarif", given], self.dir).stdout)
        location = log["runs"][0]["results"][0]["locations"][0]["physicalLocation"]
        self.assertEqual(location["artifactLocation"]["uri"], uri)

    def test_json_fixes_make_what_fix_writes(self):
        for name in ("a.cfg", "b.cfg"):
            with self.subTest(file=name):
                document, _ = self.report("json", [name])
                fixes = [f["fix"] for f in document["files"][0]["findings"] if "fix" in f]
                self.assertTrue(fixes)
                with open(os.path.join(self.dir, name), "rb") as held:
                    data = held.read()
                fixed = apply_fixes(data, fixes)
                self.assertEqual(run(["--fix", name], self.dir).returncode, 1)
                with open(os.path.join(self.dir, name), "rb") as held:
                    self.assertEqual(fixed, held.read())

    def test_json_with_fix_has_the_fixed_files_findings(self):
        document, done = self.report("json", ["a.cfg"], ["--fix"])
        self.assertEqual(done.returncode, 1)
        rules = [f["rule"] for f in document["files"][0]["findings"]]
        self.assertEqual(rules.count("fixed"), 8)
        self.assertNotIn("comment-habit", rules)
        again, _ = self.report("json", ["a.cfg"], ["--fix"])
        self.assertNotIn("fixed", [f["rule"] for f in again["files"][0]["findings"]])
        self.assertEqual(again["files"][0]["errors"], document["files"][0]["errors"])

    def test_sarif_log_is_valid(self):
        log, done = self.report("sarif")
        self.assertEqual(done.returncode, 1)
        if SCHEMA:
            with open(SCHEMA, encoding="utf-8") as held:
                schema = json.load(held)
            jsonschema.validators.validator_for(schema)(schema).validate(log)
        else:
            print("no sarif-2.1.0.json given: validated against REQUIRED_SARIF")
        jsonschema.Draft7Validator(REQUIRED_SARIF).validate(log)
        run_ = log["runs"][0]
        rules = run_["tool"]["driver"]["rules"]
        self.assertEqual(run_["tool"]["driver"]["name"], "tarquel-check")
        document, _ = self.report("json")
        findings = [f for entry in document["files"] for f in entry["findings"]]
        self.assertEqual(len(run_["results"]), len(findings))
        for result, finding in zip(run_["results"], findings):
            self.assertEqual(rules[result["ruleIndex"]]["id"], result["ruleId"])
            self.assertEqual((result["ruleId"], result["level"], result["message"]["text"]),
                             (finding["rule"], finding["severity"], finding["message"]))
            self.assertEqual("fixes" in result, "fix" in finding)
        uris = {r["locations"][0]["physicalLocation"]["artifactLocation"]["uri"] for r in run_["results"]}
        self.assertIn("w.cfg" if RUNNER else "n%E9%22q.cfg", uris)
        fix = next(r for r in run_["results"] if r["ruleId"] == "twelve-hour-clock")["fixes"][0]
        change = fix["artifactChanges"][0]["replacements"][0]
        self.assertEqual(change, {"deletedRegion": {"startLine": 5, "startColumn": 1, "endColumn": 7},
                                  "insertedContent": {"text": "15:30"}})

    def test_exit_statuses_stay_in_every_format(self):
        cases = [(["good.cfg"], 0), (["a.cfg"], 1), (["missing.cfg"], 2), (["good.cfg", "missing.cfg"], 2)]
        for names, status in cases:
            for fmt in ("text", "json", "sarif"):
                with self.subTest(names=names, format=fmt):
                    done = run(["--format=" + fmt] + names, self.dir)
                    self.assertEqual(done.returncode, status)
                    if fmt != "text":
                        json.loads(done.stdout)
            with self.subTest(names=names, quiet=True):
                done = run(["-q"] + names, self.dir)
                self.assertEqual((done.stdout, done.returncode), (b"", status))
                self.assertEqual(done.stderr == b"", status != 2)

    def test_quiet_fix_still_fixes(self):
        done = run(["--quiet", "--fix", "a.cfg"], self.dir)
        self.assertEqual((done.stdout, done.stderr, done.returncode), (b"", b"", 1))
        with open(os.path.join(self.dir, "a.cfg"), "rb") as held:
            self.assertTrue(held.read().startswith(b"; note\n7:00\n"))

    def test_refused_combinations(self):
        cases = [
            (["--format=xml", "a.cfg"], b"tarquel-check: --format takes text, json or sarif"),
            (["--format", "a.cfg"], b"tarquel-check: --format takes text, json or sarif"),
            (["a.cfg", "--format"], b"tarquel-check: --format needs a FORMAT: text, json or sarif"),
            (["--color=sometimes", "a.cfg"], b"tarquel-check: --color takes auto, always or never"),
            (["--diff", "--format=json", "a.cfg"], b"tarquel-check: --diff prints a diff, not a JSON or SARIF report"),
            (["-q", "--diff", "a.cfg"], b"tarquel-check: --diff and -q do not go together"),
        ]
        for args, said in cases:
            with self.subTest(args=args):
                done = run(args, self.dir)
                self.assertEqual((done.returncode, done.stdout), (2, b""))
                self.assertEqual(done.stderr, said + b" (try 'tarquel-check --help')\n")
        # As the GNU tools take a long option's required argument: apart, the
        # next argument is the format, and is no file.
        for apart in (["--format", "json", "a.cfg"], ["a.cfg", "--format", "json"]):
            with self.subTest(args=apart):
                joined = run(["--format=json", "a.cfg"], self.dir)
                done = run(apart, self.dir)
                self.assertEqual((done.returncode, done.stdout, done.stderr), (1, joined.stdout, b""))
        operand = run(["--format=text", "--", "--format=json"], self.dir)
        self.assertEqual(operand.returncode, 2)
        self.assertTrue(operand.stderr.startswith(b"tarquel-check: cannot open '--format=json': "), operand.stderr)

    def test_colour_the_gnu_way(self):
        line = (b"\x1b[01m\x1b[Ka.cfg:2:1:\x1b[m\x1b[K \x1b[01;31m\x1b[Kerror:\x1b[m\x1b[K Missing errorlevel "
                b"speficification in one of your events: there is no errorlevel after '7:00'; an event line is a "
                b"time, a space and an errorlevel\n")
        plain = b"a.cfg:2:1: error: Missing errorlevel"
        base = {k: v for k, v in os.environ.items() if k not in ("NO_COLOR", "TERM")}
        colour = [(["--color=always"], None, {}, True), (["--color"], None, {}, True),
                  (["--color=always"], None, {"NO_COLOR": "1"}, True), ([], None, {}, False),
                  (["--color=auto"], None, {}, False), ([], "pty", {"TERM": "xterm"}, True),
                  ([], "pty", {}, False), ([], "pty", {"TERM": "dumb"}, False),
                  ([], "pty", {"TERM": "xterm", "NO_COLOR": "1"}, False),
                  ([], "pty", {"TERM": "xterm", "NO_COLOR": ""}, True),
                  (["--color=never"], "pty", {"TERM": "xterm"}, False),
                  (["--color=always", "--color=never"], "pty", {"TERM": "xterm"}, False)]
        for args, where, env, coloured in colour:
            if RUNNER and where == "pty":
                continue
            with self.subTest(args=args, where=where, env=env):
                if where == "pty":
                    shown, status = run_in_pty(args + ["a.cfg"], self.dir, dict(base, **env))
                else:
                    done = run(args + ["a.cfg"], self.dir, dict(base, **env))
                    shown, status = done.stdout, done.returncode
                self.assertEqual(status, 1)
                self.assertEqual(line in shown, coloured)
                self.assertEqual(plain in shown, not coloured)
                self.assertIn(b"\x1b[01;35m\x1b[Kwarning:" if coloured else b"1:1: warning:", shown)
                self.assertIn(b"\x1b[01;36m\x1b[Knote:" if coloured else b"1:1: note:", shown)
                self.assertIn(b"\na.cfg: 0 events, 10 errors, 2 warnings\n", b"\n" + shown)
        # JSON is never coloured.
        self.assertNotIn(b"\x1b", run(["--color=always", "--format=json", "a.cfg"], self.dir).stdout)


class ShowFormatTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        # Slots 1 to 3 filled (the first and last minute, the lowest and
        # highest level), the rest empty.
        filled = [(0, 0), (23 * 60 + 59, 255), (7 * 60 + 30, 3)]
        data = b"".join(struct.pack("<HBB", minutes, level, 0) for minutes, level in filled)
        self.path = os.path.join(self.folder.name, "qarl.scd")
        with open(self.path, "wb") as out:
            out.write(data + struct.pack("<HBB", 0xFFFF, 0, 0xFF) * 7)

    def tearDown(self):
        self.folder.cleanup()

    def show(self, *args):
        return lf(subprocess.run(SHOW + list(args), capture_output=True, timeout=DEADLINE))

    def test_json_has_the_ten_slots(self):
        done = self.show("--format=json", self.path)
        self.assertEqual(done.returncode, 0)
        document = json.loads(done.stdout)
        self.assertEqual(document["file"], self.path)
        self.assertEqual(document["events"], 3)
        slots = [(s["slot"], s["time"], s["level"], s["empty"]) for s in document["slots"]]
        self.assertEqual(slots[:4], [(1, "00:00", 0, False), (2, "23:59", 255, False), (3, "07:30", 3, False),
                                     (4, None, None, True)])
        self.assertEqual([s[0] for s in slots], list(range(1, 11)))
        self.assertTrue(all(s[1:] == (None, None, True) for s in slots[3:]))

    def test_formats_are_the_options_of_their_names(self):
        for fmt, option in (("events", "--events"), ("sorted", "--sorted"), ("table", None)):
            with self.subTest(format=fmt):
                named = self.show("--format=" + fmt, self.path)
                same = self.show(*([option] if option else []), self.path)
                self.assertEqual((named.returncode, named.stdout, named.stderr), (0, same.stdout, b""))
        for bad in ("--format=xml", "--format="):
            with self.subTest(format=bad):
                done = self.show(bad, self.path)
                self.assertEqual((done.returncode, done.stdout), (2, b""))
                self.assertEqual(done.stderr, b"tarquel-show: --format takes table, events, sorted or json "
                                              b"(try 'tarquel-show --help')\n")
        apart = self.show(self.path, "--format", "json")
        joined = self.show("--format=json", self.path)
        self.assertEqual((apart.returncode, apart.stdout, apart.stderr), (0, joined.stdout, b""))
        for args, said in (([self.path, "--format"], b"--format needs a FORMAT: table, events, sorted or json"),
                           (["--format=json", "--events", self.path],
                            b"--format and --events or --sorted, or two formats, do not go together")):
            with self.subTest(args=args):
                done = self.show(*args)
                self.assertEqual((done.returncode, done.stdout), (2, b""))
                self.assertEqual(done.stderr, b"tarquel-show: " + said + b" (try 'tarquel-show --help')\n")
        refused = self.show("--format=json", self.path + ".missing")
        self.assertEqual((refused.returncode, refused.stdout), (1, b""))


@unittest.skipIf(RUNNER, "the editor is a shell script")
class EditColourTest(unittest.TestCase):
    def test_the_edit_report_takes_color(self):
        with tempfile.TemporaryDirectory() as folder:
            editor = os.path.join(folder, "editor")
            with open(editor, "w", encoding="ascii") as out:
                out.write("#!/bin/sh\nprintf '25:00 1\\n' > \"$1\"\n")
            os.chmod(editor, 0o755)
            env = dict(os.environ, EDITOR=editor, TERM="xterm")
            env.pop("VISUAL", None)
            line = b"\x1b[01m\x1b[Kqarl.cfg:1:1:\x1b[m\x1b[K \x1b[01;31m\x1b[Kerror:\x1b[m\x1b[K Invalid time format"
            for args, coloured in ((["--color=always"], True), (["--color=never"], False), ([], False)):
                with self.subTest(args=args):
                    with open(os.path.join(folder, "qarl.cfg"), "wb") as out:
                        out.write(b"7:00 1\n")
                    done = subprocess.run([EDIT, "-n"] + args, cwd=folder, stdin=subprocess.DEVNULL,
                                          capture_output=True, env=env, timeout=DEADLINE)
                    self.assertEqual(done.returncode, 1)
                    self.assertEqual(line in done.stdout, coloured)
                    self.assertEqual(b"qarl.cfg:1:1: error: Invalid time format" in done.stdout, not coloured)
            bad = subprocess.run([EDIT, "--color=sometimes"], cwd=folder, capture_output=True, env=env,
                                 timeout=DEADLINE)
            self.assertEqual((bad.returncode, bad.stderr),
                             (2, b"tarquel-edit: unknown option '--color=sometimes' (try 'tarquel-edit --help')\n"))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
