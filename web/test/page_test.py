#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The page in headless Chromium against the native programs.

    page_test.py PAGE.html NATIVE_BUILD SOURCE_DIR AXE.js

Opens the page from file://, then every example, every file of the fuzz
corpora and four 1 MiB files through its event-file input, and compares
#report with tarquel-check's output byte for byte; types a fix into the
editor and sees the error go; downloads the schedule and the edited event
file and compares their bytes with what tarquel writes; opens schedules and
compares the view with tarquel-show. Runs axe-core (AXE.js) in the page
in each of its states, and drives it by keys, drops, resizes, schemes and
print media as a person would. Prints the load and check times and the
path of a screenshot of the page.
"""
import concurrent.futures
import hashlib
import os
import pathlib
import shutil
import string
import subprocess
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.common.exceptions import TimeoutException, WebDriverException
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

# Waits until a check has run since the count BEFORE, then returns the
# SHA-256 of the report as UTF-8, the report itself when it is short, and
# the check's time.
AFTER_CHECK = """
const [before, done] = arguments;
const poll = async () => {
  if (document.body.dataset.checks === before) return setTimeout(poll, 2);
  const report = document.getElementById('report').textContent;
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(report)));
  done([Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join(''), report.length < 65536 ? report : null,
    document.body.dataset.checkMs]);
};
poll();
"""
AFTER_SHOW = """
const [before, done] = arguments;
const poll = () => (document.body.dataset.shows || '0') !== before
  ? done(document.getElementById('show').textContent) : setTimeout(poll, 2);
