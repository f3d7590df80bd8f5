"""What the host tests share: the virtual X server and the JACK server of a run, the host under gdb, the
plug-in's window held against the editor's own picture, and a beep's reverb tail recorded through JACK in
real time."""

import math
import os
import shutil
import re
import signal
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "daw"))
from ardour_session_test import GDB_CHATTER, PLUGIN_FRAME_MARKS, crash_site, verdict  # noqa: E402,F401

RATE = 48000
WAIT = 30.0            # seconds for a window, a port or an exit to come
PANEL_SIZE = (1000, 650)
SCREEN = (1600, 1000)

# The beep: 1 kHz, 30 ms at half scale, every five seconds; eight seconds recorded, so that one beep
# is followed by at least three seconds of its tail before the next.
BEEP_BPM = 12
BEEP_MS = 30
RECORD_SECONDS = 8
# The tail of the default program (2.8 s decay) after the beep ends: its level in two windows, relative
# to the plug-in's output during the beep.
EARLY_WINDOW = (0.05, 0.55)
LATE_WINDOW = (2.0, 2.5)
MIN_EARLY_TAIL_DB = -45.0   # there is a tail at all
MIN_DECAY_DB = 6.0          # and it decays

# Regions of the panel (x, y, width, height at 100 %) and how far their mean colours may stray from the
# editor's own picture, per channel out of 255. The meters are left out: the picture was drawn with a
# chord playing.
REGIONS = {
    "title and preset row": (0, 0, 1000, 80),
    "program pills": (40, 85, 920, 50),
    "machine row and balance": (40, 140, 920, 45),
    "machine levers": (40, 190, 585, 320),
    "extras": (630, 190, 330, 320),
    "mix and buttons": (370, 515, 590, 120),
}
REGION_TOLERANCE = 8.0
# The editor's own picture of the default state.
PICTURE = "editor-machine1.png"
BLANK_SPREAD = 20.0         # a window whose pixels spread less than this is blank


class Failure(Exception):
    pass


class HostCrash(Exception):
    """The host crashed with none of the plug-in's code on the crashing thread."""


def db(ratio):
    return 20.0 * math.log10(ratio) if ratio > 0 else float("-inf")


def rms(samples):
    return math.sqrt(sum(v * v for v in samples) / len(samples)) if samples else 0.0


# --- Processes ---------------------------------------------------------------------------------------------

