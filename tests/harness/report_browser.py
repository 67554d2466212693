#!/usr/bin/env python3
"""The teacher's report in a real browser: `PROGRAM --report FILE` from a seeded history, opened
by headless Chromium with the network out of reach.

    python3 tests/harness/report_browser.py PROGRAM OUT_DIR

PROGRAM is copied into a temporary program folder that holds a score file and a seeded games'
history "oyunlar.csv" (written in the history's own form: UTF-8 with a byte-order mark, CR LF,
";" between fields); HOME and the XDG folders are temporary too. The games span a month and
today, three classes, pupils with Turkish letters and two hostile names, and wrong moves.

Checked through the DevTools protocol (tikharness.browser):
- every section is there with its Turkish heading: "Özet", "Bugün", "Sınıflar", "Öğrenciler";
- the charts are drawn: every SVG has a non-zero size on the page, and holds its shapes;
- the numbers in the tables equal the seeded games': today's games newest first with their
  times and wrong moves, each class's medians and ranking, each pupil's games, best, last and
  change, the number of games and the computers;
- no request leaves the page: the only URL asked for is the page's own file:// URL;
- the hostile names show as text, and the page holds no script and no markup of theirs;
- `--class` narrows the page; a bad option gives one line and status 2, a file that cannot be
  written a line and a non-zero status;
- without a file (on an Xvfb display, with a stand-in `xdg-open` first on PATH that notes what it
  is asked to open), the page goes to the cache folder and the desktop is asked to open exactly
  that file's file:// URL, nothing else.
- a second history whose today holds a 3,000-character name, a name with a right-to-left
  override, a 200-character class and a 300-character computer: at 1024 and 1366 pixels wide and
  laid out for print on A4 (703 pixels between the margins), every table's right edge is within
  the page and nothing is wider than it; each long text is cut, whole in its tooltip, and every
  text from the files is isolated in direction.
Screenshots at 1366 × 768 (the top, the classes, the pupils; and of the long names' page at 1024)
and an A4 print to PDF go to OUT_DIR (with PNGs of the PDF's first pages where pdftoppm is
installed), for a person to look at.

Exit status: 0 passed, 1 failed, 77 skipped (only when Chromium cannot start here).
"""

import datetime
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from tikharness.browser import Browser, BrowserUnavailable  # noqa: E402

SKIP = 77
BOM = b"\xef\xbb\xbf"
HEADER = ("Tarih;Ad;Sınıf;Hesap;Bilgisayar;Toplam;Tıklama;Çift tıklama;Rakamlar;Renkler;"
          "Tıklama hatası;Çift tıklama hatası;Rakam basışı fazlası;Renk hatası;Sürüm")
HOSTILE = ["<b>x</b>", "<script>alert(1)</script>"]
CLASSES = ["5-A", "6-B", "10-C"]
PUPILS = {
    "5-A": ["Ayşe Çelik", "Ömer Şahin", HOSTILE[0]],
    "6-B": ["İlker Güneş", HOSTILE[1], "Zeynep Ak"],
    "10-C": ["Çağla Öz", "Ali Er"],
}