poll();
"""


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    page, native, source, axe = (pathlib.Path(a).resolve() for a in sys.argv[1:])
    for program in ("tarquel", "tarquel-check", "tarquel-show", "bench/make_event_file"):
        if not (native / program).exists():
            sys.exit(f"no {program} in {native}: build the default preset first")
    failures = []
    with tempfile.TemporaryDirectory(prefix="tarquel-page-") as work_name:
        work = pathlib.Path(work_name)
        driver = start_chromium(work)
        try:
            run_tests(driver, page, native, source, axe, work, failures)
            for entry in driver.get_log("browser"):
                if entry["level"] == "SEVERE":
                    failures.append(f"browser console: {entry['message']}")
        finally:
            driver.quit()
    for failure in failures[:40]:
        print(failure, file=sys.stderr)
    if failures:
        sys.exit(f"{len(failures)} failures")


def start_chromium(work):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for argument in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", f"--user-data-dir={work / 'profile'}",
                     "--window-size=1280,1300"):
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
    downloads = work / "downloads"
    downloads.mkdir()
    options.add_experimental_option("prefs", {"download.default_directory": str(downloads),
                                              "download.prompt_for_download": False})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    service = Service(executable_path=shutil.which("chromedriver") or "/usr/bin/chromedriver")
    driver = webdriver.Chrome(options=options, service=service)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": str(downloads)})
    driver.set_script_timeout(60)
    return driver


def native_check(native, file):
    return subprocess.run([native / "tarquel-check", file.name], cwd=file.parent, capture_output=True,
                          check=False).stdout


def schedule_name(name):
    """The schedule tarquel writes for the event file name: qarl.scd with no -e,
    else the -e prefix upper-cased (a to z only), then .scd."""
    if name == "qarl.cfg":
        return "qarl.scd"
    prefix = name[:-4] if name.lower().endswith(".cfg") else name
    return prefix.translate(str.maketrans(string.ascii_lowercase, string.ascii_uppercase)) + ".scd"


def native_compile(native, bytes_, work):
    room = work / "compile"
    shutil.rmtree(room, ignore_errors=True)
    room.mkdir()
    (room / "qarl.cfg").write_bytes(bytes_)
    subprocess.run([native / "tarquel"], cwd=room, capture_output=True, check=True)
    return (room / "qarl.scd").read_bytes()


REPORT_SHOWN = 1 << 20  # the report bytes the page shows at most


def shown_report(report):
    """What #report holds for the report tarquel-check prints: all of it,
    or its first whole lines that fit in REPORT_SHOWN bytes."""
    return report if len(report) <= REPORT_SHOWN else report[:report.rfind(b"\n", 0, REPORT_SHOWN) + 1]


FIELDS = {}  # the file inputs, by their selectors


def open_file(driver, selector, path, script):
    """Selects path in the file input, even when it was selected before,
    and returns what script gives once the page has handled it."""
    field = FIELDS.get(selector) or FIELDS.setdefault(selector, driver.find_element(By.CSS_SELECTOR, selector))
    counter = "checks" if script is AFTER_CHECK else "shows"
    # Emptied first, since choosing the file already chosen fires no change.
    before = driver.execute_script(f"arguments[0].value = ''; return document.body.dataset.{counter} || '0'", field)
    field.send_keys(str(path))
    return driver.execute_async_script(script, before)


def wait_for_download(downloads, name):
    """The bytes of the downloaded file name, or None when none came."""
    target = downloads / name
    try:
        WebDriverWait(None, 20, poll_frequency=0.05).until(
            lambda _: target.exists() and not any(p.suffix == ".crdownload" for p in downloads.iterdir()))
    except TimeoutException:
        return None
    return target.read_bytes()


def wait_for_report(driver, native, file, bytes_, when, failures):
    """Waits until #report is what tarquel-check prints for bytes_ as file,
    and returns that."""
    file.write_bytes(bytes_)
    expected = native_check(native, file).decode("latin-1")
    try:
        WebDriverWait(driver, 10, poll_frequency=0.02).until(
            lambda d: d.find_element(By.ID, "report").get_attribute("textContent") == expected)
    except TimeoutException:
        failures.append(f"{when} #report is not what tarquel-check prints for {bytes_!r}:"
                        f" {driver.find_element(By.ID, 'report').get_attribute('textContent')!r}")
    return expected


def rename(driver, name):
    """Types name into the file-name field in place of what it holds."""
    field = driver.find_element(By.ID, "file-name")
    field.send_keys(Keys.CONTROL, "a")
    field.send_keys(name)


def run_tests(driver, page, native, source, axe, work, failures):
    driver.get(page.as_uri())
    WebDriverWait(driver, 30, poll_frequency=0.02).until(
        lambda d: d.execute_script("return document.body.dataset.ready"))
    print(f"page: {page.stat().st_size} bytes, ready {driver.execute_script('return document.body.dataset.ready')} ms"
          " after navigation")
    inputs = driver.find_elements(By.CSS_SELECTOR, "input[type=file]:not([accept='.scd'])")
    if [i.get_attribute("id") for i in inputs] != ["event-file"]:
        failures.append("the page has not exactly one file input for event files")

    # Every fixture through the real file input.
    files = sorted((source / "examples").glob("*.cfg"))
    files += sorted(f for f in (source / "fuzz/corpus").glob("*/*") if f.is_file())
    bench = []
    for kind, *size in (("ten",), ("mixed", "1048576"), ("line", "1048576")):
        file = work / f"bench-{kind}.cfg"
        subprocess.run([native / "bench/make_event_file", kind, *size, file], check=True)
        bench.append(file)
    # A name that is not ASCII: the report shows its UTF-8 bytes escaped.
    (work / "names").mkdir()
    files.append(work / "names" / "n\u00e4chte.cfg")
    shutil.copyfile(source / "examples/traps.cfg", files[-1])
    bench.append(work / "every-line-an-event.cfg")  # a finding on every line after the tenth
    bench[-1].write_bytes(b"".join(b"%d:%02d %d\r\n" % (i % 24, i % 60, i % 256) for i in range(104858)))
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        expected = list(pool.map(lambda f: hashlib.sha256(shown_report(native_check(native, f))).hexdigest(),
                                 files + bench))
    for file, expected_digest in zip(files + bench, expected):
        digest, _, check_ms = open_file(driver, "#event-file", file, AFTER_CHECK)
        if digest != expected_digest:
            failures.append(f"{file}: #report differs from tarquel-check")
        if file in bench:
            print(f"{file.name}: {file.stat().st_size} bytes checked and compiled in {check_ms} ms,"
                  f" drawn in {driver.execute_script('return document.body.dataset.drawMs')} ms")
    print(f"compared #report with tarquel-check on {len(files) + len(bench)} files")

    # A fix typed into the editor: the error goes, the report follows.
    fixture = work / "fix" / "tally.cfg"
    fixture.parent.mkdir()
    fixture.write_bytes(b"7:30 4\r\n25:00 3\r\n")
    _, report, _ = open_file(driver, "#event-file", fixture, AFTER_CHECK)
    if "tally.cfg:2:1: error: Invalid time format '25:00'" not in report:
        failures.append(f"the faulty fixture is not reported as faulty: {report!r}")
    editor = driver.find_element(By.ID, "editor")
    editor.click()
    editor.send_keys(Keys.CONTROL, Keys.HOME)
    editor.send_keys(Keys.DOWN, Keys.DELETE, Keys.DELETE, "23")
    fixed = b"7:30 4\r\n23:00 3\r\n"
    expected = wait_for_report(driver, native, fixture, fixed, "after typing the fix", failures)
    if ": error: " in expected:
        failures.append("the fixed fixture still has an error")

    # Its schedule and the edited file, downloaded.
    downloads = work / "downloads"
    driver.find_element(By.ID, "download-schedule").click()
    schedule = wait_for_download(downloads, schedule_name("tally.cfg"))
    if schedule != native_compile(native, fixed, work):
        failures.append(f"the downloaded schedule {schedule and schedule.hex()} differs from what tarquel writes")
        return
    # The choice of line end is for new lines: the file's own stay.
    Select(driver.find_element(By.ID, "line-end")).select_by_value("lf")
    driver.find_element(By.ID, "download-events").click()
    if wait_for_download(downloads, "tally.cfg") != fixed:
        failures.append("the downloaded event file does not hold the edit with its own CR LF line ends")

    # Schedules as tarquel-show shows them: the downloaded one, and one byte
    # too long.
    long_one = work / "long.scd"
    long_one.write_bytes(schedule + b"\0")
    for file in (downloads / schedule_name("tally.cfg"), long_one):
        shown = open_file(driver, "#schedule-file", file, AFTER_SHOW)
        result = subprocess.run([native / "tarquel-show", file.name], cwd=file.parent, capture_output=True, check=False)
        if shown.encode() != (result.stdout if result.returncode == 0 else result.stderr):
            failures.append(f"{file.name}: the schedule view differs from tarquel-show: {shown!r}")

    # Each on its own, so that one that breaks off leaves the others to run.
    for test, *arguments in ((test_fix, native, source), (test_bytes_kept, native), (test_scrolled_edit,),
                             (test_no_markup, native), (test_timeline,), (test_name_case, native),
                             (test_long_report, native), (test_axe, axe), (test_focus,), (test_history, native, source),
                             (test_drop, native), (test_finding_opens_line, native), (test_huge_and_binary, native),
                             (test_schemes_and_print,), (test_timeline_resize,), (test_live_regions,),
                             (test_whole_file_keys,), (benchmark,)):
        try:
            test(driver, *arguments, work, failures)
        except (WebDriverException, subprocess.CalledProcessError) as error:
            failures.append(f"{test.__name__} broke off: {error.msg if hasattr(error, 'msg') else error}")

    open_file(driver, "#event-file", source / "examples/traps.cfg", AFTER_CHECK)
    screenshot = page.parent / "tarquel-check-screenshot.png"
    driver.save_screenshot(str(screenshot))
    print(f"screenshot: {screenshot}")


def native_fix(native, file, bytes_):
    """What tarquel-check --fix prints for bytes_ as file, and the bytes it
    leaves there."""
    file.write_bytes(bytes_)
    printed = subprocess.run([native / "tarquel-check", "--fix", file.name], cwd=file.parent, capture_output=True,
                             check=False).stdout
    return printed.decode("latin-1"), file.read_bytes()


# What the page shows of a fix: the button's state, the fix's notes and
# the report under them, the editor's text, the line end for new lines.
FIX_SHOWN = """
const notes = document.getElementById('fix-notes');
return [document.getElementById('fix').disabled, notes.textContent, (notes.querySelector('pre') || {}).textContent,
  document.getElementById('report').textContent, document.getElementById('editor').value,
  document.getElementById('line-end').value];
