#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The manual pages' examples, run as shown.

    man_examples.py BUILD PAGE...

runs the Linux examples of each PAGE (its EXAMPLES section, the text for
Linux) with BUILD's programs on the path, in one fresh folder, the pages in
the order given (tarquel-show(1) shows the schedule tarquel(1) made), and
fails on a line that differs from what the page shows. An example without
a "$ " line is the file named by the last .B or .I before it; a "$ "
line runs in bash, with the status of one command reaching the next; a
line "..." stands for any lines up to the one after it. Examples that need
a person at a terminal (tarquel-edit's) are passed over. The DOS examples
are run in DOSBox by tests/dos/dos_test.py, with the parser here."""

import os
import re
import subprocess
import sys
import tempfile

ESCAPES = [(r"\fB", ""), (r"\fI", ""), (r"\fR", ""), (r"\fP", ""), (r"\(aq", "'"), (r"\-", "-"), (r"\&", ""),
           (r"\e", "\\")]


def unescape(line):
    """Line of a manual page's .EX block as the reader sees it."""
    out = []
    i = 0
    while i < len(line):
        for escape, text in ESCAPES:
            if line.startswith(escape, i):
                out.append(text)
                i += len(escape)
                break
        else:
            out.append(line[i])
            i += 1
    return "".join(out)


def examples(source, dos):
    """The EXAMPLES section of the page Source for DOS or for Linux, as a
    list of (name, lines): each .EX block, unescaped, with the name of the
    last .B or .I before it. The text for the other system (.if \\n[DOS],
    .if !\\n[DOS], .ie and .el) is left out."""
    blocks = []
    shown = True
    inside = False
    name = None
    block = None
    for line in source.split("\n"):
        condition = re.match(r"^\.(if|ie) (!?)\\n\[DOS\] \\\{\\$", line)
        if condition:
            shown = (condition.group(2) == "") == dos
            continue
        if line == ".el \\{\\":
            shown = not shown
            continue
        if line == ".\\}":
            shown = True
            continue
        if not shown:
            continue
        if line.startswith(".SH "):
            inside = line == ".SH EXAMPLES"
            continue
        if not inside:
            continue
        if block is not None:
            if line == ".EE":
                blocks.append((name, block))
                block = None
            else:
                block.append(unescape(line))
        elif line == ".EX":
            block = []
        elif re.match(r"^\.(B|I) \S+$", line):
            name = line.split()[1]
    return blocks


def matches(want, got):
    """Whether the lines Got are the lines Want, where a line "..." in Want
    stands for any lines up to the one after it."""
    j = 0
    for i, line in enumerate(want):
        if line == "...":
            if i + 1 == len(want):
                return True
            while j < len(got) and got[j] != want[i + 1]:
                j += 1
            continue
        if j >= len(got) or got[j] != line:
            return False
        j += 1
    return j == len(got)


def run_linux(build, page, blocks, folder):
    """Runs Blocks in Folder; returns the faults."""
    faults = []
    for name, lines in blocks:
        if not any(line.startswith("$ ") for line in lines):
            if name is None:
                faults.append(f"{page}: an example that is neither a file nor a transcript")
                continue
            with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
                f.write("".join(line.replace("<TAB>", "\t") + "\n" for line in lines))
            continue
        if any("tarquel-edit" in line for line in lines if line.startswith("$ ")):
            continue
        script = ["last=0"]
        for line in lines:
            if line.startswith("$ "):
                script += ["printf '%s\\n' " + shell_quote(line), "(exit $last)", line[2:], "last=$?"]
        result = subprocess.run(["bash", "-c", "\n".join(script)], cwd=folder, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True,
                                env={**os.environ, "PATH": build + os.pathsep + os.environ["PATH"]},
                                timeout=60, check=False)
        got = result.stdout.split("\n")
        if got and got[-1] == "":
            got.pop()
        if not matches(lines, got):
            faults.append(f"{page}: the example shows\n" + "\n".join(lines) + "\nbut it prints\n" +
                          "\n".join(got))
    return faults


def shell_quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def main(arguments):
    build, pages = arguments[0], arguments[1:]
    faults = []
    ran = 0
    with tempfile.TemporaryDirectory() as folder:
        for page in pages:
            with open(page, encoding="utf-8") as f:
                blocks = examples(f.read(), dos=False)
            ran += sum(1 for _, lines in blocks if any(line.startswith("$ ") for line in lines))
            faults += run_linux(os.path.abspath(build), os.path.basename(page), blocks, folder)
    for fault in faults:
        print(fault)
    print(f"{ran} example transcripts, {len(faults)} faults")
    return 1 if faults or ran == 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
