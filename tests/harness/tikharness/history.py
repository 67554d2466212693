"""The games' history "oyunlar.csv" as a test reads it, with the standard library only.

``read_history(path)`` checks the file's form (a byte-order mark and the header once, at the
start; CR LF after every line and nowhere else outside quotes; 17 fields a line, "Giriş" "fare" or
"dokunmatik", the last "Renk yardımı": "evet" or "hayır") and gives each
game as a dict of the header's columns; ``seconds(text)`` reads a time such as "98,76" as
hundredths. ``program_in(folder, program)`` copies the program into a folder so that the folder
is its program folder: the place of its score files and history (``--history`` reads it there).
"""

import csv
import io
import os
import shutil
import subprocess

BOM = b"\xef\xbb\xbf"
HEADER = ["Tarih", "Ad", "Sınıf", "Hesap", "Bilgisayar", "Toplam", "Tıklama", "Çift tıklama",
          "Rakamlar", "Renkler", "Tıklama hatası", "Çift tıklama hatası",
          "Rakam basışı fazlası", "Renk hatası", "Sürüm", "Giriş", "Renk yardımı"]
INPUTS = ("fare", "dokunmatik")
COLOUR_HELP = ("evet", "hayır")
TASK_TIMES = ["Tıklama", "Çift tıklama", "Rakamlar", "Renkler"]


class BadHistory(AssertionError):
    pass


def seconds(text):
    """"98,76" -> 9876 (hundredths); anything else is a BadHistory."""
    whole, comma, hundredths = text.partition(",")
    if not comma or not whole.isdigit() or len(hundredths) != 2 or not hundredths.isdigit():
        raise BadHistory("not a time with a decimal comma: %r" % text)
    return int(whole) * 100 + int(hundredths)


def name_as_typed(field):
    """The name a field holds: one apostrophe in front of a text a spreadsheet would take for a
    formula (or of one that starts with an apostrophe) is the file's, not the name's."""
    if field[:1] == "'" and field[1:2] in ("=", "+", "-", "@", "\t", "\r", "'"):
        return field[1:]
    return field


def read_history(path):
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(BOM):
        raise BadHistory("no byte-order mark at the start")
    if data.count(BOM) != 1:
        raise BadHistory("%d byte-order marks" % data.count(BOM))
    text = data[len(BOM):].decode("utf-8")
    if not text.endswith("\r\n"):
        raise BadHistory("the last line does not end in CR LF")
    rows = list(csv.reader(io.StringIO(text, newline=""), delimiter=";", quotechar='"',
                           lineterminator="\r\n", strict=True))
    if not rows or rows[0] != HEADER:
        raise BadHistory("header: %r" % (rows[:1],))
    # Outside quoted fields, every line break is CR LF: a lone CR or LF would be a torn line.
    lines = text.split("\r\n")
    if any("\n" in line or "\r" in line for line in lines if '"' not in line):
        raise BadHistory("a line break that is not CR LF")
    games = []
    for number, row in enumerate(rows[1:], start=2):
        if len(row) != len(HEADER):
            raise BadHistory("line %d has %d fields: %r" % (number, len(row), row))
        if row == HEADER:
            raise BadHistory("a second header on line %d" % number)
        game = dict(zip(HEADER, row))
        if game["Giriş"] not in INPUTS:
            raise BadHistory("line %d: Giriş is %r" % (number, game["Giriş"]))
        if game["Renk yardımı"] not in COLOUR_HELP:
            raise BadHistory("line %d: Renk yardımı is %r" % (number, game["Renk yardımı"]))
        total = seconds(game["Toplam"])
        if sum(seconds(game[column]) for column in TASK_TIMES) != total:
            raise BadHistory("line %d: the task times do not add up to %s" %
                             (number, game["Toplam"]))
        games.append(game)
    return games


def program_in(folder, program):
    """A copy of the program whose program folder is `folder`."""
    os.makedirs(folder, exist_ok=True)
    copy = os.path.join(folder, "tikmaraton")
    shutil.copy2(program, copy)
    return copy


SETTING_FILE = "/etc/tikmaraton.conf"


def history_csv(program, env, tries=3):
    """What `program --history --csv` prints, or None when a system setting file (another test's
    lab folder, say) may send the program elsewhere than its own folder. The program gives a
    folder 3 s to answer (its worker process must start in that time) and then reads the next
    place instead; on a machine too busy for that, the answer is only the header: asked again,
    up to `tries` times."""
    header = BOM + ";".join(HEADER).encode() + b"\r\n"
    for attempt in range(tries):
        done = subprocess.run([program, "--history", "--csv"], capture_output=True, env=env,
                              check=True, timeout=60)
        if done.stdout != header:
            return done.stdout
        print("--history --csv gave the header only (attempt %d): %s" %
              (attempt + 1, done.stderr.decode(errors="replace").strip()))
    if os.path.exists(SETTING_FILE):
        print("%s exists (another test's lab folder?): the program reads there" % SETTING_FILE)
        return None
    return header