"""


def test_fix(driver, native, source, work, failures):
    """Fix makes of the editor's file what tarquel-check --fix makes of it:
    the editor, the notes and the report, the downloaded file and schedule
    are what it prints and writes; the button is off while there is nothing
    to fix, and a file too large for it is left as it is, with a word."""
    folder = work / "fixes"
    (folder / "native").mkdir(parents=True)
    downloads = work / "downloads"
    utf16 = "\ufeff; Kivo\r\n7:30\t4\r\n5.45 12\r\n".encode("utf-16-le")
    # name, bytes opened, keys typed at the end before the click, the line end then chosen
    for name, opened, typed, ends in (
            ("habits-fixed.cfg", (source / "examples/habits.cfg").read_bytes(), "5h45 3", "crlf"),
            ("unicode-fixed.cfg", utf16, "", "crlf"),
            ("lf-fixed.cfg", b"# a\n12am 1\n7;15 2\n", "", "lf")):
        file = folder / name
        file.write_bytes(opened)
        open_file(driver, "#event-file", file, AFTER_CHECK)
        if driver.execute_script(FIX_SHOWN)[0]:
            failures.append(f"{name}: Fix is off for a file with fixes")
        if typed:
            editor = driver.find_element(By.ID, "editor")
            editor.click()
            editor.send_keys(Keys.CONTROL, Keys.END)
            editor.send_keys(typed)
            wait_for_report(driver, native, folder / "native" / name, opened + typed.encode(), f"{name}: typed", failures)
        printed, fixed = native_fix(native, folder / "native" / name, opened + typed.encode())
        checks = driver.execute_script("return document.body.dataset.checks")
        driver.find_element(By.ID, "fix").click()
        WebDriverWait(driver, 10, poll_frequency=0.02).until(
            lambda d: d.execute_script("return document.body.dataset.checks") != checks)
        off, _, notes, report, text, line_end = driver.execute_script(FIX_SHOWN)
        if (notes or "") + report != printed:
            failures.append(f"{name}: the notes and the report after Fix are {(notes or '') + report!r},"
                            f" not what tarquel-check --fix prints, {printed!r}")
        if text != fixed.decode("latin-1").replace("\r\n", "\n").replace("\r", "\n"):
            failures.append(f"{name}: the editor shows {text!r} after Fix, not {fixed!r}")
        if not off or line_end != ends:
            failures.append(f"{name}: after Fix the button is {'off' if off else 'on'} and new lines end with {line_end}")
        driver.find_element(By.ID, "download-events").click()
        if (got := wait_for_download(downloads, name)) != fixed:
            failures.append(f"{name}: the fixed file downloads as {got!r}, not as tarquel-check --fix writes it, {fixed!r}")
        if ": error: " not in printed:
            driver.find_element(By.ID, "download-schedule").click()
            schedule = wait_for_download(downloads, schedule_name(name))
            if schedule != native_compile(native, fixed, work):
                failures.append(f"{name}: after Fix the schedule downloads as {schedule and schedule.hex()}")

    # Nothing to fix: the button is off; an edit made just before a click
    # is fixed with the rest, or leaves nothing to fix, which the page says.
    nothing = folder / "nothing.cfg"
    nothing.write_bytes(b"7:30 4\r\n")
    open_file(driver, "#event-file", nothing, AFTER_CHECK)
    if not driver.execute_script(FIX_SHOWN)[0]:
        failures.append("Fix is on for a file with nothing to fix")
    for typed, word, after in (("5.45 1", "fixed: '5.45' -> '5:45'", "5:45 1\n"),
                               ("5:45 1", "Nothing to fix", "5:45 1\n")):
        open_file(driver, "#event-file", source / "examples/habits.cfg", AFTER_CHECK)
        shown = driver.execute_script(f"""
const editor = document.getElementById('editor');
editor.value = '{typed}\\n';
editor.dispatchEvent(new Event('input'));
document.getElementById('fix').click();
return [document.getElementById('fix-notes').textContent, editor.value];""")
        if word not in shown[0] or shown[1] != after:
            failures.append(f"typed {typed!r} and Fix at once: the page says {shown[0]!r}, the editor shows {shown[1]!r}")

    # Larger than tarquel-check --fix takes: refused by both, left as it is.
    opened = b"5.45 1\r\n" + b";" * 65526 + b"\r\n"
    _, fixed = native_fix(native, folder / "native" / "large.cfg", opened)
    large = folder / "large.cfg"
    large.write_bytes(opened)
    open_file(driver, "#event-file", large, AFTER_CHECK)
    driver.find_element(By.ID, "fix").click()
    word = driver.find_element(By.ID, "fix-notes").get_attribute("textContent")
    if fixed != opened or "too large to fix" not in word or "65,535 bytes" not in word:
        failures.append(f"a file of {len(opened)} bytes: tarquel-check --fix {'keeps' if fixed == opened else 'fixes'}"
                        f" it, and the page says {word!r}")
    driver.find_element(By.ID, "download-events").click()
    if wait_for_download(downloads, "large.cfg") != opened:
        failures.append("a file too large to fix does not download as it was opened")


# Bytes of every kind: lone LF, lone CR, CR LF, valid UTF-8 (a no-break
# space among it), bytes that are no UTF-8, control bytes, a Ctrl-Z inside a
# line, and a last line without a line end.
KEPT = (b"7:30 1\n8:00 2\r9:00 3\r\n; caf\xc3\xa9 \xe2\x82\xac\xc2\xa0nbsp \xe9latin \x00\x01 \xf0\x9f\x98\x80\r\n"
        b"\r\n;tail\x1aafter Ctrl-Z\n\x80\xff;no end")
KEPT_TEXT = ("7:30 1\n8:00 2\n9:00 3\n; caf\u00e9 \u20ac\u00a0nbsp \ufffdlatin \u2400\u2401 \U0001f600\n"
             "\n;tail\u241aafter Ctrl-Z\n\ufffd\ufffd;no end")


def test_bytes_kept(driver, native, work, failures):
    """An untouched file downloads byte for byte, and shows its UTF-8 as
    text; after an edit each line keeps its own line end, a new line takes
    the chosen one, and what was typed is UTF-8, which is also what is
    checked."""
    downloads = work / "downloads"
    fixture = work / "kept" / "kept.cfg"
    fixture.parent.mkdir()
    fixture.write_bytes(KEPT)
    open_file(driver, "#event-file", fixture, AFTER_CHECK)
    shown = driver.execute_script("return document.getElementById('editor').value")
    if shown != KEPT_TEXT:
        failures.append(f"the editor shows {shown!r}, not {KEPT_TEXT!r}")
    driver.find_element(By.ID, "download-events").click()
    if (got := wait_for_download(downloads, "kept.cfg")) != KEPT:
        failures.append(f"the untouched file downloads as {got!r}")

    Select(driver.find_element(By.ID, "line-end")).select_by_value("crlf")
    editor = driver.find_element(By.ID, "editor")
    editor.click()
    editor.send_keys(Keys.CONTROL, Keys.HOME)
    editor.send_keys(Keys.END, " \u00e9\u20ac")
    editor.send_keys(Keys.CONTROL, Keys.END)
    editor.send_keys(Keys.ENTER, "10:00 4")
    rename(driver, "edited.cfg")
    edited = KEPT.replace(b"7:30 1\n", "7:30 1 \u00e9\u20ac\n".encode()) + b"\r\n10:00 4"
    wait_for_report(driver, native, work / "kept" / "edited.cfg", edited, "after the edit", failures)
    driver.find_element(By.ID, "download-events").click()
    if (got := wait_for_download(downloads, "edited.cfg")) != edited:
        failures.append(f"the edited file downloads as {got!r}, not {edited!r}")


# The line at the top of the editor's screen, and whether the editor holds
# only part of the file.
TOP_LINE = """
const editor = document.getElementById('editor');
const scroller = document.getElementById('editor-scroll');
const row = Math.round((scroller.scrollTop - editor.offsetTop) / 18);
return [editor.value.split('\\n')[row], editor.value.split('\\n').length];
"""


def test_scrolled_edit(driver, work, failures):
    """In a file of many lines the editor holds those around the screen: it
    shows the line scrolled to, also where lines share pixels, and a key
    typed there lands in that line, every other byte kept."""
    ends = (b"\r\n", b"\n", b"\r")
    lines = [b"; line %d" % i for i in range(20000)]
    file = work / "kept" / "long.cfg"
    file.write_bytes(b"".join(line + ends[i % 3] for i, line in enumerate(lines)))
    # A million lines are more than the scroll height holds at 18 pixels a
    # line (15,000,000 pixels at most): there the lines share the pixels.
    many = work / "kept" / "million.cfg"
    many.write_bytes(b"".join(b"; line %d\n" % i for i in range(1000000)))
    for scrolled, rows, targets in ((file, 20001, (12345, 19900, 3)), (many, 1000001, (900000, 500000, 7))):
        open_file(driver, "#event-file", scrolled, AFTER_CHECK)
        squeeze = max(1, rows * 18 / 15e6)  # how many times the lines outgrow the scroll height
        for line in targets:
            driver.execute_script(f"document.getElementById('editor-scroll').scrollTop = {line} * 18 / {squeeze}")
            try:
                WebDriverWait(driver, 5, poll_frequency=0.02).until(
                    lambda d: d.execute_script(TOP_LINE)[0] == f"; line {line}")
            except TimeoutException:
                failures.append(f"{scrolled.name}: scrolled to line {line + 1}, the editor shows"
                                f" {driver.execute_script(TOP_LINE)}")
        held = driver.execute_script(TOP_LINE)[1]
        if held > 1000:
            failures.append(f"{scrolled.name}: the editor holds {held} lines of {rows}")
    open_file(driver, "#event-file", file, AFTER_CHECK)
    driver.execute_script("document.getElementById('editor-scroll').scrollTop = 12345 * 18")
    WebDriverWait(driver, 5, poll_frequency=0.02).until(lambda d: d.execute_script(TOP_LINE)[0] == "; line 12345")
    driver.execute_script("""
