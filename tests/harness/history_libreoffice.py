#!/usr/bin/env python3
"""The games' history as a Turkish LibreOffice Calc opens it.

    python3 tests/harness/history_libreoffice.py WRITER PROGRAM WORKDIR

WRITER (tik-history-writer, tests/tools) records a few games into a folder as the result screen
does, so "oyunlar.csv" holds the program's own bytes; `PROGRAM --history --csv`, run from that
folder, must print exactly those bytes. LibreOffice Calc, headless, converts the file with a
Turkish CSV import setting (separator ";", text delimiter '"', UTF-8, from line 1, language
Turkish) to flat XML (.fods), all under WORKDIR; the test then reads the cells: the header and
the names with their Turkish letters intact, the times and counts as numbers (the times adding up
to the total), and the names a spreadsheet could take for a formula ("=1+1", "@SUM(1)", ...) as
text cells, never formulas. Exit status 0 when all of that holds, 1 when not, 77 when soffice
cannot start here.
"""

import glob
import os
import shutil
import signal
import subprocess
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from tikharness import history  # noqa: E402

# Separator ";" (59), text delimiter '"' (34), UTF-8 (76), from line 1, no column formats,
# Turkish (1055), quoted fields not forced to text, no special numbers.
TURKISH_CSV = "59,34,76,1,,1055,false,false"

# Name, class, Score in hundredths.
GAMES = [
    ("Şükrü Çağlayan", "5A", 9876),
    ("İpek Işık ğüşöçı", "6C", 100),
    ("=1+1", "5B", 12345),
    ("@SUM(1)", "", 700),
    ("-5", "5A", 4321),
    ("+90 555", "5A", 200),
    ("'=zaten", "5A", 150),
    ('Ali "Uzun"; Kaya', "7D", 123456),
]
FORMULA_LIKE = {"=1+1", "@SUM(1)", "-5", "+90 555", "'=zaten"}

NS = {
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
}


def q(prefix, name):
    return "{%s}%s" % (NS[prefix], name)


def cells_of(fods):
    """Every row of the first sheet as a list of (value type, value, text, formula)."""
    tree = ET.parse(fods)
    sheet = tree.find(".//table:table", NS)
    rows = []
    for row in sheet.iter(q("table", "table-row")):
        cells = []
        for cell in row.findall(q("table", "table-cell")):
            repeat = int(cell.get(q("table", "number-columns-repeated"), "1"))
            text = "\n".join("".join(p.itertext()) for p in cell.findall(q("text", "p")))
            entry = (cell.get(q("office", "value-type")), cell.get(q("office", "value")), text,
                     cell.get(q("table", "formula")))
            cells.extend([entry] * min(repeat, 64))
        while cells and cells[-1][0] is None:
            cells.pop()
        if cells:
            rows.append(cells)
    return rows


def run_bounded(command, workdir, seconds):
    """The command's CompletedProcess, or None when it ran longer than `seconds`: then it and
    the processes of its session are ended."""
    child = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             cwd=workdir, start_new_session=True)
    try:
        out, err = child.communicate(timeout=seconds)
    except subprocess.TimeoutExpired:
        os.killpg(child.pid, signal.SIGKILL)
        child.communicate()
        return None
    return subprocess.CompletedProcess(command, child.returncode, out, err)