def time_text(hundredths):
    """A time as the stopwatch shows it: minutes, tens of seconds, seconds, tenths, hundredths."""
    return "%d:%02d:%02d" % (hundredths // 6000, hundredths % 6000 // 100, hundredths % 100)


def quantile(values, p):
    """The program's quantile: linear between the nearest two, halves rounded up."""
    v = sorted(values)
    h = (len(v) - 1) * p
    below = int(h)
    above = min(below + 1, len(v) - 1)
    x = v[below] + (h - below) * (v[above] - v[below])
    return int(x + 0.5)


def field(text):
    if any(c in text for c in ';"\r\n') or text[:1] in ("=", "+", "-", "@", "'", " "):
        return '"%s"' % text.replace('"', '""')
    return text


def seconds(hundredths):
    return "%d,%02d" % (hundredths // 100, hundredths % 100)


def seed_games(now):
    """Games over the last 30 days and today (before now), in the order played."""
    rnd = random.Random(19)
    games = []
    today = now.date()
    for days_ago in range(30, -1, -1):
        day = today - datetime.timedelta(days=days_ago)
        if days_ago and day.weekday() >= 5:
            continue
        for cls in CLASSES:
            for name in PUPILS[cls]:
                if rnd.random() < 0.5:
                    continue
                minute = rnd.randrange(0, 8 * 60)
                played = datetime.datetime.combine(day, datetime.time(8, 0), now.tzinfo) + \
                    datetime.timedelta(minutes=minute, seconds=rnd.randrange(60))
                if days_ago == 0:
                    played = now - datetime.timedelta(minutes=rnd.randrange(1, 300),
                                                      seconds=rnd.randrange(60))
                    if played.date() != today:
                        continue
                tasks = [rnd.randrange(500, 4000) for _ in range(4)]
                wrong = [rnd.choice([0, 0, 0, 1, 2, 5]) for _ in range(4)]
                games.append({"at": played, "name": name, "class": cls,
                              "computer": "lab-pc-%02d" % rnd.randrange(1, 4),
                              "tasks": tasks, "wrong": wrong, "total": sum(tasks)})
    games.sort(key=lambda g: g["at"])
    return games


def history_bytes(games):
    lines = [HEADER]
    for g in games:
        stamp = g["at"].isoformat(timespec="seconds")
        fields = [stamp, field(g["name"]), field(g["class"]), "ogrenci", field(g["computer"]),
                  seconds(g["total"])] + [seconds(t) for t in g["tasks"]] + \
            [str(w) for w in g["wrong"]] + ["1.0.0"]
        lines.append(";".join(fields))
    return BOM + "".join(line + "\r\n" for line in lines).encode("utf-8")


# What the page shows, read from the page by DevTools: sections, charts, tables as cell texts.
READ_PAGE = r"""
(() => {
  const cells = row => [...row.cells].map(c => c.textContent.trim());
  const rows = table => table ? [...table.tBodies[0].rows].map(cells) : [];
  const out = {};
  out.sections = [...document.querySelectorAll('section.blok')].map(
      s => [s.id, s.querySelector('h2').textContent]);
  out.svgs = [...document.querySelectorAll('svg')].map(s => {
    const b = s.getBoundingClientRect();
    return {cls: s.getAttribute('class'), width: b.width, height: b.height,
            shapes: s.querySelectorAll('rect, line, polyline, circle').length};
  });
  out.today = rows(document.querySelector('table.bugun'));
  out.todayWrongs = [...document.querySelectorAll('table.bugun tbody tr')].map(
      r => [...r.querySelectorAll('td.gorev')].map(
          c => { const s = c.querySelector('.yanlis'); return s ? s.textContent : ''; }));
  out.classes = [...document.querySelectorAll('section.sinif')].map(s => ({
    name: s.querySelector('h3').textContent,
    tasks: rows(s.querySelector('table.gorevler')),
    ranking: rows(s.querySelector('table.siralama'))}));
  out.pupils = [...document.querySelectorAll('section.ogrenci-sinif')].map(s => ({
    name: s.querySelector('h3').textContent,
    rows: rows(s.querySelector('table.ogrenciler'))}));
  out.games = document.getElementById('oyun-sayisi').textContent;
  out.period = document.getElementById('donem').textContent;
  out.computers = [...document.querySelectorAll('ul.bilgisayarlar li')].map(l => l.textContent);
  out.scripts = document.querySelectorAll('script').length;
  out.foreign = document.querySelectorAll('main b, main i, main img, main iframe').length;
  out.text = document.body.innerText;
  return JSON.stringify(out);
})()
"""


# Where the page's tables end, against the page's width, and how texts from the files are shown.
MEASURE_PAGE = r"""
(() => {
  const root = document.documentElement;
  return JSON.stringify({
    width: root.clientWidth, scrollWidth: root.scrollWidth,
    tables: [...document.querySelectorAll('table')].map(t => {
      const b = t.getBoundingClientRect();
      return [t.className, b.left, b.right];
    }),
    texts: [...document.querySelectorAll('bdi.metin')].map(b => ({
      title: b.getAttribute('title'), text: b.textContent,
      bidi: getComputedStyle(b).unicodeBidi}))});
})()
"""

LONG_NAME = "Ayşe " + "ğ" * 2995
OVERRIDE_NAME = "Ali \u202efdp.exe Veli"
LONG_CLASS = "5-" + "C" * 198
LONG_COMPUTER = "lab-" + "x" * 296
A4_TEXT_WIDTH = 703  # 210 mm less the page's 12 mm margins, at 96 pixels an inch


def long_games(now):
    """Today's games with texts far longer than a pupil types, and one turning the text."""
    games = []
    for i, (name, cls, computer) in enumerate([
            (LONG_NAME, "5-A", "lab-pc-01"), (OVERRIDE_NAME, "5-A", "lab-pc-02"),
            ("Zeynep Ak", LONG_CLASS, LONG_COMPUTER), (LONG_NAME, "5-A", "lab-pc-01")]):
        played = now.replace(hour=0, minute=0, second=0) + datetime.timedelta(minutes=i + 1)
        games.append({"at": played, "name": name, "class": cls, "computer": computer,
                      "tasks": [1234, 2345, 3456, 4567], "wrong": [1, 0, 5, 2],
                      "total": 1234 + 2345 + 3456 + 4567})
    return games


class Check:
    def __init__(self):
        self.problems = []

    def equal(self, what, got, wanted):
        if got != wanted:
            self.problems.append("%s:\n  page:   %r\n  seeded: %r" % (what, got, wanted))

    def true(self, what, condition):
        if not condition:
            self.problems.append(what)


def expected_today(games, today):
    rows, wrongs = [], []
    for g in sorted((g for g in games if g["at"].date() == today), key=lambda g: g["at"],
                    reverse=True):
        rows.append([g["at"].strftime("%H:%M"), g["name"], g["class"], time_text(g["total"])] +
                    [time_text(t) + ("%d %s" % (w, "fazla basış" if i == 2 else "yanlış")
                                     if w else "")
                     for i, (t, w) in enumerate(zip(g["tasks"], g["wrong"]))] +
                    [str(sum(g["wrong"]))])
        wrongs.append(["%d %s" % (w, "fazla basış" if i == 2 else "yanlış") if w else ""
                       for i, w in enumerate(g["wrong"])])
    return rows, wrongs


def pupil_games(games):
    pupils = {}
    for g in games:
        pupils.setdefault((g["class"], g["name"]), []).append(g)
    return pupils


def check_page(check, page, games, today, classes):
    check.equal("sections", page["sections"],
                [["ozet", "Özet"], ["bugun", "Bugün (%s)" % today.strftime("%d.%m.%Y")],
                 ["siniflar", "Sınıflar"], ["ogrenciler", "Öğrenciler"]])
    check.equal("number of games", page["games"], str(len(games)))
    check.equal("period", page["period"], "%s – %s" % (games[0]["at"].strftime("%d.%m.%Y"),
                                                      games[-1]["at"].strftime("%d.%m.%Y")))
    counts = {}
    for g in games:
        counts[g["computer"]] = counts.get(g["computer"], 0) + 1
    check.equal("computers", sorted(page["computers"]),
                sorted("%s: %d oyun" % item for item in counts.items()))

    rows, wrongs = expected_today(games, today)
    check.equal("today's games", page["today"], rows)
    check.equal("today's wrong moves", page["todayWrongs"], wrongs)

    pupils = pupil_games(games)
    check.equal("classes", [c["name"] for c in page["classes"]],
                ["Sınıf: " + c for c in classes])
    for cls in page["classes"]:
        name = cls["name"][len("Sınıf: "):]
        class_games = [g for g in games if g["class"] == name]
        medians = [time_text(quantile([g["tasks"][t] for g in class_games], 0.5))
                   for t in range(4)]
        check.equal("%s: task medians" % name, [row[1] for row in cls["tasks"]], medians)
        fastest = [time_text(min(g["tasks"][t] for g in class_games)) for t in range(4)]
        check.equal("%s: fastest" % name, [row[3] for row in cls["tasks"]], fastest)
        wrong = ["%.1f" % (sum(g["wrong"][t] for g in class_games) / len(class_games))
                 for t in range(4)]
        check.equal("%s: wrong moves a game" % name, [row[5] for row in cls["tasks"]],
                    [w.replace(".", ",") for w in wrong])
        best = sorted(((min(g["total"] for g in gs), n) for (c, n), gs in pupils.items()
                       if c == name), key=lambda b: b[0])
        check.equal("%s: ranking" % name, [(row[1], row[2]) for row in cls["ranking"]],
                    [(n, time_text(b)) for b, n in best])
    for section in page["pupils"]:
        name = section["name"][len("Sınıf: "):]
        for row in section["rows"]:
            gs = pupils.get((name, row[0]))
            if gs is None:
                check.true("%s: a pupil never seeded: %r" % (name, row[0]), False)
                continue
            change = gs[-1]["total"] - gs[0]["total"]
            shown = time_text(abs(change))
            if change < 0:
                shown = "-" + shown + " daha hızlı"
            elif change > 0:
                shown = "+" + shown + " daha yavaş"
            check.equal("%s/%s" % (name, row[0]), row[1:5],
                        [str(len(gs)), time_text(min(g["total"] for g in gs)),
                         time_text(gs[-1]["total"]), shown])
    seen = sum(len(s["rows"]) for s in page["pupils"])
    check.equal("pupils listed", seen, len(pupils))

    check.equal("charts", sum(1 for s in page["svgs"] if s["cls"] == "kutular"), len(classes))
    check.equal("progress lines", sum(1 for s in page["svgs"] if s["cls"] == "gelisim"),
                len(pupils))
    for svg in page["svgs"]:
        check.true("an SVG of no size or without shapes: %r" % svg,
                   svg["width"] > 0 and svg["height"] > 0 and svg["shapes"] > 0)
    check.equal("script elements", page["scripts"], 0)
    check.equal("elements made from names", page["foreign"], 0)


def check_long_texts(check, browser, url, out_dir):
    """The long texts' page fits at 1024 and 1366 pixels and in print; each long text is cut
    and whole in its title; every text from the files is isolated."""
    for width, media in ((1024, "screen"), (1366, "screen"), (A4_TEXT_WIDTH, "print")):
        browser.set_viewport(width, 768)
        browser.emulate_media(media)
        browser.open(url)
        page = json.loads(browser.evaluate(MEASURE_PAGE))
        where = "long texts at %d px (%s)" % (width, media)
        check.equal("%s: the page's width" % where, page["width"], width)
        check.true("%s: the page is %d px wide" % (where, page["scrollWidth"]),
                   page["scrollWidth"] <= width)
        check.true("%s: no tables" % where, len(page["tables"]) >= 4)
        for name, left, right in page["tables"]:
            check.true("%s: table %s spans %.1f to %.1f" % (where, name, left, right),
                       left >= 0 and right <= width + 0.5)
        if width == 1024:
            browser.screenshot(os.path.join(out_dir, "report-long-1024x768.png"))
        texts = page["texts"]
        for whole in (LONG_NAME, LONG_CLASS, LONG_COMPUTER):
            shown = [t for t in texts if t["title"] == whole]
            check.true("%s: %s… not cut with a title" % (where, whole[:12]), shown and all(
                t["text"] == whole[:40] + "…" for t in shown))
        check.true("%s: the override name not shown whole" % where,
                   any(t["text"] == OVERRIDE_NAME and t["title"] is None for t in texts))
        check.true("%s: a text from the files not isolated: %r" % (
            where, [t for t in texts if t["bidi"] != "isolate"][:1]),
            texts and all(t["bidi"] == "isolate" for t in texts))
    browser.emulate_media("")
    browser.set_viewport(1366, 768)


def opened_without_file(check, program, env, work):
    """`--report` alone: the page in $XDG_CACHE_HOME/tikmaraton, handed over as its file URL."""
    if not shutil.which("Xvfb"):
        print("note: Xvfb missing (package xvfb): --report without a file not opened here")
        return
    bin_dir = os.path.join(work, "bin")
    os.makedirs(bin_dir)
    noted = os.path.join(work, "opened")
    opener = os.path.join(bin_dir, "xdg-open")
    with open(opener, "w") as f:
        f.write('#!/bin/sh\nprintf "%%s\\n" "$@" >> "%s"\n' % noted)
    os.chmod(opener, 0o755)
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "800x600x24",
                             "-nolisten", "tcp"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    try:
        with os.fdopen(read_end) as f:
            display = f.readline().strip()
        runtime = os.path.join(work, "runtime")
        os.makedirs(runtime, mode=0o700)
        x_env = dict(env, DISPLAY=":" + display, XDG_RUNTIME_DIR=runtime,
                     PATH=bin_dir + os.pathsep + env.get("PATH", "/usr/bin:/bin"))
        x_env.pop("QT_QPA_PLATFORM", None)
        x_env.pop("WAYLAND_DISPLAY", None)
        done = run(program, ["--report"], x_env, work)
        check.equal("--report: status (stderr %r)" % done.stderr.decode(errors="replace"),
                    done.returncode, 0)
        page = os.path.join(env["XDG_CACHE_HOME"], "tikmaraton", "sonuclar.html")
        with open(page, "rb") as f:
            check.true("--report: the cached page is no report", b"<h2>S\xc4\xb1n\xc4\xb1flar</h2>"
                       in f.read())
        for _ in range(100):  # xdg-open is started detached
            if os.path.exists(noted):
                break
            time.sleep(0.1)
        asked = open(noted).read().splitlines() if os.path.exists(noted) else []
        check.equal("--report: what the desktop was asked to open", asked, ["file://" + page])
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=30)


def run(program, args, env, cwd):
    return subprocess.run([program] + args, stdin=subprocess.DEVNULL, capture_output=True,
                          env=env, cwd=cwd, timeout=120)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    program, out_dir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    shutil.rmtree(out_dir, ignore_errors=True)
    os.makedirs(out_dir)
    work = tempfile.mkdtemp(prefix="report-")
    try:
        return check_all(program, out_dir, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def check_all(program, out_dir, work):
    now = datetime.datetime.now().astimezone().replace(microsecond=0)
    games = seed_games(now)
    folder = os.path.join(work, "program")
    os.makedirs(folder)
    copy = os.path.join(folder, "tikmaraton")
    shutil.copy2(program, copy)
    with open(os.path.join(folder, "fare.bmp"), "wb"):
        pass
    with open(os.path.join(folder, "oyunlar.csv"), "wb") as f:
        f.write(history_bytes(games))
    home = os.path.join(work, "home")
    os.makedirs(home)
    env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
    env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_CACHE_HOME=os.path.join(home, "cache"), QT_QPA_PLATFORM="offscreen")
    env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
    check = Check()

    page_path = os.path.join(out_dir, "report.html")
    done = run(copy, ["--report", page_path], env, work)
    check.equal("--report FILE: status (stderr %r)" % done.stderr.decode(errors="replace"),
                done.returncode, 0)
    check.equal("--report FILE: output", done.stdout, b"")
    class_path = os.path.join(out_dir, "report-6-B.html")
    done = run(copy, ["--report", class_path, "--class", "6-B"], env, work)
    check.equal("--report FILE --class 6-B: status", done.returncode, 0)
    for args, status in ((["--report", page_path, "--since", "2026-13-01"], 2),
                         (["--report", "--until"], 2),
                         (["--report", os.path.join(work, "none", "x.html")], None)):
        done = run(copy, args, env, work)
        lines = done.stderr.decode("utf-8", "replace").splitlines()
        check.true("%s: status %d, wanted %s" % (args, done.returncode, status or "non-zero"),
                   done.returncode == status if status else done.returncode != 0)
        check.true("%s: not one line on stderr: %r" % (args, lines),
                   len(lines) == 1 and lines[0].startswith("tikmaraton: "))
    long_folder = os.path.join(work, "long")
    os.makedirs(long_folder)
    long_copy = os.path.join(long_folder, "tikmaraton")
    shutil.copy2(program, long_copy)
    with open(os.path.join(long_folder, "fare.bmp"), "wb"):
        pass
    with open(os.path.join(long_folder, "oyunlar.csv"), "wb") as f:
        f.write(history_bytes(long_games(now)))
    long_path = os.path.join(out_dir, "report-long.html")
    done = run(long_copy, ["--report", long_path], env, work)
    check.equal("--report FILE, long texts: status (stderr %r)" %
                done.stderr.decode(errors="replace"), done.returncode, 0)
    opened_without_file(check, copy, env, work)
    if check.problems:
        print("FAIL:\n" + "\n".join(check.problems))
        if os.path.exists("/etc/tikmaraton.conf"):
            print("note: /etc/tikmaraton.conf exists (another test's?)")
        return 1

    try:
        with Browser(work) as browser:
            url = "file://" + page_path
            browser.open(url)
            page = json.loads(browser.evaluate(READ_PAGE))
            check_page(check, page, games, now.date(), CLASSES)
            for name in ("<b>x</b>", "<script>alert(1)</script>"):
                check.true("the name %s is not shown as text" % name, name in page["text"])
            check.equal("requests", browser.requests, [url])
            browser.screenshot(os.path.join(out_dir, "report-1366x768.png"))
            for anchor in ("siniflar", "ogrenciler"):
                browser.evaluate("document.getElementById('%s').scrollIntoView()" % anchor)
                browser.screenshot(os.path.join(out_dir, "report-1366x768-%s.png" % anchor))
            browser.print_pdf(os.path.join(out_dir, "report-a4.pdf"))

            class_url = "file://" + class_path
            browser.open(class_url)
            narrowed = json.loads(browser.evaluate(READ_PAGE))
            check_page(check, narrowed, [g for g in games if g["class"] == "6-B"], now.date(),
                       ["6-B"])
            check.equal("requests of the class page", browser.requests, [class_url])

            check_long_texts(check, browser, "file://" + long_path, out_dir)
    except BrowserUnavailable as e:
        print("SKIP: Chromium cannot start here: %s" % e)
        return SKIP
    if shutil.which("pdftoppm"):
        subprocess.run(["pdftoppm", "-png", "-r", "60", "-l", "4",
                        os.path.join(out_dir, "report-a4.pdf"),
                        os.path.join(out_dir, "report-a4")], check=False)
    print("screenshots and print in %s" % out_dir)
    if check.problems:
        print("FAIL:\n" + "\n".join(check.problems))
        if os.path.exists("/etc/tikmaraton.conf"):
            # Another run's lab folder there comes before the program folder seeded here.
            print("note: /etc/tikmaraton.conf exists (another test's?): %r" %
                  open("/etc/tikmaraton.conf", errors="replace").read()[:200])
        return 1
    print("ok: %d games, every section, %d charts, numbers equal, no request, names as text" %
          (len(games), sum(1 for _ in page["svgs"])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