const editor = document.getElementById('editor');
const at = editor.value.indexOf('; line 12345') + '; line 12345'.length;
editor.focus({ preventScroll: true });
editor.setSelectionRange(at, at);""")
    webdriver.ActionChains(driver).send_keys("!").perform()
    rename(driver, "long-edited.cfg")
    driver.find_element(By.ID, "download-events").click()
    lines[12345] += b"!"
    expected = b"".join(line + ends[i % 3] for i, line in enumerate(lines))
    if wait_for_download(work / "downloads", "long-edited.cfg") != expected:
        failures.append("a key typed in line 12346 of a long file does not download as that line's edit alone")


def test_no_markup(driver, native, work, failures):
    """Markup in a file name and in event words stays text wherever the page
    shows it: in the editor, the findings, the report, the timeline and the
    summary."""
    folder = work / "markup"
    folder.mkdir()
    file = folder / "<img src=x onerror=alert(1)>.cfg"
    file.write_bytes(b"7:30 <b>1</b>\r\n<i>8:00</i> 2\r\n9:00 3 <script>alert(2)</script>\r\n")
    digest, _, _ = open_file(driver, "#event-file", file, AFTER_CHECK)
    if digest != hashlib.sha256(shown_report(native_check(native, file))).hexdigest():
        failures.append("with markup in its name and words, #report differs from tarquel-check")
    found = driver.execute_script("return document.querySelectorAll('img, b, i, script').length")
    if found != 1:  # the page's own script
        failures.append(f"markup in a file name or event words became {found - 1} elements")


def test_timeline(driver, work, failures):
    """Labels of events at the same minute and close in time stand apart,
    with a legend; while tarquel would stop, the timeline says that no
    schedule would be written."""
    folder = work / "timeline"
    folder.mkdir()
    busy = folder / "busy.cfg"
    times = ["7:30", "8:00", "8:15", "8:05", "7:30", "12:00", "23:59", "0:00", "7:30", "8:10"]
    busy.write_bytes(b"".join(b"%s %d\r\n" % (t.encode(), i + 1) for i, t in enumerate(times)))
    faulty = folder / "faulty.cfg"
    faulty.write_bytes(b"7:30 1\r\n25:00 2\r\n")
    for file, stops in ((busy, False), (faulty, True)):
        open_file(driver, "#event-file", file, AFTER_CHECK)
        labels = driver.execute_script(
            "return Array.from(document.querySelectorAll('#timeline-bar .label'), (label) => {"
            " const r = label.getBoundingClientRect(); return [label.textContent, r.left, r.top, r.right, r.bottom]; })")
        wanted = [f"{i + 1}: {i + 1}" for i in range(len(times))] if not stops else ["1: 1"]
        if sorted(label[0] for label in labels) != sorted(wanted):
            failures.append(f"{file.name}: the timeline's labels are {[label[0] for label in labels]}, not {wanted}")
        for i, a in enumerate(labels):
            for b in labels[i + 1:]:
                if a[1] < b[3] and b[1] < a[3] and a[2] < b[4] and b[2] < a[4]:
                    failures.append(f"{file.name}: the timeline's labels {a[0]!r} and {b[0]!r} cover each other")
        note = driver.find_element(By.ID, "timeline-note").get_attribute("textContent")
        if ("no schedule would be written" in note) != stops:
            failures.append(f"{file.name}: the timeline says {note!r}")
    legend = driver.find_element(By.ID, "timeline-legend").get_attribute("textContent")
    if "slot: errorlevel" not in " ".join(legend.split()):
        failures.append(f"the timeline's legend is {legend!r}")


# Names of files the page is given, and the sentence the summary says
# of each: tarquel upper-cases what follows -e, so on Linux a name must be
# the upper-cased one to be read.
NAME_CASES = (
    ("kivo.cfg", "kivo", "KIVO.cfg", "tarquel -ekivo reads KIVO.cfg: on Linux, rename kivo.cfg to KIVO.cfg."),
    ("Kivo.CFG", "Kivo", "KIVO.cfg", "tarquel -eKivo reads KIVO.cfg: on Linux, rename Kivo.CFG to KIVO.cfg."),
    ("KIVO.cfg", "KIVO", "KIVO.cfg", "tarquel -eKIVO reads KIVO.cfg."),
    ("n\u00e4chte.cfg", "n\u00e4chte", "N\u00e4CHTE.cfg",
     "tarquel -en\u00e4chte reads N\u00e4CHTE.cfg: on Linux, rename n\u00e4chte.cfg to N\u00e4CHTE.cfg."),
    ("day.txt", "day.txt", "DAY.TXT.cfg", "tarquel -eday.txt reads DAY.TXT.cfg: on Linux, rename day.txt to DAY.TXT.cfg."),
    ("qarl.cfg", None, "qarl.cfg", "tarquel with no -e reads qarl.cfg."),
)


def test_name_case(driver, native, work, failures):
    """The summary says which name tarquel -ePREFIX reads for the file
    given, and what to rename it to; tarquel itself reads that name."""
    for name, prefix, reads, sentence in NAME_CASES:
        folder = work / "case" / name
        folder.mkdir(parents=True)
        (folder / name).write_bytes(b"7:30 1\r\n")
        open_file(driver, "#event-file", folder / name, AFTER_CHECK)
        summary = " ".join(driver.find_element(By.ID, "summary").get_attribute("textContent").split())
        if sentence not in summary:
            failures.append(f"{name}: the summary says {summary!r}, not {sentence!r}")
        (folder / name).rename(folder / reads)
        result = subprocess.run([native / "tarquel"] + ([f"-e{prefix}"] if prefix else []), cwd=folder,
                                capture_output=True, check=False)
        if result.returncode != 0:
            failures.append(f"{name}: tarquel {prefix} does not read {reads}: {result.stdout!r}")


def document_bytes(driver, work, name):
    """The editor's file as it downloads, under a name of its own."""
    rename(driver, name)
    driver.find_element(By.ID, "download-events").click()
    return wait_for_download(work / "downloads", name)


