"""Tıkmaraton's performance figures under Xvfb + openbox, as a Markdown table.

The figures script bench/run_figures.sh runs this module.

python3 -m tikharness.figures ROOT
Environment: BUILD (default ROOT/build-perf), RUNS (start-up runs per program, default 11),
CPU_RUNS (default 5), CPU_SECONDS (default 10), BEFORE (optional: the source tree of an earlier
version, e.g. a second git worktree; its game is built in BEFORE/build-perf and measured in the
same run, and the table shows both side by side).
Builds the Release tree with the benchmarks if needed. Every place on the screen and every colour
looked for comes from the program's own tables (tikmaraton-layout).

Figures:
 1. CPU of tikmaraton (and of Xvfb, which does the drawing) over CPU_SECONDS of wall time while
    the first task screen runs with the stopwatch counting: utime + stime from /proc/<pid>/stat,
    from the moment the stopwatch shows; median of CPU_RUNS runs. The same for a bare Qt label
    redrawn every 10 ms (bench_bare_window --counter) as the floor to compare with. Wake-ups:
    the voluntary context switches of the main thread (/proc/<pid>/task/<pid>/status) over the
    same seconds, per second; and the same on the entry screen, before "Tamam".
 2. Start-up: from process start until the screen pixel at the entry screen's free point (where
    only its background shows) turns that background (window mapped and drawn), polled every
    5 ms with XGetImage; the same for a bare Qt window of that colour (bench_bare_window).
    Median of RUNS runs each, taken alternately, with a session bus running (one started for
    the measurement).
 2b. Start-up without a session bus (a bare window manager or a kiosk, with dbus-x11
    installed): the same measurement with no bus address and no per-user bus; a bus launched
    for a run is ended before the next, which would otherwise find it.
 3. Peak memory: /usr/bin/time -v over a whole run (name, Tamam, 2 s of stopwatch, its X);
    the bare window for comparison (mapped, 2 s, then ended).
 4. The best list: bench_best_list's read + parse + rank times for 2,000 and 100,000 records
    (it also measures 2,000,000 records and the peak memory of each size; see PERFORMANCE.md).
"""

import ctypes
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from . import layout as layouts
from .x import Desktop, Failure, missing, stop_popen

PLAYER = "Deniz"
MIN_CLICK_GAP_S = 0.6


def log(message):
    print("run_figures: %s" % message, file=sys.stderr, flush=True)


def die(message):
    raise Failure(message)


def wait_for(seconds, what, probe):
    """Polls probe every 50 ms."""
    deadline = time.monotonic() + seconds
    while not probe():
        if time.monotonic() >= deadline:
            die("timed out after %ss waiting for %s" % (seconds, what))
        time.sleep(0.05)


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid, encoding="utf-8", errors="replace") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def cpu_ticks(pid):
    """utime + stime of a process, in clock ticks."""
    try:
        with open("/proc/%d/stat" % pid, encoding="utf-8") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        die("process %d has gone" % pid)
    return int(fields[11]) + int(fields[12])


def wakeups(pid):
    """Voluntary context switches of a process's main thread: each is a wake-up from a sleep."""
    try:
        with open("/proc/%d/task/%d/status" % (pid, pid), encoding="utf-8") as f:
            for line in f:
                if line.startswith("voluntary_ctxt_switches:"):
                    return int(line.split()[1])
    except OSError:
        pass
    die("process %d has gone" % pid)


def child_of(pid):
    """The child that /usr/bin/time started."""
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid), encoding="utf-8") as f:
            children = f.read().split()
    except OSError:
        return None
    return int(children[0]) if children else None


