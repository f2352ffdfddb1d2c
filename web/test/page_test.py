#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The page in headless Chromium against the native programs.

    page_test.py PAGE.html NATIVE_BUILD SOURCE_DIR

Opens the page from file://, then every example, every file of the fuzz
corpora and four 1 MiB files through its event-file input, and compares
#report with tarquel-check's output byte for byte; types a fix into the
editor and sees the error go; downloads the schedule and the edited event
file and compares their bytes with what tarquel writes; opens schedules and
compares the view with tarquel-show. Prints the load and check times and
the path of a screenshot of the page.
"""
import concurrent.futures
import hashlib
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.common.exceptions import TimeoutException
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
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    page, native, source = (pathlib.Path(a).resolve() for a in sys.argv[1:])
    for program in ("tarquel", "tarquel-check", "tarquel-show", "bench/make_event_file"):
        if not (native / program).exists():
            sys.exit(f"no {program} in {native}: build the default preset first")
    failures = []
    with tempfile.TemporaryDirectory(prefix="tarquel-page-") as work_name:
        work = pathlib.Path(work_name)
        driver = start_chromium(work)
        try:
            run_tests(driver, page, native, source, work, failures)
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


def native_compile(native, bytes_, work):
    room = work / "compile"
    shutil.rmtree(room, ignore_errors=True)
    room.mkdir()
    (room / "qarl.cfg").write_bytes(bytes_)
    subprocess.run([native / "tarquel"], cwd=room, capture_output=True, check=True)
    return (room / "qarl.scd").read_bytes()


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


def run_tests(driver, page, native, source, work, failures):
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
        expected = list(pool.map(lambda f: hashlib.sha256(native_check(native, f)).hexdigest(), files + bench))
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
    fixture.write_bytes(fixed)
    expected = native_check(native, fixture).decode("latin-1")
    try:
        WebDriverWait(driver, 10, poll_frequency=0.02).until(
            lambda d: d.find_element(By.ID, "report").get_attribute("textContent") == expected)
    except TimeoutException:
        failures.append(f"after typing the fix #report is {driver.find_element(By.ID, 'report').text!r}")
    if ": error: " in expected:
        failures.append("the fixed fixture still has an error")

    # Its schedule and the edited file, downloaded.
    downloads = work / "downloads"
    driver.find_element(By.ID, "download-schedule").click()
    schedule = wait_for_download(downloads, "tally.scd")
    if schedule != native_compile(native, fixed, work):
        failures.append(f"the downloaded schedule {schedule and schedule.hex()} differs from what tarquel writes")
        return
    Select(driver.find_element(By.ID, "line-end")).select_by_value("lf")
    driver.find_element(By.ID, "download-events").click()
    if wait_for_download(downloads, "tally.cfg") != fixed.replace(b"\r\n", b"\n"):
        failures.append("the downloaded event file does not hold the edit with LF line ends")

    # Schedules as tarquel-show shows them: the downloaded one, and one byte
    # too long.
    long_one = work / "long.scd"
    long_one.write_bytes(schedule + b"\0")
    for file in (downloads / "tally.scd", long_one):
        shown = open_file(driver, "#schedule-file", file, AFTER_SHOW)
        result = subprocess.run([native / "tarquel-show", file.name], cwd=file.parent, capture_output=True, check=False)
        if shown.encode() != (result.stdout if result.returncode == 0 else result.stderr):
            failures.append(f"{file.name}: the schedule view differs from tarquel-show: {shown!r}")

    open_file(driver, "#event-file", source / "examples/traps.cfg", AFTER_CHECK)
    screenshot = page.parent / "tarquel-check-screenshot.png"
    driver.save_screenshot(str(screenshot))
    print(f"screenshot: {screenshot}")


if __name__ == "__main__":
    main()