def settle(driver, checks):
    """Waits until a check has run since the count checks."""
    WebDriverWait(driver, 10, poll_frequency=0.02).until(
        lambda d: d.execute_script("return document.body.dataset.checks") != checks)


def keys(driver, *typed):
    webdriver.ActionChains(driver).send_keys(*typed).perform()


def control(driver, key, shift=False):
    chain = webdriver.ActionChains(driver).key_down(Keys.CONTROL)
    if shift:
        chain = chain.key_down(Keys.SHIFT)
    chain = chain.send_keys(key)
    if shift:
        chain = chain.key_up(Keys.SHIFT)
    chain.key_up(Keys.CONTROL).perform()


def emulate(driver, media="", **features):
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
        "media": media, "features": [{"name": k.replace("_", "-"), "value": v} for k, v in features.items()]})


def reload_page(driver):
    driver.get(driver.current_url)
    WebDriverWait(driver, 30, poll_frequency=0.02).until(lambda d: d.execute_script("return document.body.dataset.ready"))
    FIELDS.clear()


AXE_RUN = """
const done = arguments[0];
axe.run(document, { runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice'] } })
  .then((r) => done(r.violations.map((v) => [v.id, v.impact, v.nodes.map((n) => n.target.join(' '))])));
"""


def faulty_file(path):
    """A file with errors, warnings and notes, its findings more than their box shows."""
    path.write_bytes(b"; morning\r\n5.45 1\r\n7:30 300\r\n25:00 2\r\n" + b"".join(b"%d:%02d %d\r\n" % (i % 24, i, i)
                                                                             for i in range(12)))
    return path


def test_axe(driver, axe, work, failures):
    """axe-core finds no violation of WCAG 2.1 AA or its best practices in
    the empty page, with a faulty file and after Fix, in the light and the
    dark scheme."""
    script = axe.read_text()
    (work / "axe").mkdir()
    faulty = faulty_file(work / "axe" / "faulty.cfg")
    for scheme in ("light", "dark"):
        emulate(driver, prefers_color_scheme=scheme)
        reload_page(driver)
        driver.execute_script(script)
        for state in ("empty", "a faulty file", "after Fix"):
            if state == "a faulty file":
                open_file(driver, "#event-file", faulty, AFTER_CHECK)
            elif state == "after Fix":
                checks = driver.execute_script("return document.body.dataset.checks")
                driver.find_element(By.ID, "fix").click()
                settle(driver, checks)
            found = driver.execute_async_script(AXE_RUN)
            print(f"axe-core, {scheme} scheme, {state}: {len(found)} violations"
                  + "".join(f"; {v[0]} ({v[1]}, {len(v[2])})" for v in found))
            for rule, impact, targets in found:
                failures.append(f"axe-core, {scheme}, {state}: {rule} ({impact}) at {targets[:4]}")
    emulate(driver)
    reload_page(driver)


def test_focus(driver, work, failures):
    """The editor shows its focus; after a Fix that leaves nothing to fix
    the focus stays on a control."""
    file = faulty_file(work / "focus.cfg")
    open_file(driver, "#event-file", file, AFTER_CHECK)
    driver.find_element(By.ID, "editor").click()
    ring = driver.execute_script("const s = getComputedStyle(document.getElementById('editor-scroll'));"
                                 " return [s.outlineStyle, parseFloat(s.outlineWidth)]")
    if ring[0] == "none" or ring[1] < 2:
        failures.append(f"the focused editor shows no focus: its box's outline is {ring}")
    checks = driver.execute_script("const fix = document.getElementById('fix'); fix.focus();"
                                   " return document.body.dataset.checks")
    keys(driver, Keys.ENTER)
    settle(driver, checks)
    focused = driver.execute_script("return [document.activeElement.id, document.getElementById('fix').disabled]")
    if focused[0] not in ("editor", "fix") or not focused[1]:
        failures.append(f"after Fix (the button {'off' if focused[1] else 'on'}) the focus is on {focused[0] or 'the page'}")


def test_history(driver, native, source, work, failures):
    """Fix is one step of the editor's history: Ctrl+Z brings the file
    back, Ctrl+Y and Ctrl+Shift+Z redo; typed keys are undone after the
    editor's window has moved away and back."""
    folder = work / "history"
    (folder / "native").mkdir(parents=True)
    opened = (source / "examples/habits.cfg").read_bytes()
    _, fixed = native_fix(native, folder / "native" / "habits.cfg", opened)
    file = folder / "habits.cfg"
    file.write_bytes(opened)
    open_file(driver, "#event-file", file, AFTER_CHECK)
    driver.find_element(By.ID, "fix").click()
    driver.find_element(By.ID, "editor").click()
    for step, (key, shift, wanted) in enumerate((("z", False, opened), ("y", False, fixed), ("z", False, opened),
                                                ("z", True, fixed))):
        driver.execute_script("document.getElementById('editor').focus()")
        control(driver, key, shift)
        if (got := document_bytes(driver, work, f"history-{step}.cfg")) != wanted:
            failures.append(f"Fix's history, step {step + 1}: the file is {got!r}, not {wanted!r}")
    if opened == fixed:
        failures.append("habits.cfg has nothing to fix")

    lines = b"".join(b"; line %d\n" % i for i in range(3000))
    long_file = folder / "long.cfg"
    long_file.write_bytes(lines)
    open_file(driver, "#event-file", long_file, AFTER_CHECK)
    editor = driver.find_element(By.ID, "editor")
    editor.click()
    editor.send_keys(Keys.CONTROL, Keys.HOME)
    editor.send_keys(Keys.END, "abc")
    for line in (2500, 0):
        driver.execute_script(f"document.getElementById('editor-scroll').scrollTop = {line} * 18")
        WebDriverWait(driver, 5, poll_frequency=0.02).until(lambda d: (d.execute_script(TOP_LINE)[0] or "").startswith(
            f"; line {line}"))
    driver.execute_script("document.getElementById('editor').focus({ preventScroll: true })")
    control(driver, "z")
    if (got := document_bytes(driver, work, "history-long.cfg")) != lines:
        failures.append(f"typed keys undone after the window moved: the file starts {got and got[:30]!r}")
    driver.execute_script("document.getElementById('editor').focus({ preventScroll: true })")
    control(driver, "y")
    if (got := document_bytes(driver, work, "history-long-redone.cfg")) != lines.replace(b"0\n", b"0abc\n", 1):
        failures.append(f"typed keys redone: the file starts {got and got[:30]!r}")