def median_of(values):
    ordered = sorted(values, key=float)
    return ordered[(len(ordered) + 1) // 2 - 1]


def range_of(values):
    ordered = sorted(values, key=float)
    return "%s–%s" % (ordered[0], ordered[-1])


def fmt1(value):
    return "%.1f" % value


class XPixel:
    """One screen pixel read with XGetImage (libX11 through ctypes)."""

    def __init__(self, display):
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XGetImage.restype = ctypes.c_void_p
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XGetPixel.restype = ctypes.c_ulong
        x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        x11.XDestroyImage.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11 = x11
        self.display = x11.XOpenDisplay(display.encode())
        if not self.display:
            die("cannot open the display")
        self.root = x11.XDefaultRootWindow(self.display)

    def __call__(self, x, y):
        image = self.x11.XGetImage(self.display, self.root, x, y, 1, 1, 0xFFFFFFFF, 2)
        value = self.x11.XGetPixel(image, 0, 0) & 0xFFFFFF
        self.x11.XDestroyImage(image)
        return value

    def close(self):
        self.x11.XCloseDisplay(self.display)


class Figures:
    def __init__(self, root):
        self.root = root
        self.build = os.environ.get("BUILD") or os.path.join(root, "build-perf")
        self.runs = int(os.environ.get("RUNS", "11"))
        self.cpu_seconds = int(os.environ.get("CPU_SECONDS", "10"))
        self.cpu_runs = int(os.environ.get("CPU_RUNS", "5"))
        self.before = os.environ.get("BEFORE", "")
        self.work = tempfile.mkdtemp(prefix="tik-figures.", dir=os.environ.get("TMPDIR", "/tmp"))
        self.desktop = None
        self.app = None  # the program under measurement
        self.app_pid = None
        self.outer = None  # /usr/bin/time around it, when there is one
        self.bus = None
        self.no_bus_home = None
        self.program_dir = os.path.join(self.work, "program")

    # ---- build ---------------------------------------------------------------------------

    def cmake(self, source, build, targets):
        configure = ["cmake", "-S", source, "-B", build, "-G", "Ninja",
                     "-DCMAKE_BUILD_TYPE=Release", "-DTIK_BENCH=ON", "-DTIK_TESTS=OFF"]
        if subprocess.run(configure, stdout=subprocess.DEVNULL, check=False).returncode:
            die("cmake failed in %s" % build)
        jobs = "-j%d" % len(os.sched_getaffinity(0))
        if subprocess.run(["cmake", "--build", build, jobs, "--target"] + targets,
                          stdout=subprocess.DEVNULL, check=False).returncode:
            die("the build failed in %s" % build)

    def build_all(self):
        log("building %s (Release, benchmarks on)" % self.build)
        self.cmake(self.root, self.build, ["tikmaraton", "tikmaraton-layout",
                                           "bench_bare_window", "bench_best_list"])
        self.game = os.path.join(self.build, "tikmaraton")
        self.game_before = ""
        if self.before:
            log("building %s/build-perf (the earlier version, Release)" % self.before)
            self.cmake(self.before, os.path.join(self.before, "build-perf"), ["tikmaraton"])
            self.game_before = os.path.join(self.before, "build-perf", "tikmaraton")
        self.bare = os.path.join(self.build, "bench", "bench_bare_window")
        self.best = os.path.join(self.build, "bench", "bench_best_list")

    # ---- places, from the program's tables -------------------------------------------------

    def load_layout(self):
        layout = layouts.Layout(os.path.join(self.build, "tikmaraton-layout"), 800, 600)
        self.layout = layout
        self.tamam = layout.centre("giris", "tamam")
        sure = layout.stopwatch()
        self.cik = layout.centre(sure, "cik")
        self.stopwatch_rect = layout.rect(sure, sure)
        self.digits_rect = layout.rect(sure, "hn4")
        self.digits_colour = layout.colour(sure, "hn4")
        self.entry_colour = int(layout.background("giris")[1:], 16)
        self.probe = layout.free("giris")

    # ---- processes -------------------------------------------------------------------------

    def env(self):
        env = {k: v for k, v in os.environ.items() if k not in (
            "WAYLAND_DISPLAY", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI")}
        env.update(DISPLAY=self.desktop.display, QT_QPA_PLATFORM="xcb",
                   XDG_RUNTIME_DIR=os.path.join(self.work, "runtime"))
        return env

    def spawn(self, cmd, log_name, env=None):
        with open(os.path.join(self.work, log_name), "wb") as out:
            return subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=subprocess.STDOUT, cwd=self.work,
                                    env=env or self.env())

    def prepare_program_folder(self, binary=None):
        """Every program runs from its own fresh folder (its score files would land beside
        it) with the same plain Qt environment."""
        shutil.rmtree(self.program_dir, ignore_errors=True)
        os.makedirs(self.program_dir)
        shutil.copy2(binary or self.game, os.path.join(self.program_dir, "tikmaraton"))

    def stop_app(self):
        stop_popen(self.app)
        self.app = None
        self.app_pid = None

    def cleanup(self):
        self.end_launched_buses()
        stop_popen(self.bus)
        if self.app_pid and alive(self.app_pid):
            os.kill(self.app_pid, signal.SIGTERM)
        stop_popen(self.app)
        stop_popen(self.outer)
        if self.desktop:
            self.desktop.stop()
        shutil.rmtree(self.work, ignore_errors=True)

    # ---- windows, pointer, keyboard --------------------------------------------------------

    def visible_windows(self):
        return self.desktop.mapped_windows_of(self.app_pid)

    def entry_screen_shown(self):
        """A mapped window of the program covers the screen."""
        return any(self.desktop.window_geometry(w) == (0, 0, 800, 600)
                   for w in self.visible_windows())

    def stopwatch_digits_shown(self):
        """The stopwatch is a layer of the game's one window: its digits show at their
        place."""
        return self.desktop.grab().has_colour(self.digits_rect, self.digits_colour)

    def stopwatch_shown(self):
        return self.entry_screen_shown() and self.stopwatch_digits_shown()

    def counter_shown(self):
        """The small counter window of bench_bare_window is mapped beside its full-screen
        window."""
        return any(self.desktop.window_geometry(w) != (0, 0, 800, 600)
                   for w in self.visible_windows())

    def entry_screen_focused(self):
        focus = self.desktop.focus()
        return focus is not None and focus in self.visible_windows()

    def play_to_stopwatch(self):
        """Entry screen up and focused: type the name, click Tamam, wait for the stopwatch."""
        wait_for(60, "the entry screen", self.entry_screen_shown)
        wait_for(10, "the entry screen to take the keyboard focus", self.entry_screen_focused)
        self.desktop.xdotool("type", "--delay", 40, "--", PLAYER)
        self.desktop.xdotool("mousemove", self.tamam[0], self.tamam[1], "click", 1)
        x, y, w, h = self.stopwatch_rect
        wait_for(30, "the stopwatch (%dx%d at %d,%d)" % (w, h, x, y), self.stopwatch_shown)

    # ---- 1. CPU with the stopwatch counting ------------------------------------------------

    def cpu_sample(self):
        """Percent of one core used by the program and by the X server over CPU_SECONDS, and
        the wake-ups of the program's main thread a second."""
        hz = os.sysconf("SC_CLK_TCK")
        xvfb = self.desktop.xvfb.pid
        t0 = time.time_ns()
        g0, x0, w0 = cpu_ticks(self.app_pid), cpu_ticks(xvfb), wakeups(self.app_pid)
        time.sleep(self.cpu_seconds)
        g1, x1, w1 = cpu_ticks(self.app_pid), cpu_ticks(xvfb), wakeups(self.app_pid)
        seconds = (time.time_ns() - t0) / 1e9
        return (fmt1(100 * (g1 - g0) / hz / seconds), fmt1(100 * (x1 - x0) / hz / seconds),
                fmt1((w1 - w0) / seconds))

    def measure_cpu(self, binary, prefix):
        """The game with the stopwatch counting (name typed, Tamam clicked, measured from the
        moment the stopwatch shows) and the game on its entry screen."""
        game, xvfb, wake, idle = [], [], [], []
        for run in range(1, self.cpu_runs + 1):
            self.prepare_program_folder(binary)
            self.app = self.spawn([os.path.join(self.program_dir, "tikmaraton")], "cpu.log")
            self.app_pid = self.app.pid
            wait_for(60, "the entry screen", self.entry_screen_shown)
            wait_for(10, "the entry screen to take the keyboard focus",
                     self.entry_screen_focused)
            sample = self.cpu_sample()
            idle.append(sample[2])
            log("run %d (%s): entry screen %s %%, %s wake-ups/s" % (run, prefix, sample[0],
                                                                   sample[2]))
            self.play_to_stopwatch()
            sample = self.cpu_sample()
            if not self.stopwatch_shown():
                die("the stopwatch went away during the CPU measurement")
            self.stop_app()
            game.append(sample[0])
            xvfb.append(sample[1])
            wake.append(sample[2])
            log("run %d (%s): tikmaraton %s %%, Xvfb %s %%, %s wake-ups/s"
                % (run, prefix, sample[0], sample[1], sample[2]))
        return {"CPU": median_of(game), "CPU_RANGE": range_of(game), "XVFB": median_of(xvfb),
                "WAKE": median_of(wake), "WAKE_RANGE": range_of(wake), "IDLE": median_of(idle),
                "IDLE_RANGE": range_of(idle)}

    def measure_reference(self):
        """The reference: bench_bare_window --counter, a bare Qt label redrawn every 10 ms."""
        ref, refx, refw = [], [], []
        for run in range(1, self.cpu_runs + 1):
            self.app = self.spawn([self.bare, "--counter"], "counter.log")
            self.app_pid = self.app.pid
            wait_for(30, "the counter window of bench_bare_window", self.counter_shown)
            sample = self.cpu_sample()
            self.stop_app()
            ref.append(sample[0])
            refx.append(sample[1])
            refw.append(sample[2])
            log("run %d: bare 100 Hz label %s %%, Xvfb %s %%, %s wake-ups/s"
                % (run, sample[0], sample[1], sample[2]))
        return {"CPU": median_of(ref), "CPU_RANGE": range_of(ref), "XVFB": median_of(refx),
                "WAKE": median_of(refw)}

    # ---- 2. start-up -------------------------------------------------------------------------

    def startup_runs(self, runs, programs, env):
        """Starts each program runs times, alternately, in env; {name: [ms...]}. Polls the
        screen pixel with XGetImage every 5 ms."""
        pixel = XPixel(self.desktop.display)
        px, py = self.probe

        def wait_until(condition, seconds):
            deadline = time.monotonic() + seconds
            while not condition():
                if time.monotonic() > deadline:
                    return False
                time.sleep(0.005)
            return True

        times = {name: [] for name, _ in programs}
        try:
            for run in range(runs):
                for name, path in programs:
                    if not wait_until(lambda: pixel(px, py) != self.entry_colour, 10):
                        die("the screen still shows the colour before starting " + name)
                    start = time.monotonic_ns()
                    process = subprocess.Popen([path], stdin=subprocess.DEVNULL,
                                               stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL, cwd=self.work, env=env)
                    drawn = wait_until(lambda: pixel(px, py) == self.entry_colour
                                       or process.poll() is not None, 30)
                    elapsed_ms = (time.monotonic_ns() - start) / 1e6
                    if not drawn or process.poll() is not None:
                        process.kill()
                        process.wait()
                        die("%s did not show its window (run %d)" % (name, run + 1))
                    times[name].append(elapsed_ms)
                    process.send_signal(signal.SIGTERM)
                    process.wait(10)
                    time.sleep(0.3)
        finally:
            pixel.close()
        return times

    def measure_startup(self, bus_address):
        programs = [("bare", self.bare), ("game", os.path.join(self.program_dir, "tikmaraton"))]
        self.prepare_program_folder()
        if self.game_before:
            before = os.path.join(self.program_dir, "tikmaraton-before")
            shutil.copy2(self.game_before, before)
            programs.append(("before", before))
        env = dict(self.env(), DBUS_SESSION_BUS_ADDRESS=bus_address)
        return self.startup_runs(self.runs, programs, env)

    # ---- 2b. start-up without a session bus --------------------------------------------------

    def end_launched_buses(self):
        """The buses launched for the programs started without one: dbus-launch and its
        dbus-daemon carry the HOME those programs were given."""
        if not self.no_bus_home:
            return
        pids = subprocess.run(["pgrep", "-x", "dbus-launch"], capture_output=True, text=True,
                              check=False).stdout.split()
        pids += subprocess.run(["pgrep", "-x", "dbus-daemon"], capture_output=True, text=True,
                               check=False).stdout.split()
        mark = ("HOME=%s" % self.no_bus_home).encode()
        for pid in pids:
            try:
                with open("/proc/%s/environ" % pid, "rb") as f:
                    if mark in f.read().split(b"\0"):
                        os.kill(int(pid), signal.SIGTERM)
            except OSError:
                pass

    def measure_startup_no_bus(self, bus_address):
        """Each run starts the game and the bare window without a bus, then the bare window
        with the run's bus as the reference."""
        self.prepare_program_folder()
        self.no_bus_home = os.path.join(self.work, "no-bus-home")
        runtime = os.path.join(self.work, "no-bus-runtime")
        os.makedirs(self.no_bus_home, exist_ok=True)
        os.makedirs(runtime, exist_ok=True)
        os.chmod(runtime, 0o700)
        env = dict(self.env(), HOME=self.no_bus_home, XDG_RUNTIME_DIR=runtime)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        game, bare, bare_bus = [], [], []
        for _ in range(self.runs):
            times = self.startup_runs(1, [("game", os.path.join(self.program_dir,
                                                                "tikmaraton")),
                                          ("bare", self.bare)], env)
            self.end_launched_buses()
            game += times["game"]
            bare += times["bare"]
            times = self.startup_runs(1, [("bare_bus", self.bare)],
                                      dict(env, DBUS_SESSION_BUS_ADDRESS=bus_address))
            bare_bus += times["bare_bus"]
        if not (len(game) == len(bare) == len(bare_bus) == self.runs):
            die("start-up without a bus: runs missing")
        return {"game": game, "bare": bare, "bare_bus": bare_bus}

    # ---- 3. peak memory ----------------------------------------------------------------------

    def max_rss_mb(self, path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                if "Maximum resident set size" in line:
                    return "%.1f" % (int(line.split(": ")[1]) / 1024)
        die("no maximum resident set size in %s" % path)

    def start_timed(self, cmd, output, log_name):
        self.outer = self.spawn(["/usr/bin/time", "-v", "-o", output] + cmd, log_name)
        wait_for(10, "the program under /usr/bin/time", lambda: child_of(self.outer.pid))
        self.app_pid = child_of(self.outer.pid)

    def wait_outer_exit(self, what):
        try:
            self.outer.wait(timeout=10)
        except subprocess.TimeoutExpired:
            die("%s did not end" % what)
        self.outer = None
        self.app_pid = None

    def measure_memory(self, binary, prefix, figures):
        self.prepare_program_folder(binary)
        timed = os.path.join(self.work, "time-game.txt")
        self.start_timed([os.path.join(self.program_dir, "tikmaraton")], timed, "memory.log")
        self.play_to_stopwatch()
        time.sleep(2)
        time.sleep(MIN_CLICK_GAP_S)
        self.desktop.xdotool("mousemove", self.cik[0], self.cik[1], "click", 1)
        self.wait_outer_exit("tikmaraton (after clicking the stopwatch's X)")
        with open(timed, encoding="utf-8") as f:
            report = f.read()
        if "Exit status: 0" not in report:
            die("tikmaraton did not end normally: %s" % " ".join(
                l.strip() for l in report.splitlines() if "Exit status" in l or "signal" in l))
        figures[prefix + "_RSS"] = self.max_rss_mb(timed)
        log("max RSS (%s): tikmaraton %s MB" % (prefix, figures[prefix + "_RSS"]))
        if "RSS_BARE" in figures:
            return
        timed = os.path.join(self.work, "time-bare.txt")
        self.start_timed([self.bare], timed, "bare.log")
        wait_for(30, "the bare window", self.entry_screen_shown)
        time.sleep(2)
        os.kill(self.app_pid, signal.SIGTERM)
        self.wait_outer_exit("bench_bare_window")
        figures["RSS_BARE"] = self.max_rss_mb(timed)
        log("max RSS: bare window %s MB" % figures["RSS_BARE"])

    # ---- run ---------------------------------------------------------------------------------

    def run(self):
        self.build_all()
        self.load_layout()
        os.makedirs(os.path.join(self.work, "runtime"), mode=0o700)
        load_before = load_1min()
        f = {}

        log("best list")
        best_out = subprocess.run([self.best], capture_output=True, text=True,
                                  check=False).stdout
        rows = {line.split()[0]: line.split() for line in best_out.splitlines() if line.split()}
        if "100000" not in rows or len(rows["100000"]) < 5:
            die("unexpected output of bench_best_list: %s" % best_out)
        best2k, best100k = rows["2000"], rows["100000"]

        self.desktop = Desktop(self.work, "openbox", 800, 600,
                               log=lambda message: None).start()
        log("Xvfb 800x600x24 + openbox on %s" % self.desktop.display)

        before = None
        if self.game_before:
            log("CPU and wake-ups of the earlier version: %d × %ds each"
                % (self.cpu_runs, self.cpu_seconds))
            before = self.measure_cpu(self.game_before, "BEFORE")
        log("CPU and wake-ups: %d × %ds each" % (self.cpu_runs, self.cpu_seconds))
        after = self.measure_cpu(self.game, "AFTER")
        ref = self.measure_reference()

        log("start-up: %d runs of each program, with a session bus" % self.runs)
        address_file = os.path.join(self.work, "bus.address")
        with open(address_file, "wb") as out, \
                open(os.path.join(self.work, "dbus.log"), "wb") as err:
            self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork",
                                         "--print-address=1"], stdin=subprocess.DEVNULL,
                                        stdout=out, stderr=err)
        wait_for(20, "the session bus for the start-up figures",
                 lambda: os.path.getsize(address_file) > 0)
        with open(address_file, encoding="utf-8") as fa:
            bus_address = fa.readline().strip()
        startup = {name: summary(values)
                   for name, values in self.measure_startup(bus_address).items()}
        up_bare, up_game = startup["bare"], startup["game"]
        up_ratio = "%.2f" % (float(up_game[0]) / float(up_bare[0]))
        log("start-up medians: tikmaraton %s ms, bare window %s ms (× %s)"
            % (up_game[0], up_bare[0], up_ratio))

        log("peak memory")
        if self.game_before:
            self.measure_memory(self.game_before, "BEFORE", f)
        self.measure_memory(self.game, "AFTER", f)

        log("start-up without a session bus: %d runs of each program" % self.runs)
        no_bus = {name: summary_of_runs(values)
                  for name, values in self.measure_startup_no_bus(bus_address).items()}
        nb_bare, nb_game, nb_ref = no_bus["bare"], no_bus["game"], no_bus["bare_bus"]
        nb_ratio = "%.2f" % (float(nb_game[0]) / float(nb_ref[0]))
        log("start-up: tikmaraton without a bus %s ms, bare window without a bus %s ms, with a "
            "bus %s ms (× %s)" % (nb_game[0], nb_bare[0], nb_ref[0], nb_ratio))
        stop_popen(self.bus)
        self.bus = None
        load_after = load_1min()

        def met(value, limit):
            return "yes" if float(value) <= limit else "**no**"

        if before:
            up_before = startup["before"]
            b_cpu = "%s %% (%s); Xvfb %s %%" % (before["CPU"], before["CPU_RANGE"],
                                                before["XVFB"])
            b_wake = "%s (%s)" % (before["WAKE"], before["WAKE_RANGE"])
            b_idle = "%s (%s)" % (before["IDLE"], before["IDLE_RANGE"])
            b_up = "%s ms (%s–%s); × %.2f" % (up_before[0], up_before[1], up_before[2],
                                              float(up_before[0]) / float(up_bare[0]))
            b_rss = "%s MB" % f["BEFORE_RSS"]
        else:
            b_cpu = b_wake = b_idle = b_up = b_rss = "—"

        rerun = "`bench/run_figures.sh`"
        rerun_runs = "`RUNS=%d bench/run_figures.sh`" % self.runs
        best = "`build-perf/bench/bench_best_list`"
        rows = [
            "| Figure | Target | Before | After | Met | Rerun |",
            "|---|---|---|---|---|---|",
            "| CPU, task screen with the stopwatch counting (median of %d × %d s) | ≤ 1.0 %% of "
            "one core | %s | tikmaraton **%s %%** (%s); Xvfb (drawing) %s %% | %s | %s |"
            % (self.cpu_runs, self.cpu_seconds, b_cpu, after["CPU"], after["CPU_RANGE"],
               after["XVFB"], met(after["CPU"], 1.0), rerun),
            "| Wake-ups of the main thread a second, stopwatch on screen (same runs) | ≤ 30 | "
            "%s | **%s** (%s) | %s | %s |"
            % (b_wake, after["WAKE"], after["WAKE_RANGE"], met(after["WAKE"], 30), rerun),
            "| Wake-ups of the main thread a second, entry screen (%d × %d s) | ≤ 5 | %s | "
            "**%s** (%s) | %s | %s |"
            % (self.cpu_runs, self.cpu_seconds, b_idle, after["IDLE"], after["IDLE_RANGE"],
               met(after["IDLE"], 5), rerun),
            "| CPU, reference: bare Qt label redrawn every 10 ms (same method) | — | — | "
            "bench_bare_window --counter %s %% (%s); Xvfb %s %%; %s wake-ups/s | — | %s |"
            % (ref["CPU"], ref["CPU_RANGE"], ref["XVFB"], ref["WAKE"], rerun),
            "| Start-up to the entry screen drawn (median of %d) | ≤ 1.5 × bare window | %s | "
            "tikmaraton **%s ms** (%s–%s); bare Qt window %s ms (%s–%s); **× %s** | %s | %s |"
            % (self.runs, b_up, up_game[0], up_game[1], up_game[2], up_bare[0], up_bare[1],
               up_bare[2], up_ratio, met(up_ratio, 1.5), rerun_runs),
            "| Start-up without a session bus (median of %d) | ≤ 1.5 × bare window | — | "
            "tikmaraton without a bus **%s ms** (%s–%s); bare Qt window with a bus %s ms "
            "(%s–%s); **× %s**; bare Qt window without a bus %s ms (%s–%s) | %s | %s |"
            % (self.runs, nb_game[0], nb_game[1], nb_game[2], nb_ref[0], nb_ref[1], nb_ref[2],
               nb_ratio, nb_bare[0], nb_bare[1], nb_bare[2], met(nb_ratio, 1.5), rerun_runs),
            "| Peak memory (max RSS), whole run | — | %s | tikmaraton **%s MB**; bare Qt window "
            "%s MB | — | %s |" % (b_rss, f["AFTER_RSS"], f["RSS_BARE"], rerun),
            "| Best list, 2,000 records (%s KB) | — | — | read + parse %s ms, rank %s ms, total "
            "**%s ms** | — | %s |" % (best2k[1], best2k[2], best2k[3], best2k[4], best),
            "| Best list, 100,000 records (%s KB) | — | — | read + parse %s ms, rank %s ms, "
            "total **%s ms** | — | %s |"
            % (best100k[1], best100k[2], best100k[3], best100k[4], best),
            "",
            "%s · %d cores, %s · Release build · load average (1 min) %s before, %s after"
            % (time.strftime("%Y-%m-%d %H:%M"), len(os.sched_getaffinity(0)), cpu_model(),
               load_before, load_after),
        ]
        print("\n".join(rows), flush=True)


def summary(values):
    """(median, min, max) of times in ms, rounded to whole ms."""
    return ("%.0f" % statistics.median(values), "%.0f" % min(values), "%.0f" % max(values))


def summary_of_runs(values):
    """(median, min, max) of runs measured one at a time, each rounded to whole ms first."""
    rounded = ["%.0f" % v for v in values]
    return (median_of(rounded), min(rounded, key=float), max(rounded, key=float))


def load_1min():
    with open("/proc/loadavg", encoding="utf-8") as f:
        return f.read().split()[0]


def cpu_model():
    with open("/proc/cpuinfo", encoding="utf-8") as f:
        for line in f:
            if line.startswith("model name"):
                return line.split(": ", 1)[1].strip()
    return ""


def main(argv):
    if len(argv) != 1:
        print("usage: python3 -m tikharness.figures ROOT", file=sys.stderr)
        return 2
    lacking = missing(["Xvfb", "openbox", "xdotool", "xwininfo", "xprop", "import", "cmake",
                       "ninja", "dbus-daemon"])
    if lacking:
        log("FAIL: missing %s (apt-get install -y xvfb openbox xdotool x11-utils time python3)"
            % " ".join(lacking))
        return 1
    if not os.access("/usr/bin/time", os.X_OK):
        log("FAIL: missing /usr/bin/time (apt-get install -y time)")
        return 1
    figures = Figures(os.path.abspath(argv[0]))
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(130))
    try:
        figures.run()
        return 0
    except Failure as e:
        log("FAIL: %s" % e)
        return 1
    except KeyboardInterrupt:
        return 130
    finally:
        figures.cleanup()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
