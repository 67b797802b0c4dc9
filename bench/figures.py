#!/usr/bin/env python3
"""The performance figures of karakuri, in one table with the goals beside.

usage: figures.py BUILD_DIR   (run under an X server: scripts/bench starts
                               Xvfb and builds BUILD_DIR in release mode)

Runs the Google Benchmarks (frame logic, drawing), then the desktop game in
a window: the first title frame, peak memory on the title, CPU during the
title's fade and a door wipe, idle CPU, memory after the whole playthrough
at 1x and 2x, and the size of the built assets. Where ScummVM and Flight of
the Amazon Queen are installed they run in the same rounds, interleaved
with the game, and the table shows the ratios.
"""
import ctypes
import json
import os
import shutil
import statistics
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
ROUNDS = int(os.environ.get("KARAKURI_BENCH_ROUNDS", "3"))
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime
    except OSError:
        return None


def peak_rss_mib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return None


class Screen:
    """Tells when anything is drawn: samples a grid of the root window."""

    class XImage(ctypes.Structure):
        _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                    ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_uint32))]

    def __init__(self):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.POINTER(Screen.XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.x.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.dpy = self.x.XOpenDisplay(None)
        if not self.dpy:
            raise SystemExit("figures.py: no X display (run it through scripts/bench)")
        self.root = self.x.XDefaultRootWindow(self.dpy)
        w, h = self.x.XDisplayWidth(self.dpy, 0), self.x.XDisplayHeight(self.dpy, 0)
        self.points = [(x, y) for x in range(20, w, max(1, w // 8)) for y in range(20, h, max(1, h // 10))]

    def lit(self):
        for x, y in self.points:
            img = self.x.XGetImage(self.dpy, self.root, x, y, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
            if not img:
                continue
            value = img.contents.data[0] & 0xFFFFFF
            self.x.XFree(ctypes.cast(img.contents.data, ctypes.c_void_p))
            self.x.XFree(ctypes.cast(img, ctypes.c_void_p))
            if value:
                return True
        return False


def run_window(cmd, screen, env=None, fade=1.5, idle=(4.0, 7.0), cpu_window=None, reports_first_frame=False):
    """Starts `cmd`, returns its figures: first frame (ms), CPU (% of a core)
    in [first, first + fade] and in `idle` (seconds after the first frame),
    peak RSS (MiB) at the end of `idle`."""
    start = time.monotonic_ns()
    p = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    first = []

    def read_errors():
        for line in p.stderr:
            if reports_first_frame and "first frame at" in line and not first:
                first.append(int(line.split("first frame at")[1].split()[0]))

    reader = threading.Thread(target=read_errors, daemon=True)
    reader.start()
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline and p.poll() is None:
        if reports_first_frame and first:
            break
        if not reports_first_frame and screen.lit():
            first.append(time.monotonic_ns())
            break
        time.sleep(0.001)
    if not first:
        p.kill()
        p.wait()
        return None
    first_s = first[0] / 1e9
    out = {"first_ms": (first[0] - start) / 1e6}

    def cpu_between(a, b):
        def at(t):
            delay = first_s + t - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            return cpu_seconds(p.pid), time.monotonic()
        c0, t0 = at(a)
        c1, t1 = at(b)
        if c0 is None or c1 is None:
            return None
        return 100 * (c1 - c0) / (t1 - t0)

    windows = [("fade_cpu", 0.0, fade), ("idle_cpu", idle[0], idle[1])]
    if cpu_window:
        windows = [("window_cpu", cpu_window[0], cpu_window[1])]
    for name, a, b in windows:
        out[name] = cpu_between(a, b)
    out["rss_mib"] = peak_rss_mib(p.pid)
    if p.poll() is None:
        p.terminate()
        try:
            p.wait(5)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
    # Let the screen go dark before the next run.
    end = time.monotonic() + 3
    while screen.lit() and time.monotonic() < end:
        time.sleep(0.01)
    return out


def benchmarks(build):
    """Real time of each benchmark in ns, and its counters by name."""
    results, counters = {}, {}
    for name in ("frame_bench", "render_bench"):
        exe = os.path.join(build, "bench", name)
        if not os.path.exists(exe):
            continue
        text = subprocess.run([exe, "--benchmark_format=json", "--benchmark_min_time=0.5"], capture_output=True,
                              text=True, check=True).stdout
        for b in json.loads(text)["benchmarks"]:
            scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
            results[b["name"]] = b["real_time"] * scale
            counters[b["name"]] = {k: v for k, v in b.items() if isinstance(v, (int, float))}
    return results, counters


def folder_bytes(path):
    total = 0
    for dirpath, _, files in os.walk(path):
        total += sum(os.path.getsize(os.path.join(dirpath, f)) for f in files)
    return total


def memory(build, size):
    exe = os.path.join(build, "bench", "desktop_figures")
    if not os.path.exists(exe):
        return None, None
    # The dummy audio driver where no sound device is (Xvfb), so that what
    # the sounds hold counts as it does for a player.
    env = dict(os.environ)
    env.setdefault("SDL_AUDIODRIVER", "dummy")

    def one(*args):
        r = subprocess.run([exe, *args], capture_output=True, text=True, env=env)
        if r.returncode != 0:
            # A run that did not play through measures nothing worth a row.
            print(f"figures.py: desktop_figures {' '.join(args)} failed:\n{r.stderr[-2000:]}", file=sys.stderr)
            return None
        figures = dict(line.split() for line in r.stdout.splitlines() if line.strip())
        return int(figures.get("peak_rss_kib", "0")) / 1024
    title = one("title", size)
    bare = one("bare-title", size)
    played = one("playthrough", size, os.path.join(SOURCE, "tests", "playthrough", "full.sim"))
    return title, bare, played


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    build = os.path.abspath(sys.argv[1])
    game = os.path.join(build, "karakuri")
    screen = Screen()
    rows = []

    def row(figure, value, unit, goal, ok):
        rows.append((figure, "-" if value is None else f"{value:.3g} {unit}", goal,
                     "" if value is None or ok is None else ("yes" if ok else "NO")))

    print("benchmarks ...", file=sys.stderr)
    b, counters = benchmarks(build)
    idle_us = b.get("BM_IdleRealGameFrame", 0) / 1e3 or None
    changed_us = b.get("BM_ChangedValueRealGameFrame", 0) / 1e3 or None
    row("frame logic, idle game scene", idle_us, "us", "<= 1.5 us", idle_us and idle_us <= 1.5)
    row("frame logic, one saved value changed", changed_us, "us", "<= 2 us", changed_us and changed_us <= 2)
    full = b.get("BM_RedrawGameScreen", 0) / 1e6 or None
    row("full redraw, software renderer", full, "ms", "(16.5 ms before)", None)
    for name, label in (("BM_TitleFadeFrame", "title fade frame"), ("BM_GameFadeFrame", "fade frame over the game"),
                        ("BM_WipeFrame", "wipe frame (sliding doors)"), ("BM_DimmerWipeFrame", "wipe frame (dimmer)")):
        v = b.get(name, 0) / 1e6 or None
        row(label, v, "ms", "<= 4.1 ms (1/4 of 16.5)", v and v <= 16.5 / 4)

    for name, label in (("BM_LoadGameScene", "game scene load, sources"),
                        ("BM_LoadBuiltGameScene", "game scene load, built file (the game's)")):
        v = b.get(name, 0) / 1e6 or None
        row(label, v, "ms", "", None)
        row("  read by one load", counters.get(name, {}).get("KiB_read"), "KiB", "", None)
    assets = os.path.join(build, "assets")
    sizes = {k: folder_bytes(os.path.join(assets, k)) / 1e6 for k in ("scenes", "pictures", "sounds", "fonts")}
    total = folder_bytes(assets) / 1e6
    row("assets in all", total, "MB", "<= 15 MB", total <= 15)
    for k, v in sizes.items():
        row(f"  {k}", v, "MB", "", None)

    env = dict(os.environ, KARAKURI_REPORT_FIRST_FRAME="1", SDL_AUDIODRIVER="dummy")
    scummvm = shutil.which("scummvm") or (os.path.exists("/usr/games/scummvm") and "/usr/games/scummvm")
    queen_dir = "/usr/share/scummvm/flight-of-the-amazon-queen"
    runs = {"game": [], "launcher": [], "queen": [], "wipe": []}
    for r in range(ROUNDS):
        print(f"round {r + 1} of {ROUNDS} ...", file=sys.stderr)
        runs["game"].append(run_window([game, "--windowed", "720x1280", "--store", os.path.join(build, "bench-store.sqlite3"),
                                        "--mute", "--no-ads"], screen, env=env, reports_first_frame=True))
        if scummvm:
            runs["launcher"].append(run_window([scummvm, "--no-fullscreen"], screen,
                                               env=dict(os.environ, SDL_AUDIODRIVER="dummy")))
            if os.path.isdir(queen_dir):
                runs["queen"].append(run_window([scummvm, "--no-fullscreen", "-p", queen_dir, "queen"], screen,
                                                env=dict(os.environ, SDL_AUDIODRIVER="dummy")))
        runs["wipe"].append(run_window([game, "--windowed", "720x1280", "--mute", "--no-ads", "--script",
                                        os.path.join(HERE, "door_wipe.sim")], screen, env=env,
                                       cpu_window=(1.0, 2.5), reports_first_frame=True))

    def fig(kind, key):
        return median([x[key] for x in runs[kind] if x and x.get(key) is not None])

    first, launcher_first, queen_first = fig("game", "first_ms"), fig("launcher", "first_ms"), fig("queen", "first_ms")
    row("first title frame", first, "ms", "<= 1/3 of ScummVM's", None)
    for label, other in (("ScummVM launcher", launcher_first), ("ScummVM starting a game", queen_first)):
        if other:
            ratio = first / other if first else None
            row(f"  {label}: first frame", other, "ms", "", None)
            row(f"  ratio to the {label}", ratio, "", "<= 0.333", ratio and ratio <= 1 / 3)
    rss, launcher_rss = fig("game", "rss_mib"), fig("launcher", "rss_mib")
    row("peak RSS on the title", rss, "MiB", "<= 1/2 of ScummVM's", None)
    if launcher_rss:
        row("  ScummVM launcher peak RSS", launcher_rss, "MiB", "", None)
        row("  ratio", rss / launcher_rss if rss else None, "", "<= 0.5", rss and rss / launcher_rss <= 0.5)
    fade, wipe = fig("game", "fade_cpu"), fig("wipe", "window_cpu")
    row("CPU during the title fade (Xvfb)", fade, "% of a core", "<= 50 %", fade is not None and fade <= 50)
    row("CPU during a door wipe (Xvfb)", wipe, "% of a core", "<= 50 %", wipe is not None and wipe <= 50)
    idle, launcher_idle = fig("game", "idle_cpu"), fig("launcher", "idle_cpu")
    row("idle CPU on the title", idle, "% of a core", "(0.6 % before)", None)
    if launcher_idle is not None:
        row("  ScummVM launcher idle CPU", launcher_idle, "% of a core", "", None)

    print("memory after the playthrough ...", file=sys.stderr)
    for label, size in (("1x", "720x1280"), ("2x", "1440x2560")):
        title, bare, played = memory(build, size)
        if title and bare and played:
            # The title decodes the game's first frame ahead; the goal holds
            # against the title without that work too, so the peak itself is
            # bounded, not only the ratio.
            row(f"peak RSS, title ({label})", title, "MiB", "", None)
            row(f"peak RSS, title without the work ahead ({label})", bare, "MiB", "", None)
            row(f"peak RSS after the playthrough ({label})", played, "MiB", f"<= {1.5 * bare:.0f} MiB (1.5 x both)",
                played <= 1.5 * bare and played <= 1.5 * title)
            row(f"  ratio to the title ({label})", played / title, "", "<= 1.5",
                played <= 1.5 * title)
            row(f"  ratio to the title without the work ahead ({label})", played / bare, "", "<= 1.5",
                played <= 1.5 * bare)

    width = [max(len(r[i]) for r in rows + [("figure", "measured", "goal", "met")]) for i in range(4)]
    print("  ".join(h.ljust(w) for h, w in zip(("figure", "measured", "goal", "met"), width)))
    for r in rows:
        print("  ".join(c.ljust(w) for c, w in zip(r, width)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