DROP = """
const [name, bytes] = arguments;
const data = new DataTransfer();
data.items.add(new File([Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0))], name));
for (const type of ['dragenter', 'dragover', 'drop']) {
  document.getElementById('findings').dispatchEvent(new DragEvent(type, { dataTransfer: data, bubbles: true, cancelable: true }));
}
"""


def test_drop(driver, native, work, failures):
    """A file dropped on the page opens as the file inputs open it: an
    event file is checked, a schedule shown."""
    import base64
    folder = work / "drop"
    folder.mkdir()
    file = faulty_file(folder / "dropped.cfg")
    checks = driver.execute_script("return document.body.dataset.checks")
    driver.execute_script(DROP, file.name, base64.b64encode(file.read_bytes()).decode())
    settle(driver, checks)
    report = driver.find_element(By.ID, "report").get_attribute("textContent")
    if report != native_check(native, file).decode("latin-1") or driver.find_element(By.ID, "file-name").get_attribute(
            "value") != "dropped.cfg":
        failures.append(f"a dropped event file is not opened: #report is {report[:80]!r}")
    schedule = folder / "DROPPED.scd"
    schedule.write_bytes(bytes.fromhex("c2010c00" + "ffff00ff" * 9))
    shows = driver.execute_script("return document.body.dataset.shows || '0'")
    driver.execute_script(DROP, schedule.name, base64.b64encode(schedule.read_bytes()).decode())
    WebDriverWait(driver, 10, poll_frequency=0.02).until(
        lambda d: (d.execute_script("return document.body.dataset.shows") or "0") != shows)
    expected = subprocess.run([native / "tarquel-show", schedule.name], cwd=folder, capture_output=True).stdout
    if driver.find_element(By.ID, "show").get_attribute("textContent").encode() != expected:
        failures.append("a dropped schedule is not shown as tarquel-show shows it")


# Where the editor's caret stands: its line's text, its column (from 0),
# and whether that line is on the editor's screen.
CARET = """
const editor = document.getElementById('editor');
const scroller = document.getElementById('editor-scroll');
const before = editor.value.slice(0, editor.selectionStart);
const row = before.split('\\n').length - 1;
const y = editor.offsetTop + row * 18;
return [document.activeElement === editor, editor.value.split('\\n')[row], before.length - before.lastIndexOf('\\n') - 1,
  y >= scroller.scrollTop && y + 18 <= scroller.scrollTop + scroller.clientHeight];
"""


def test_finding_opens_line(driver, native, work, failures):
    """A finding, clicked or chosen with Enter, takes the editor to its line
    and column, and the editor's screen there."""
    lines = [b"; line %d" % i for i in range(600)]
    faults = {400: b"7:30 300", 50: b"  25:00 1", 599: b"; last 3pm"}
    for number, text in faults.items():
        lines[number - 1] = text
    file = work / "finding.cfg"
    file.write_bytes(b"\r\n".join(lines) + b"\r\n")
    open_file(driver, "#event-file", file, AFTER_CHECK)
    report = native_check(native, file).decode()
    for number, how in ((400, "click"), (50, "Enter"), (400, "Enter")):
        column = int(report.split(f"finding.cfg:{number}:", 1)[1].split(":", 1)[0])
        item = driver.find_element(By.CSS_SELECTOR, f".finding[data-line='{number}']")
        if how == "click":
            item.click()
        else:
            driver.execute_script("arguments[0].focus()", item)
            keys(driver, Keys.ENTER)
        WebDriverWait(driver, 5, poll_frequency=0.02).until(lambda d: d.execute_script(CARET)[0])
        focused, text, at, seen = driver.execute_script(CARET)
        if text != faults[number].decode() or at != column - 1 or not seen:
            failures.append(f"the finding at {number}:{column} ({how}) takes the caret to {text!r} column {at + 1},"
                            f" {'on' if seen else 'off'} screen")


def test_huge_and_binary(driver, native, work, failures):
    """A file past the page's limit is refused with its size and the limit,
    the old findings cleared, and the page works on; a binary file gets one
    word that it looks binary, and a text or UTF-16 file none."""
    folder = work / "huge"
    folder.mkdir()
    faulty = faulty_file(folder / "before.cfg")
    for size, said in (((1 << 30) + 1, "1.0 GiB (1,073,741,825 bytes)"), (3 << 30, "3.0 GiB (3,221,225,472 bytes)")):
        open_file(driver, "#event-file", faulty, AFTER_CHECK)
        huge = folder / f"huge-{size}.cfg"
        with open(huge, "wb") as sparse:
            sparse.truncate(size)
        open_file(driver, "#event-file", huge, AFTER_CHECK)
        note = driver.find_element(By.ID, "file-note").get_attribute("textContent")
        left = driver.execute_script("return [document.querySelectorAll('.finding[data-line]').length,"
                                     " document.getElementById('file-name').value, document.body.innerText]")
        if said not in note or "1.0 GiB (1,073,741,824 bytes)" not in note or left[0] or "before.cfg" in left[2]:
            failures.append(f"a file of {size} bytes: the page says {note!r}, with {left[0]} findings"
                            f" and the name {left[1]!r}")
        huge.unlink()
    digest, _, _ = open_file(driver, "#event-file", faulty, AFTER_CHECK)
    if digest != hashlib.sha256(native_check(native, faulty)).hexdigest() or \
            driver.find_element(By.ID, "file-note").get_attribute("textContent"):
        failures.append("after a file too large, the next file is not checked as tarquel-check checks it")

    word = "looks like a binary file"
    text = b"7:30 1\r\n" * 12
    cases = (("program", (native / "tarquel").read_bytes()[:100000], True),
             ("nul.cfg", b"7:30 1\r\n\0", True),
             ("ten-percent.cfg", b"\x01" * 10 + text[:90], False),   # one byte in ten a control byte: text
             ("eleven-percent.cfg", b"\x01" * 11 + text[:89], True),
             ("utf16.cfg", "\ufeff7:30 1\r\n".encode("utf-16-le"), False),
             ("text.cfg", text, False))
    for name, content, binary in cases:
        (folder / name).write_bytes(content)
        open_file(driver, "#event-file", folder / name, AFTER_CHECK)
        said = driver.execute_script("return document.body.innerText").count(word)
        if said != (1 if binary else 0):
            failures.append(f"{name}: the page says {said} times that it {word}")


