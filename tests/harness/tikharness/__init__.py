"""Test harness of Tıkmaraton, in Python.

Modules:

- ``tikharness.x``: Xvfb and a desktop on it (openbox; xfwm4 with xfce4-panel; openbox with
  tint2), the windows on it, and pictures of the screen.
- ``tikharness.layout``: every place and colour of the game's screens, from the program's own
  tables (``tikmaraton-layout --json``).
- ``tikharness.playthrough``: the one way a game is played: the tasks the layout lists, in the
  game's order, each by its kind, with each place's hooks (its input, its checks, its own
  steps); every place that plays a game plays it through this.
- ``tikharness.play``: one scenario's program on a real X server, its xdotool input, the checks
  of every screen that comes up, and the runner of a place's scenarios.
- ``tikharness.e2e``, ``tikharness.wayland``, ``tikharness.wine``, ``tikharness.lab``,
  ``tikharness.figures``: the play-throughs on the desktops, the native Wayland start, the
  Windows build under Wine, the package's lab install and the performance figures (each run as
  ``python3 -m`` by its shell entry point).
- ``tikharness.xgame``: whole games on Xvfb and openbox for the lab-share and class tests,
  with only the checks those need (``QuickChecks``).
- ``tikharness.sharefs``: a FUSE file system that passes every call through to a backing
  folder and, on demand, hangs, slows down or fails them, so that a test can serve "the lab's
  shared folder" and make it behave like a stuck NFS server; plus ``LabShare``, the context
  manager that mounts it for a test and always unmounts it again.
- ``tikharness.labsetting``: a test's own setting file (a lab folder, the classes), which a
  program built from source reads instead of /etc/tikmaraton.conf when TIKMARATON_SETTING_FILE
  names it; the machine's setting is never touched.
- ``tikharness.processes``: the helper processes a program leaves behind, seen and waited for.
- ``tikharness.history``: the games' history "oyunlar.csv" read and checked as a test reads it,
  and a copy of the program whose program folder is a given folder (``--history`` there).
- ``tikharness.classes``: games with the classes on: a class chosen from the entry screen's list
  with real clicks, the message box found by its title, a game played with known mistakes (one
  kind by kind, as each task's screen comes up), and the history's lines read back.
- ``tikharness.browser``: headless Chromium (Debian's ``chromium``) driven through the DevTools
  protocol over a websocket of its own, with every proxy pointing at a dead port: a page opened,
  the URLs it asked for, JavaScript evaluated in it, a screenshot and an A4 print to PDF.
- ``tikharness.includes``: the source tree's includes held against the layers of the root
  CMakeLists.txt: no include cycle among the files of ``src/`` (a file and its header as one),
  and no file of ``src/<layer>/`` or ``tests/<layer>/`` including a layer its own does not link
  (``include_layers.py``, the CTest test ``include_layers``).

Everything here uses only the standard library, except the file system process itself, which
needs Debian's ``python3-fusepy`` (and ``fuse3`` for ``fusermount3``).
"""
