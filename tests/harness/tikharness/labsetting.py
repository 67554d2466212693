"""The system's setting file /etc/tikmaraton.conf, written by a test that names a lab folder
or turns the classes on.

The program reads the lab folder only from that file, and no option overrides it: a test that
serves a lab folder writes the file as root, with a first line that names the test and its
process, and removes it at the end. A file that some other run still uses, or that no test
wrote, is never touched (``SettingBusy``). A file left behind by a run that was killed is taken
over.
"""

import os

SETTING_FILE = "/etc/tikmaraton.conf"


class SettingBusy(RuntimeError):
    """The setting file exists and is not one this process may replace."""


def _marker(owner):
    return "# written by %s; removed when it ends; pid " % owner


def _written_by_a_test(first_line):
    """The pid in a first line written by any test of this harness, or None."""
    if not first_line.startswith("# written by ") or "; pid " not in first_line:
        return None
    try:
        return int(first_line.rsplit("; pid ", 1)[1].strip())
    except ValueError:
        return None


def setting_is_ours(path=SETTING_FILE):
    """The file was written by this process, or by a test run that has ended."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            first = f.readline()
    except OSError:
        return False
    pid = _written_by_a_test(first)
    if pid is None:
        return False
    if pid == os.getpid():
        return True
    try:
        os.kill(pid, 0)  # a run that is still going
        return False
    except ProcessLookupError:
        return True  # left behind by a run that was killed
    except PermissionError:
        return False


def write_setting(folder, owner, path=SETTING_FILE):
    """Names folder as the lab folder (raises SettingBusy when the file is not ours)."""
    write_setting_lines(["ScoreFolder=%s" % folder], owner, path)


def write_setting_lines(lines, owner, path=SETTING_FILE):
    """Writes these setting lines (e.g. "Classes=yes") after the marker line, as root's file
    (raises SettingBusy when the file is not ours)."""
    if os.path.lexists(path) and not setting_is_ours(path):
        raise SettingBusy("%s exists and was not written by this run; not touching it" % path)
    temp = path + ".test-harness"
    with open(temp, "w", encoding="utf-8") as f:
        f.write("%s%d\n" % (_marker(owner), os.getpid()))
        f.writelines(line + "\n" for line in lines)
    os.chown(temp, 0, 0)
    os.chmod(temp, 0o644)
    os.replace(temp, path)


def remove_setting(path=SETTING_FILE):
    if setting_is_ours(path):
        os.unlink(path)