def test_schemes_and_print(driver, work, failures):
    """The dark scheme is dark; forced colours keep the timeline's marks
    and hour lines; print shows the whole findings and report and the
    timeline, without the controls or the editor."""
    folder = work / "schemes"
    folder.mkdir()
    busy = folder / "busy.cfg"
    busy.write_bytes(b"".join(b"%d:%02d %d\r\n" % (7 + i, 5 * i, i) for i in range(8))
                     + b"".join(b"25:%02d 1\r\n" % i for i in range(60)))
    emulate(driver, prefers_color_scheme="dark")
    open_file(driver, "#event-file", busy, AFTER_CHECK)
    ground = driver.execute_script("return getComputedStyle(document.body).backgroundColor")
    channels = [int(c) for c in ground[ground.index("(") + 1:ground.index(")")].split(",")[:3]]
    if max(channels) > 60:
        failures.append(f"in the dark scheme the page's ground is {ground}")
    driver.save_screenshot(str(work.parent / "tarquel-page-dark.png")) if os.environ.get("TARQUEL_PAGE_SHOTS") else None

    emulate(driver, forced_colors="active")
    open_file(driver, "#event-file", busy, AFTER_CHECK)
    seen = driver.execute_script("""
const ground = getComputedStyle(document.body).backgroundColor;
const bar = getComputedStyle(document.getElementById('timeline-bar'));
const marks = Array.from(document.querySelectorAll('#timeline-bar .event'), (m) => getComputedStyle(m).backgroundColor);
return [ground, marks, bar.backgroundImage];""")
    if not seen[1] or any(mark in (seen[0], "rgba(0, 0, 0, 0)") for mark in seen[1]) or "gradient" not in seen[2]:
        failures.append(f"in forced colours the marks are {seen[1][:2]} on {seen[0]}, the hour lines {seen[2][:40]!r}")

    emulate(driver, media="print")
    cut = driver.execute_script("""
const shown = (id) => getComputedStyle(document.getElementById(id)).display !== 'none'
  && document.getElementById(id).getClientRects().length > 0;
const whole = (id) => { const e = document.getElementById(id); return e.scrollHeight <= e.clientHeight + 1; };
return { controls: shown('fix') || shown('event-file'), editor: shown('editor-scroll'), timeline: shown('timeline-bar'),
  findings: whole('findings'), report: whole('report'),
  marks: document.querySelectorAll('#timeline-bar .event').length };""")
    if cut != {"controls": False, "editor": False, "timeline": True, "findings": True, "report": True, "marks": 8}:
        failures.append(f"in print: {cut}")
    emulate(driver)