class Processes:
    """Starts the background programs of one run and ends them, last first."""

    def __init__(self, env, logs):
        self.env = env
        self.logs = logs
        self.running = []

    def start(self, name, command, **kwargs):
        log = open(os.path.join(self.logs, name + ".log"), "w")
        process = subprocess.Popen(command, env=kwargs.pop("env", self.env), stdout=log, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL, start_new_session=True, **kwargs)
        process.log_path = log.name
        log.close()
        self.running.append(process)
        return process

    def stop(self, process, timeout=5.0):
        if process.poll() is None:
            try:
                os.killpg(process.pid, signal.SIGTERM)
                process.wait(timeout)
            except (subprocess.TimeoutExpired, ProcessLookupError):
                try:
                    os.killpg(process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                process.wait()
        if process in self.running:
            self.running.remove(process)

    def stop_all(self):
        for process in reversed(list(self.running)):
            self.stop(process)


def run(command, env, timeout=WAIT, check=True):
    result = subprocess.run(command, env=env, capture_output=True, text=True, timeout=timeout)
    if check and result.returncode != 0:
        raise Failure(f"{' '.join(command)} failed ({result.returncode}):\n{result.stdout}{result.stderr}")
    return result.stdout


def wait_for(what, probe, timeout=WAIT, process=None):
    """Calls probe until it returns something true; fails after timeout or when process has ended."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if process is not None and process.poll() is not None:
            raise Failure(f"{what}: the program ended first (status {process.returncode}):\n"
                          + read_tail(process.log_path))
        if time.monotonic() > deadline:
            raise Failure(f"{what}: nothing after {timeout:.0f} s")
        time.sleep(0.2)


def read_tail(path, lines=40):
    with open(path, errors="replace") as f:
        return "".join(f.readlines()[-lines:])


def start_display(procs, logs, screen=SCREEN, dpi=None):
    """A virtual X server on a free display (the server picks it) with openbox; returns DISPLAY. With a
    dpi, the server's resources say so (Xft.dpi), as a desktop at that scale does."""
    read_end, write_end = os.pipe()
    xvfb = procs.start("xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                f"{screen[0]}x{screen[1]}x24", "-nolisten", "tcp"], pass_fds=(write_end,))
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        raise Failure("Xvfb gave no display:\n" + read_tail(xvfb.log_path))
    display = ":" + number
    env = dict(procs.env, DISPLAY=display)
    wait_for("the virtual X server", lambda: run(["xprop", "-root"], env, check=False), process=xvfb)
    if dpi:
        subprocess.run(["xrdb", "-merge"], input=f"Xft.dpi: {dpi}\n", text=True, env=env, check=True)
    # On a loaded machine openbox has been seen to give up on a server that had just answered ("Failed
    # to open the display"): the window manager is the test's scenery, so it is started again.
    for attempt in range(3):
        openbox = procs.start("openbox", ["openbox", "--sm-disable"], env=env)
        try:
            wait_for("openbox", lambda: "_NET_SUPPORTING_WM_CHECK" in run(["xprop", "-root"], env, check=False),
                     process=openbox)
            return display
        except Failure:
            if attempt == 2 or openbox.poll() is None:
                raise
            time.sleep(1.0)


GDB_SETUP = ["-ex", "set print thread-events off",
             "-ex", "handle SIGPIPE SIGUSR1 SIGUSR2 SIGINT SIGTERM SIGHUP nostop noprint pass"]


def under_gdb(procs, env, command, label, **kwargs):
    """Starts a host under gdb, which prints the crashing thread's stack if it crashes."""
    return procs.start(label, ["gdb", "-q", "-batch", "-nx"] + GDB_SETUP + ["-ex", "run", "-ex", "bt", "--args"]
                       + command, env=env, **kwargs)


def inferior(process):
    """The process id of the program that gdb runs, or None while there is none."""
    try:
        with open(f"/proc/{process.pid}/task/{process.pid}/children") as f:
            children = f.read().split()
    except OSError:
        return None
    return int(children[0]) if children else None


def gdb_outcome(process, host):
    """How a finished host ended under gdb: returns its exit status; raises Failure for a crash of the
    plug-in and HostCrash for any other crash."""
    output = "\n".join(line for line in read_tail(process.log_path, 100000).splitlines()
                       if not GDB_CHATTER.match(line))
    stopped = re.search(r"received signal (SIG\w+)", output)
    if stopped:
        stack = [line for line in output[stopped.end():].splitlines() if line.startswith("#")]
        if any(mark in frame for frame in stack for mark in PLUGIN_FRAME_MARKS):
            raise Failure(f"{host} crashed ({stopped.group(1)}) in the plug-in:\n" + "\n".join(stack))
        raise HostCrash(f"{stopped.group(1)} in {crash_site(stack)}")
    if re.search(r"\[Inferior 1 \(process \d+\) exited normally\]", output):
        return 0
    code = re.search(r"\[Inferior 1 \(process \d+\) exited with code (\d+)\]", output)
    if code:
        return int(code.group(1), 8)
    raise Failure(f"cannot tell how {host} ended under gdb:\n{output[-3000:]}")


def find_host_windows(env, title):
    """The host's visible top-level window whose name matches the regular expression `title` and the
    plug-in's own window inside it, the innermost of its windows, each as (id, x, y, width, height) in
    screen coordinates; None while there is no such window."""
    found = run(["xdotool", "search", "--onlyvisible", "--name", title], env, check=False).split()
    if not found:
        return None
    top = found[0]
    tree = run(["xwininfo", "-tree", "-id", top], env, check=False)
    inner, depth = None, -1
    for line in tree.splitlines():
        m = re.match(r"(\s+)(0x[0-9a-f]+) .*?(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$", line)
        # Menu bars, tool bars and the window manager's helpers are smaller than any panel.
        if m and int(m.group(3)) >= 200 and int(m.group(4)) >= 200 and len(m.group(1)) > depth:
            depth = len(m.group(1))
            inner = (m.group(2), int(m.group(5)), int(m.group(6)), int(m.group(3)), int(m.group(4)))
    # A host may close a window it has just shown (Qtractor replaces the plug-in's window as it embeds
    # it): one gone by now is looked for again.
    info = run(["xwininfo", "-id", top], env, check=False)
    if "Absolute upper-left X" not in info:
        return None
    return geometry_of(top, info), inner


def geometry_of(window, info):
    value = {k: int(re.search(rf"{k}:\s+(-?\d+)", info).group(1))
             for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")}
    return (str(window), value["Absolute upper-left X"], value["Absolute upper-left Y"], value["Width"],
            value["Height"])


def window_geometry(env, window):
    return geometry_of(window, run(["xwininfo", "-id", str(window)], env))


def read_ppm(data):
    """(width, height, bytes) of a binary PPM (P6, 8 bits)."""
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    if not m:
        raise Failure("not an 8-bit PPM image")
    return int(m.group(1)), int(m.group(2)), data[m.end():]


def load_image(path, env):
    return read_ppm(subprocess.run(["convert", path, "-depth", "8", "ppm:-"], env=env, capture_output=True,
                                   check=True).stdout)


def screenshot(env, window, path):
    run(["import", "-window", "root", "-crop", f"{window[3]}x{window[4]}+{window[1]}+{window[2]}", "+repage",
         path], env)
    return load_image(path, env)


def region_means(image, regions=REGIONS):
    width, height, pixels = image
    means = {}
    for name, (x, y, w, h) in regions.items():
        x0, y0, x1, y1 = x, y, min(width, x + w), min(height, y + h)
        sums, count = [0, 0, 0], 0
        for row in range(y0, y1, 2):
            line = pixels[(row * width + x0) * 3:(row * width + x1) * 3]
            for c in range(3):
                sums[c] += sum(line[c::6])
            count += len(line[0::6])
        means[name] = tuple(s / max(count, 1) for s in sums)
    return means


def spread(image):
    """The standard deviation of the grey level over the image: near zero for a blank window."""
    _, _, pixels = image
    grey = [(pixels[i] + pixels[i + 1] + pixels[i + 2]) / 3.0 for i in range(0, len(pixels), 3 * 97)]
    mean = sum(grey) / len(grey)
    return math.sqrt(sum((g - mean) ** 2 for g in grey) / len(grey))


def distance(a, b):
    return max(abs(x - y) for x, y in zip(a, b))


def check_panel(label, image, reference, problems, size=PANEL_SIZE, scale=1.0):
    """The screenshot of the plug-in's window against the editor's own picture at 100 %: the window of
    the size expected, and the panel drawn in it at the scale given."""
    width, height, _ = image
    if (width, height) != size:
        problems.append(f"{label}: the window is {width}x{height}; the panel is {size[0]}x{size[1]}")
        return
    if spread(image) < BLANK_SPREAD:
        problems.append(f"{label}: the window is blank (grey level spread {spread(image):.1f})")
    means = region_means(image, {name: tuple(int(v * scale) for v in box) for name, box in REGIONS.items()})
    for name, ref in region_means(reference).items():
        d = distance(means[name], ref)
        if d > REGION_TOLERANCE:
            problems.append(f"{label}: the {name} region's mean colour {fmt_rgb(means[name])} is {d:.1f} away "
                            f"from the editor's picture ({fmt_rgb(ref)})")


def check_inside(label, top, panel, problems, host="jalv", screen=SCREEN):
    """The plug-in's window whole inside the host's window and on the screen."""
    _, tx, ty, tw, th = top
    _, px, py, pw, ph = panel
    if px < tx or py < ty or px + pw > tx + tw or py + ph > ty + th:
        problems.append(f"{label}: the plug-in's window {pw}x{ph}+{px}+{py} is cut by {host}'s {tw}x{th}+{tx}+{ty}")
    if px < 0 or py < 0 or px + pw > screen[0] or py + ph > screen[1]:
        problems.append(f"{label}: the plug-in's window {pw}x{ph}+{px}+{py} is not whole on the screen")


def fmt_rgb(rgb):
    return "(" + ", ".join(f"{v:.0f}" for v in rgb) + ")"


def read_pcm_wav(path):
    """The channels of jack_rec's WAV (32-bit integer PCM), as floats."""
    with open(path, "rb") as f:
        raw = f.read()
    pos, fmt, data = 12, None, None
    while pos + 8 <= len(raw):
        chunk, size = raw[pos:pos + 4], struct.unpack("<I", raw[pos + 4:pos + 8])[0]
        if chunk == b"fmt ":
            fmt = struct.unpack("<HHIIHH", raw[pos + 8:pos + 24])
        elif chunk == b"data":
            data = raw[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)
    if fmt is None or data is None or fmt[0] != 1 or fmt[5] != 32 or fmt[2] != RATE:
        raise Failure(f"{path}: not 32-bit PCM at {RATE} Hz ({fmt})")
    channels = fmt[1]
    values = struct.unpack("<%di" % (len(data) // 4), data)
    return [[v / 2147483648.0 for v in values[c::channels]] for c in range(channels)]


def beeps(dry):
    """(start, end) sample of each beep in the recorded beep channel."""
    found, start, quiet = [], None, 0
    for i, v in enumerate(dry):
        if abs(v) > 1e-4:
            if start is None:
                start = i
            quiet = 0
            end = i + 1
        elif start is not None:
            quiet += 1
            if quiet > RATE // 100:
                found.append((start, end))
                start = None
    if start is not None:
        found.append((start, end))
    return found


def record_tail(env, metro, inputs, outputs, work, label):
    """Plays the beep of jack_metro client `metro` into the input ports and records it with the output
    ports; returns the output's level during the beep (dBFS) and the tail's levels (dB relative to it)
    per output."""
    path = os.path.join(work, "recording.wav")
    port = f"{metro}:{BEEP_BPM}_bpm"
    for p in inputs:
        run(["jack_connect", port, p], env)
    # jack_rec's buffer holds the whole recording: when its disk thread falls behind on a busy machine,
    # it drops samples and the channels of the file slip. It says so; then the recording is taken again.
    for attempt in range(3):
        said = run(["jack_rec", "-f", path, "-d", str(RECORD_SECONDS), "-b", "32", "-B", str(1 << 20), port] + list(outputs), env, timeout=RECORD_SECONDS + WAIT)
        if "overruns" not in said:
            break
        print(f"  {label}: jack_rec dropped samples ({said.strip()}); recording again")
    else:
        raise Failure(f"{label}: jack_rec dropped samples in three recordings")
    dry, *wet = read_pcm_wav(path)
    found = beeps(dry)
    # The beep with the longest stretch of silence after it.
    best, room = None, 0
    for n, (start, end) in enumerate(found):
        following = (found[n + 1][0] if n + 1 < len(found) else len(dry)) - end
        if following > room:
            best, room = (start, end), following
    if best is None or room < LATE_WINDOW[1] * RATE:
        raise Failure(f"{label}: no beep with {LATE_WINDOW[1]} s of silence after it in the recording "
                      f"(beeps at {found})")
    start, end = best
    levels = []
    for channel in wet:
        during = rms(channel[start:end])
        early = rms(channel[end + int(EARLY_WINDOW[0] * RATE):end + int(EARLY_WINDOW[1] * RATE)])
        late = rms(channel[end + int(LATE_WINDOW[0] * RATE):end + int(LATE_WINDOW[1] * RATE)])
        levels.append((db(during), db(early / during) if during else float("-inf"),
                       db(late / during) if during else float("-inf")))
    return levels


def start_jack(procs, env, server, period):
    jackd = procs.start("jackd", ["jackd", "-n", server, "-d", "dummy", "-r", str(RATE), "-p", str(period)])
    wait_for("the JACK server", lambda: run(["jack_lsp"], env, check=False).strip(), process=jackd)
    return jackd


def count_xruns(path):
    try:
        with open(path, errors="replace") as f:
            return sum(1 for line in f if "XRun" in line)
    except FileNotFoundError:
        return 0




# --- A test's frame -------------------------------------------------------------------------------------------

SKIP = 77
ATTEMPTS = 3           # runs of one scenario when the host crashes (or fails) on its own


def missing_programs(programs):
    return [p for p in programs if shutil.which(p) is None]


def has_library(bundle):
    """Whether a built plug-in bundle holds its shared library."""
    return any(f.endswith(".so") for _, _, files in os.walk(bundle) for f in files)


def private_env(root, **extra):
    """The environment of a test's programs: nothing of the caller's display, session or JACK server, a
    home and runtime folder of the test's own."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "JACK_DEFAULT_SERVER", "SESSION_MANAGER")}
    env.update(HOME=os.path.join(root, "home"), XDG_RUNTIME_DIR=os.path.join(root, "runtime"), **extra)
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    return env


def with_retries(label, host, run_host, root, problems):
    """Runs a scenario, run_host(work folder, its problems), again when the host fails on its own
    (HostCrash), ATTEMPTS times at most; the problems of the attempt that ends count. Returns its result
    (None when none finished) and how many times the host failed."""
    crashes = 0
    for attempt in range(1, ATTEMPTS + 1):
        attempt_problems = []
        try:
            result = run_host(os.path.join(root, f"attempt-{attempt}"), attempt_problems)
            problems += attempt_problems
            return result, crashes
        except Failure as e:
            problems += attempt_problems + [f"{label}{e}"]
            return None, crashes
        except HostCrash as crash:
            crashes += 1
            print(f"  {label}{host} failed on its own ({crash}), attempt {attempt} of {ATTEMPTS}")
    problems.append(f"{label}{host} failed on its own in all {ATTEMPTS} attempts")
    return None, crashes