def soffice_starts(soffice, profile, workdir):
    try:
        done = run_bounded([soffice, "-env:UserInstallation=file://" + profile, "--headless",
                            "--version"], workdir, 180)
    except OSError as e:
        print("soffice cannot start: %s" % e)
        return False
    if done is None or done.returncode != 0 or b"LibreOffice" not in done.stdout:
        print("soffice cannot start: %r %r" % (done.stdout, done.stderr))
        return False
    print(done.stdout.decode().strip())
    return True


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    writer, program, workdir = (os.path.abspath(a) for a in argv[1:])
    shutil.rmtree(workdir, ignore_errors=True)
    folder = os.path.join(workdir, "sinif")
    out_dir = os.path.join(workdir, "out")
    profile = os.path.join(workdir, "profile")
    os.makedirs(folder)
    env = dict(os.environ, HOME=workdir, XDG_DATA_HOME=os.path.join(workdir, "data"))

    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    if soffice is None:
        print("SKIP: no soffice (Debian: libreoffice-calc)")
        return 77

    command = [writer, folder]
    for name, class_text, score in GAMES:
        command += ["--game", name, class_text, str(score)]
    subprocess.run(command, check=True, env=env, capture_output=True)
    path = os.path.join(folder, "oyunlar.csv")
    games = history.read_history(path)
    with open(path, "rb") as f:
        own = f.read()
    failed = False
    copy = history.program_in(folder, program)
    printed = history.history_csv(copy, env)
    if printed is not None and printed != own:
        print("FAIL: --history --csv is not the file's own bytes:\n%r\n%r" % (printed, own))
        failed = True
    names = [history.name_as_typed(g["Ad"]) for g in games]
    if names != [g[0] for g in GAMES]:
        print("FAIL: the file's names: %r" % names)
        failed = True

    if not soffice_starts(soffice, profile, workdir):
        return 77
    convert = [soffice, "-env:UserInstallation=file://" + profile, "--headless",
               "--infilter=Text - txt - csv (StarCalc):" + TURKISH_CSV, "--convert-to", "fods",
               "--outdir", out_dir, path]
    done = run_bounded(convert, workdir, 300)
    converted = glob.glob(os.path.join(out_dir, "*.fods"))
    if done is None or done.returncode != 0 or not converted:
        print("FAIL: the conversion: %r" % (done,))
        return 1
    rows = cells_of(converted[0])

    header = [c[2] for c in rows[0]]
    print("header: %s" % " | ".join(header))
    if header != history.HEADER:
        print("FAIL: the header row: %r" % header)
        failed = True
    if len(rows) != 1 + len(GAMES):
        print("FAIL: %d rows" % len(rows))
        return 1
    column = {name: i for i, name in enumerate(history.HEADER)}
    for (name, class_text, score), row in zip(GAMES, rows[1:]):
        kind, value, text, formula = row[column["Ad"]]
        shown = "%-18s %-7s %-20r" % (name, kind, text)
        # A text cell, no formula; the name as typed, or with the one apostrophe in front that
        # keeps a formula-looking name from being read as one.
        if kind != "string" or formula is not None:
            print("FAIL: name %r is a %s cell (formula %r)" % (name, kind, formula))
            failed = True
        expected = {name} | ({"'" + name} if name in FORMULA_LIKE else set())
        if text not in expected:
            print("FAIL: name %r shows as %r" % (name, text))
            failed = True
        times = []
        for heading in ["Toplam"] + history.TASK_TIMES:
            kind, value, text, _ = row[column[heading]]
            if kind != "float":
                print("FAIL: %s of %r is a %s cell %r" % (heading, name, kind, text))
                failed = True
                continue
            times.append(round(float(value) * 100))
        if times and times[0] != score:
            print("FAIL: Toplam of %r is %r" % (name, times[0]))
            failed = True
        if len(times) == 5 and sum(times[1:]) != times[0]:
            print("FAIL: the task times of %r add up to %d" % (name, sum(times[1:])))
            failed = True
        for heading in history.HEADER[10:14]:
            if row[column[heading]][0] != "float":
                print("FAIL: %s of %r is not a number" % (heading, name))
                failed = True
        klass = row[column["Sınıf"]] if column["Sınıf"] < len(row) else (None, None, "", None)
        if klass[2] != class_text:
            print("FAIL: Sınıf of %r is %r" % (name, klass[2]))
            failed = True
        print("%s Toplam=%s (float) tasks=%s" % (shown, times[:1], times[1:]))
    print("checked %d games in %s" % (len(GAMES), converted[0]))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