def test_timeline_resize(driver, work, failures):
    """Ten events 70 minutes apart, whose labels stand in one row at 1280
    px: after the window narrows to 360 px they are placed again and cover
    none of each other, and all stand within the bar."""
    file = work / "resize.cfg"
    file.write_bytes(b"".join(b"%d:%02d %d\r\n" % (i * 70 // 60, i * 70 % 60, i + 1) for i in range(10)))
    open_file(driver, "#event-file", file, AFTER_CHECK)
    size = driver.get_window_size()
    try:
        driver.set_window_size(360, size["height"])
        time.sleep(0.5)
        labels = driver.execute_script("""
const bar = document.getElementById('timeline-bar').getBoundingClientRect();
return [[bar.left, bar.right], Array.from(document.querySelectorAll('#timeline-bar .label'), (label) => {
  const r = label.getBoundingClientRect(); return [label.textContent, r.left, r.top, r.right, r.bottom]; })];""")
    finally:
        driver.set_window_size(size["width"], size["height"])
    (left, right), boxes = labels
    if len(boxes) != 10:
        failures.append(f"after a resize the timeline has {len(boxes)} labels")
    for i, a in enumerate(boxes):
        if a[1] < left - 0.5 or a[3] > right + 0.5:
            failures.append(f"after a resize the label {a[0]!r} stands out of the bar")
        for b in boxes[i + 1:]:
            if a[1] < b[3] and b[1] < a[3] and a[2] < b[4] and b[2] < a[4]:
                failures.append(f"after a resize the labels {a[0]!r} and {b[0]!r} cover each other")


WATCH_LIVE = """
window.liveChanges = {};
for (const region of document.querySelectorAll('[aria-live], [role=status], [role=alert], [role=log]')) {
  window.liveChanges[region.id] = 0;
  new MutationObserver(() => ++window.liveChanges[region.id])
    .observe(region, { childList: true, subtree: true, characterData: true, attributes: false });
}
"""


def test_live_regions(driver, work, failures):
    """Checks that change nothing a live region says announce nothing; a
    change of verdict is announced once, in one region."""
    file = work / "live.cfg"
    file.write_bytes(b"; note\r\n7:30 1\r\n")
    open_file(driver, "#event-file", file, AFTER_CHECK)
    driver.execute_script(WATCH_LIVE)
    editor = driver.find_element(By.ID, "editor")
    editor.click()
    editor.send_keys(Keys.CONTROL, Keys.HOME)
    editor.send_keys(Keys.END)
    for key in "abcdef":  # each after a pause longer than the page's, so that each is checked
        checks = driver.execute_script("return document.body.dataset.checks")
        keys(driver, key)
        settle(driver, checks)
    quiet = driver.execute_script("return window.liveChanges")
    if any(quiet.values()):
        failures.append(f"six keys in a comment changed the live regions {quiet}")
    checks = driver.execute_script("return document.body.dataset.checks")
    keys(driver, Keys.DOWN, Keys.HOME, "2")  # 27:30: tarquel would stop
    settle(driver, checks)
    time.sleep(0.3)
    changed = {k: v for k, v in driver.execute_script("return window.liveChanges").items() if v}
    if changed != {"summary": 1}:
        failures.append(f"a change of verdict changed the live regions {changed}, not #summary once")


def test_whole_file_keys(driver, work, failures):
    """In a file longer than the editor holds, Ctrl+End and Ctrl+Home go to
    the file's end and start, and Ctrl+A selects all of it: what is typed
    then replaces the whole file, and Ctrl+Z brings it back."""
    lines = b"".join(b"; line %d\r\n" % i for i in range(5000))
    file = work / "whole.cfg"
    file.write_bytes(lines)
    open_file(driver, "#event-file", file, AFTER_CHECK)
    driver.find_element(By.ID, "editor").click()
    control(driver, Keys.END)
    keys(driver, "X")
    control(driver, Keys.HOME)
    keys(driver, "Y")
    ends = b"Y" + lines + b"X"
    if (got := document_bytes(driver, work, "whole-ends.cfg")) != ends:
        failures.append(f"Ctrl+End, X, Ctrl+Home, Y: the file is {got and got[:20]!r}...{got and got[-20:]!r}")
    driver.find_element(By.ID, "editor").click()
    control(driver, "a")
    keys(driver, "7")
    if (got := document_bytes(driver, work, "whole-all.cfg")) != b"7":
        failures.append(f"Ctrl+A and a key: the file is {got and got[:40]!r}")
    driver.find_element(By.ID, "editor").click()
    control(driver, "z")
    if (got := document_bytes(driver, work, "whole-back.cfg")) != ends:
        failures.append(f"Ctrl+A, a key and Ctrl+Z: the file is {got and got[:40]!r}")


def faults_file(path, size):
    """A file of size bytes of faulty lines, each with findings."""
    pattern = b"24:00 1\r\n# x\r\n3pm 1\r\n"
    path.write_bytes((pattern * (size // len(pattern) + 1))[:size])
    return path


def test_long_report(driver, native, work, failures):
    """A report past a mebibyte: #report holds its first lines, the page
    says how much more there is, and the whole report downloads byte for
    byte."""
    file = faults_file(work / "faults.cfg", 1 << 20)
    whole = native_check(native, file)
    digest, _, _ = open_file(driver, "#event-file", file, AFTER_CHECK)
    shown = shown_report(whole)
    if digest != hashlib.sha256(shown).hexdigest() or len(shown) == len(whole):
        failures.append("a long report's #report is not its first mebibyte of lines")
    more = driver.find_element(By.ID, "report-more").get_attribute("textContent")
    if f"{len(whole) - len(shown):,} more bytes" not in more:
        failures.append(f"a long report's notice is {more!r}")
    driver.find_element(By.ID, "download-report").click()
    got = wait_for_download(work / "downloads", "faults-report.txt")
    if got != whole:
        failures.append(f"the downloaded report ({got and len(got)} bytes) is not tarquel-check's ({len(whole)} bytes)")


def renderer_memory(driver):
    """The resident memory (VmRSS) of the browser's renderer processes, the
    page's among them, in bytes."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                parents[int(entry)] = int(pathlib.Path(f"/proc/{entry}/stat").read_text().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                pass
    root = driver.service.process.pid

    def under(pid):
        while pid > 1:
            if pid == root:
                return True
            pid = parents.get(pid, 0)
        return False

    total = 0
    for pid in parents:
        try:
            command = pathlib.Path(f"/proc/{pid}/cmdline").read_bytes()
            if b"--type=renderer" not in command or b"--top-chrome-webui" in command or not under(pid):
                continue
            for line in pathlib.Path(f"/proc/{pid}/status").read_text().splitlines():
                if line.startswith("VmRSS:"):
                    total += int(line.split()[1]) * 1024
        except OSError:
            pass
    return total


# Collects the Event Timing entries of keys: each one's duration runs from
# the key to the next paint after it was handled; only entries of 16 ms and
# more are reported.
WATCH_KEYS = """
window.keyTimes = [];
new PerformanceObserver((list) => { for (const e of list.getEntries()) window.keyTimes.push(e.duration); })
  .observe({ type: 'event', durationThreshold: 16 });
"""


def key_latency(driver, field):
    """The slowest answer to ten keys typed into field, 40 ms apart, as
    Event Timing measures it."""
    driver.execute_script(WATCH_KEYS)
    element = driver.find_element(By.ID, field)
    element.click()
    for key in "1234567890":
        element.send_keys(key)
        time.sleep(0.04)
    time.sleep(1.0)
    slowest = max(driver.execute_script("return window.keyTimes"), default=0)
    return f"{slowest:.0f} ms" if slowest else "under 16 ms"


def benchmark(driver, work, failures):
    """Prints the time to open and draw files, the renderer's memory above
    the empty page, the time a key takes to answer and the time to check an
    edit. TARQUEL_PAGE_LARGE=1 adds a 100 MiB file of faults."""
    files = [("faults, 1 MiB", faults_file(work / "bench-faults.cfg", 1 << 20))]
    mixed = work / "bench-mixed.cfg"
    files.append(("mixed, 1 MiB", mixed))
    if os.environ.get("TARQUEL_PAGE_LARGE") == "1":
        files.append(("faults, 100 MiB", faults_file(work / "bench-faults-100.cfg", 100 << 20)))
    page = driver.current_url
    for what, file in files:
        driver.get(page)
        WebDriverWait(driver, 30, poll_frequency=0.02).until(
            lambda d: d.execute_script("return document.body.dataset.ready"))
        FIELDS.clear()
        driver.execute_cdp_cmd("HeapProfiler.collectGarbage", {})
        time.sleep(0.3)
        empty = renderer_memory(driver)
        peak = [empty]
        sampling = [True]

        def sample():
            while sampling[0]:
                peak[0] = max(peak[0], renderer_memory(driver))
                time.sleep(0.02)

        sampler = threading.Thread(target=sample)
        sampler.start()
        began = time.monotonic()
        open_file(driver, "#event-file", file, AFTER_CHECK)
        wall = time.monotonic() - began
        time.sleep(0.3)
        sampling[0] = False
        sampler.join()
        after = renderer_memory(driver)
        open_ms, draw_ms = driver.execute_script("return [document.body.dataset.openMs, document.body.dataset.drawMs]")
        editor_key = key_latency(driver, "editor")
        name_key = key_latency(driver, "file-name")
        checks = driver.execute_script("return document.body.dataset.checks")
        editor = driver.find_element(By.ID, "editor")
        editor.send_keys(Keys.CONTROL, Keys.HOME)
        editor.send_keys("1")
        WebDriverWait(driver, 300, poll_frequency=0.02).until(
            lambda d: d.execute_script("return document.body.dataset.checks") != checks)
        recheck = driver.execute_script(
            "return Number(document.body.dataset.checkMs) + Number(document.body.dataset.drawMs)")
        print(f"{what} ({file.stat().st_size} bytes): opened and drawn in {open_ms} ms ({wall * 1000:.0f} ms from"
              f" the file input, {draw_ms} ms of it drawing); renderer RSS {(after - empty) / 2**20:.0f} MiB above the empty page after,"
              f" {(peak[0] - empty) / 2**20:.0f} MiB at its peak; slowest key {editor_key} in the editor,"
              f" {name_key} in the file name; an edit re-checked and drawn in {recheck:.1f} ms")


if __name__ == "__main__":
    main()
