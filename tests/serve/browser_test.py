#!/usr/bin/python3
"""korvale serve in a real browser (Debian's chromium, headless, driven by
selenium): a student opens the page, types a plan with known mistakes cell
by cell with the keyboard, submits and sees the report; the instructor's
page shows the row and takes a second student's row by itself; the marks
downloaded equal `korvale mark` on the stored file. Screenshots of the
student page, the report and the instructor page at desktop and phone
widths go to SCREEN_DIR.

Usage: browser_test.py KORVALE SCREEN_DIR   (exit 77 without chromium or selenium)
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.common.exceptions import NoSuchElementException, StaleElementReferenceException
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    print("SKIP: python3-selenium is not installed")
    sys.exit(77)

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
if not (os.access(CHROMIUM, os.X_OK) and os.access(CHROMEDRIVER, os.X_OK)):
    print("SKIP: chromium or chromium-driver is not installed")
    sys.exit(77)

korvale, screens = sys.argv[1], sys.argv[2]
os.makedirs(screens, exist_ok=True)
work = tempfile.mkdtemp(prefix="korvale-browser-")
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def example(ident):
    return ('"%s",500000,3,270,20,100,"10:00:00",5,4\r\n360,50\r\n90,74\r\n200,40\r\n' % ident).encode()


with open(os.path.join(work, "NAVEX07.DTA"), "wb") as f:
    f.write(example("07"))
with open(os.path.join(work, "NAVEX#3.DTA"), "wb") as f:
    f.write(example("#3"))

server = subprocess.Popen([korvale, "serve", "--listen", "127.0.0.1:0", "--answers", "answers.csv",
                           "NAVEX07.DTA", "NAVEX#3.DTA"], cwd=work, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True)
students = instructor = None
for line in server.stdout:
    if line.startswith("Students:"):
        students = line.split()[1]
    if line.startswith("Instructor:"):
        instructor = line.split()[1]
        break
assert students and instructor, "the server printed no addresses"

options = webdriver.ChromeOptions()
options.binary_location = CHROMIUM
for arg in ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--hide-scrollbars",
            "--user-data-dir=" + os.path.join(work, "chromium-profile")]:
    options.add_argument(arg)
if os.geteuid() == 0:
    options.add_argument("--no-sandbox")  # chromium's sandbox refuses root
driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)


def waiter(d):
    # A page being replaced by the next one leaves stale elements: look again.
    return WebDriverWait(d, 10, ignored_exceptions=(NoSuchElementException, StaleElementReferenceException))


wait = waiter(driver)
# A second browser without JavaScript (old phones): the plain form posts.
plain_options = webdriver.ChromeOptions()
plain_options.binary_location = CHROMIUM
for arg in options.arguments:
    if not arg.startswith("--user-data-dir="):
        plain_options.add_argument(arg)
plain_options.add_argument("--user-data-dir=" + os.path.join(work, "chromium-plain"))
plain_options.add_argument("--blink-settings=scriptEnabled=false")
plain = webdriver.Chrome(service=Service(CHROMEDRIVER), options=plain_options)


def size(width, height):
    driver.set_window_size(width, height)
    # The window's outer size holds no chrome in headless mode, but check.
    inner = driver.execute_script("return [window.innerWidth, window.innerHeight]")
    if inner != [width, height]:
        driver.set_window_size(2 * width - inner[0], 2 * height - inner[1])


def shot(name):
    driver.save_screenshot(os.path.join(screens, name + ".png"))


def type_plan(name, cells):
    """Types the name, then every cell in Tab order, checking that order."""
    driver.find_element(By.ID, "student").send_keys(name)
    first = driver.find_element(By.ID, cells[0][0])
    first.click()
    for i, (field, value) in enumerate(cells):
        active = driver.switch_to.active_element
        check(active.get_attribute("id") == field, "Tab order: %s expected, at %s" % (field, active.get_attribute("id")))
        active.send_keys(value)
        if i + 1 < len(cells):
            active.send_keys(Keys.TAB)


try:
    # Ann at desktop width: the exercise 07, every cell, known mistakes.
    # The plan: TH 348, 090, 211; leg times 08:16, 10:00, 07:05.
    size(1280, 800)
    driver.get(students)
    check("NAVEX" in driver.find_element(By.CLASS_NAME, "head").text, "the exercise head is shown")
    check(driver.find_element(By.ID, "x").get_attribute("value") == "0", "exercise 07 chosen first")
    shot("student-desktop")
    # A cell the table would drop is refused beside it, live.
    th1 = driver.find_element(By.ID, "th1")
    th1.send_keys("361")
    wait.until(lambda d: d.find_element(By.ID, "th1-problem").text != "")
    check(driver.find_element(By.ID, "th1-problem").text == '"361" is above 360', "the live check of TH")
    shot("student-refused-cell-desktop")
    th1.clear()
    ann = [("tt1", "360"), ("th1", "345"), ("gs1", "87"), ("mm1", "8"), ("ss1", "22"),
           ("tt2", "90"), ("th2", "100"), ("gs2", "88"), ("mm2", "10"), ("ss2", "0"),
           ("tt3", "200"), ("th3", "211"), ("gs3", "80"), ("mm3", "7"), ("ss3", "0")]
    type_plan("Ann <b>Lee</b>", ann)
    # Minutes typed as 8 are shown as two digits when the cell is left.
    wait.until(lambda d: d.find_element(By.ID, "mm1").get_attribute("value") == "08")
    driver.find_element(By.ID, "ss3").send_keys(Keys.ENTER)
    wait.until(lambda d: d.find_element(By.TAG_NAME, "h1").text == "Penalty report")
    body = driver.find_element(By.TAG_NAME, "body").text
    check("Ann <b>Lee</b>" in body, "the name is shown as text")
    total_row = driver.find_element(By.ID, "total").text
    check(total_row == "19", "total 19 (2 + 16 heading, 1 time), page says %s" % total_row)
    pens = [td.text for td in driver.find_elements(By.CSS_SELECTOR, "table.report tbody td.pen")]
    check(pens == ["2", "1", "16", "0", "0", "0"], "the penalties per leg: %s" % pens)
    shot("report-desktop")

    # The instructor's page shows Ann; Bob's row comes by itself.
    driver.get(instructor)
    rows = driver.find_elements(By.CSS_SELECTOR, "#class tbody tr")
    check(len(rows) == 1 and "Ann <b>Lee</b>" in rows[0].text and " 18 1 19" in rows[0].text,
          "the class table shows Ann: %s" % [r.text for r in rows])
    shot("instructor-desktop")

    # Bob at phone width, exercise #3 (the true tracks given, no TT cells).
    size(390, 844)
    driver.get(students + "?x=1")
    check(driver.find_elements(By.ID, "tt1") == [], "no TT cell where the tracks are given")
    check("360" in driver.find_element(By.CSS_SELECTOR, "td.given").text, "the given true track")
    shot("student-phone")
    bob = [("th1", "348"), ("gs1", "90"), ("mm1", "08"), ("ss1", "16"),
           ("th2", "90"), ("gs2", "100"), ("mm2", "9"), ("ss2", "30"),
           ("th3", "200"), ("gs3", "95"), ("mm3", "7"), ("ss3", "5")]
    type_plan("Bob", bob)
    driver.find_element(By.CSS_SELECTOR, "button.send").click()
    wait.until(lambda d: d.find_element(By.TAG_NAME, "h1").text == "Penalty report")
    shot("report-phone")
    driver.get(instructor)
    shot("instructor-phone")

    # A third student posts without the browser; the open page shows it.
    size(1280, 800)
    driver.get(instructor)
    form = urllib.parse.urlencode({"exercise": "0", "student": "Cy", "th1": "348", "mm1": "8", "ss1": "16"}).encode()
    urllib.request.urlopen(students + "submit", form).read()
    wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, "#class tbody tr")) == 3)
    check(driver.find_element(By.ID, "count").text == "Submitted: 3", "the count updates by itself")

    # Dee without JavaScript: a refused cell comes back beside the cell, what
    # was typed kept; corrected, the plan is stored and the report shown.
    plain.set_window_size(390, 844)
    plain.get(students)
    plain.find_element(By.ID, "student").send_keys("Dee")
    plain.find_element(By.ID, "th1").send_keys("400")
    plain.find_element(By.ID, "mm1").send_keys("75")
    plain.find_element(By.CSS_SELECTOR, "button.send").click()
    waiter(plain).until(lambda d: d.find_element(By.ID, "th1-problem").text != "")
    check(plain.find_element(By.ID, "th1-problem").text == '"400" is above 360', "the refused TH without script")
    check(plain.find_element(By.ID, "mm1-problem").text == '"75" is above 59', "the refused minutes without script")
    check(plain.find_element(By.ID, "th1").get_attribute("value") == "400", "the typed TH is kept")
    plain.save_screenshot(os.path.join(screens, "student-refused-without-script-phone.png"))
    for field, value in (("th1", "345"), ("mm1", "8")):
        plain.find_element(By.ID, field).clear()
        plain.find_element(By.ID, field).send_keys(value)
    plain.find_element(By.CSS_SELECTOR, "button.send").click()
    waiter(plain).until(lambda d: d.find_element(By.TAG_NAME, "h1").text == "Penalty report")
    check("STUDENT: Dee" in plain.find_element(By.TAG_NAME, "body").text, "Dee's report without script")

    # The marks downloaded are korvale mark's for the stored file.
    for kind, args in (("csv", ["--csv"]), ("pdf", ["--pdf", "-"])):
        downloaded = urllib.request.urlopen(instructor + "/marks." + kind).read()
        marked = subprocess.run([korvale, "mark", "NAVEX07.DTA", "NAVEX#3.DTA", "--answers", "answers.csv"] + args,
                                cwd=work, capture_output=True, check=True).stdout
        check(downloaded == marked, "the %s download is what korvale mark gives" % kind)
    marks_csv = subprocess.run([korvale, "mark", "NAVEX07.DTA", "NAVEX#3.DTA", "--answers", "answers.csv", "--csv"],
                               cwd=work, capture_output=True, check=True, text=True).stdout
    ann_total = [l for l in marks_csv.splitlines() if l.startswith("NAVEX07.DTA,07,Ann <b>Lee</b>,,")]
    check(ann_total and ann_total[0].endswith(",18,,,1,19"), "mark gives Ann 18, 1 and 19: %s" % ann_total)
finally:
    driver.quit()
    plain.quit()
    server.send_signal(signal.SIGTERM)
    status = server.wait(10)
    check(status == 0, "the server ends with 0 on SIGTERM (gave %s)" % status)
    shutil.rmtree(work, ignore_errors=True)

if failures:
    sys.exit(1)
print("browser test passed; screenshots in", screens)
