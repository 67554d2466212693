"""A test's own setting file, in place of the system's /etc/tikmaraton.conf.

A program built from source reads the setting file named by TIKMARATON_SETTING_FILE instead of
/etc/tikmaraton.conf (an absolute path; a plain file of root's or of the account that runs it,
which no one else may write). The installed program, started set-group-ID, never does. So a test
that names a lab folder or turns the classes on writes its own file in its own temporary folder
and gives the program the variable (``Setting.environment()``): it never touches the machine's
setting, and runs beside any other test.
"""

import os

# The system's setting file, which only the installed program's tests (and a lab) write.
SYSTEM_SETTING_FILE = "/etc/tikmaraton.conf"
# The variable that names a test's setting file to a program built from source.
SETTING_VARIABLE = "TIKMARATON_SETTING_FILE"


class Setting:
    """The setting file "tikmaraton.conf" in `folder` (a test's own temporary folder)."""

    def __init__(self, folder):
        self.path = os.path.join(os.path.abspath(folder), "tikmaraton.conf")

    def environment(self):
        """What to add to the program's environment for it to read this file."""
        return {SETTING_VARIABLE: self.path}

    def write_folder(self, folder):
        """Names folder as the lab folder."""
        self.write(["ScoreFolder=%s" % folder])

    def write(self, lines):
        """Writes these setting lines (e.g. "Classes=yes"), mode 644, in one step."""
        temp = self.path + ".new"
        with open(temp, "w", encoding="utf-8") as f:
            f.writelines(line + "\n" for line in lines)
        os.chmod(temp, 0o644)
        os.replace(temp, self.path)

    def remove(self):
        """No setting file: the program then reads none (not the system's)."""
        try:
            os.unlink(self.path)
        except FileNotFoundError:
            pass
