#!/usr/bin/env python3
"""Tarn 480's LV2 in jalv (GTK and Qt) with its own window, on a JACK server of the test's own, in real time.

For each JACK period (256 and 64 frames at 48 kHz, the dummy driver, a server named for this run):
jalv.gtk3 runs the built bundle with the plug-in's X11 window embedded through suil, under a virtual X
server of the test's own with a window manager. The test
- takes a screenshot of the plug-in's window and holds it against the editor's own picture of the
  default state (docs/manual/editor-machine1.png): the same size, the window whole on the screen and
  inside jalv's, and the panel's regions of the same colours (a blank, cut or wrongly sized window fails);
- records, through JACK in real time, a short beep (jack_metro) through the plug-in (jack_rec takes the
  beep and the plug-in's two outputs) and measures the reverb's tail after the beep;
- loads a factory preset from jalv's Presets menu while the window is open (the host restores the
  state; jalv 1.6 sets an LV2 patch property only at start) and checks that the panel shows it: the
  preset box and some control change, and later a jalv started with that preset shows the same panel;
- hides and shows jalv's window and checks the panel again, then closes the window while audio runs:
  jalv must quit cleanly within seconds; a second jalv opens the window again and quits the same way.

jalv.qt5 then runs it on a server with a period of 256: its screenshot is held against the editor's
picture at the size the host gives the window, and the beep's tail is recorded before the window closes.

jalv runs under gdb: a crash with the plug-in's library, its sources or the framework on the crashing
thread fails at once; any other crash is the host's, and that host's run is tried again and counted.

Exit status: 0 passed, 1 failed, 77 skipped (a program it needs is not installed).
"""

import argparse
import math
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "daw"))
from ardour_session_test import GDB_CHATTER, PLUGIN_FRAME_MARKS, crash_site, verdict  # noqa: E402

SKIP = 77
PROGRAMS = ("jackd", "jack_lsp", "jack_connect", "jack_metro", "jack_rec", "jalv.gtk3", "jalv.qt5", "Xvfb", "openbox", "xprop", "xrdb",
            "xdotool", "xwininfo", "import", "convert", "gdb")

RATE = 48000
PERIODS = (256, 64)
ATTEMPTS = 3           # runs of one period's scenario when the host crashes on its own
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
# The preset box, and how far its mean colour must move when another preset's name shows there.
PRESET_BOX = (360, 30, 250, 32)
MIN_NAME_CHANGE = 1.0
# The panel below the top row in cells of 50 pixels, the meters' corner left out; a moved knob, lit
# pill or changed readout moves the mean colour of some cell by more than this.
CELLS = {(x, y): (x, y, 50, 50) for x in range(0, 1000, 50) for y in range(80, 650, 50)
         if not (x < 370 and y >= 500)}
MIN_CELL_CHANGE = 5.0
BLANK_SPREAD = 20.0         # a window whose pixels spread less than this is blank
# A desktop at twice the scale: GTK told through GDK_SCALE, the X resources through Xft.dpi, and a
# screen with room for the panel at 200 %.
HIDPI_SCALE = 2
HIDPI_SCREEN = (2600, 1600)
# The panel drawn at twice the scale has finer detail than the editor's picture enlarged to that size:
# the mean step between neighbouring pixels, against the enlarged picture's (pixels repeated, or
# interpolated), is at least this much larger.
MIN_SHARPNESS = 1.1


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


# --- jalv under gdb -----------------------------------------------------------------------------------------

GDB_SETUP = ["-ex", "set print thread-events off",
             "-ex", "handle SIGPIPE SIGUSR1 SIGUSR2 SIGINT SIGTERM SIGHUP nostop noprint pass"]


def start_jalv(procs, env, options, label):
    command = ["gdb", "-q", "-batch", "-nx"] + GDB_SETUP + ["-ex", "run", "-ex", "bt", "--args"] + options
    return procs.start(label, command, env=env)


def jalv_outcome(process):
    """How a finished jalv ended under gdb: returns its exit status; raises Failure for a crash of the
    plug-in and HostCrash for any other crash."""
    output = "\n".join(line for line in read_tail(process.log_path, 100000).splitlines()
                       if not GDB_CHATTER.match(line))
    stopped = re.search(r"received signal (SIG\w+)", output)
    if stopped:
        stack = [line for line in output[stopped.end():].splitlines() if line.startswith("#")]
        if any(mark in frame for frame in stack for mark in PLUGIN_FRAME_MARKS):
            raise Failure(f"jalv crashed ({stopped.group(1)}) in the plug-in:\n" + "\n".join(stack))
        raise HostCrash(f"{stopped.group(1)} in {crash_site(stack)}")
    if re.search(r"\[Inferior 1 \(process \d+\) exited normally\]", output):
        return 0
    code = re.search(r"\[Inferior 1 \(process \d+\) exited with code (\d+)\]", output)
    if code:
        return int(code.group(1), 8)
    raise Failure(f"cannot tell how jalv ended under gdb:\n{output[-3000:]}")


def check_running(process):
    """Fails (or reports the host's crash) if jalv has stopped while it should run."""
    if process.poll() is not None:
        status = jalv_outcome(process)
        raise Failure(f"jalv ended on its own (status {status}):\n" + read_tail(process.log_path))
    log = read_tail(process.log_path, 100000)
    if "received signal" in log:
        # gdb holds a crashed jalv until it has printed the stack; let it finish.
        process.wait(WAIT)
        jalv_outcome(process)


# --- Windows and screenshots --------------------------------------------------------------------------------

def find_windows(env):
    """jalv's top-level window (titled with the plug-in's name) and the plug-in's own window, the
    innermost of the windows inside it, each as (id, x, y, width, height) in screen coordinates."""
    # jalv adds the name of the preset it loaded to the title.
    found = run(["xdotool", "search", "--onlyvisible", "--name", "^Tarn 480( - .*)?$"], env, check=False).split()
    if not found:
        return None
    top = found[0]
    tree = run(["xwininfo", "-tree", "-id", top], env, check=False)
    inner, depth = None, -1
    for line in tree.splitlines():
        m = re.match(r"(\s+)(0x[0-9a-f]+) .*?(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$", line)
        # The menu bar and the window manager's helpers are smaller than any panel.
        if m and int(m.group(3)) >= 200 and int(m.group(4)) >= 200 and len(m.group(1)) > depth:
            depth = len(m.group(1))
            inner = (m.group(2), int(m.group(5)), int(m.group(6)), int(m.group(3)), int(m.group(4)))
    return window_geometry(env, top), inner


def window_geometry(env, window):
    info = run(["xwininfo", "-id", str(window)], env)
    value = {k: int(re.search(rf"{k}:\s+(-?\d+)", info).group(1))
             for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")}
    return (str(window), value["Absolute upper-left X"], value["Absolute upper-left Y"], value["Width"],
            value["Height"])


def wait_for_panel(env, process):
    """The windows once they are found at the same place twice in a row: the window manager animates a
    window that comes back from the task bar."""
    last = [None]

    def probe():
        check_running(process)
        windows = find_windows(env)
        settled = windows if windows and windows[1] and windows == last[0] else None
        last[0] = windows
        return settled
    try:
        return wait_for("the plug-in's window in jalv", probe, process=process)
    except Failure as e:
        tree = run(["xwininfo", "-root", "-tree"], env, check=False)
        raise Failure(f"{e}; no window titled \"Tarn 480\" holding the plug-in's among the screen's "
                      f"windows:\n{tree}")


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


def check_changed(label, image, before, problems):
    """A preset's panel against the default's: the preset box shows another name and some control
    moved (some cell of the panel outside the meters changed its mean colour)."""
    if image[:2] != PANEL_SIZE or before[:2] != PANEL_SIZE:
        problems.append(f"{label}: the window is {image[0]}x{image[1]}")
        return
    box = {"preset box": PRESET_BOX}
    name_change = distance(region_means(image, box)["preset box"], region_means(before, box)["preset box"])
    if name_change < MIN_NAME_CHANGE:
        problems.append(f"{label}: the preset box did not change (by {name_change:.2f})")
    after, first = region_means(image, CELLS), region_means(before, CELLS)
    moved = max(distance(after[cell], first[cell]) for cell in CELLS)
    if moved < MIN_CELL_CHANGE:
        problems.append(f"{label}: no control of the panel changed (by {moved:.2f} at most)")


def check_inside(label, top, panel, problems, screen=SCREEN):
    """The plug-in's window whole inside jalv's window and on the screen."""
    _, tx, ty, tw, th = top
    _, px, py, pw, ph = panel
    if px < tx or py < ty or px + pw > tx + tw or py + ph > ty + th:
        problems.append(f"{label}: the plug-in's window {pw}x{ph}+{px}+{py} is cut by jalv's {tw}x{th}+{tx}+{ty}")
    if px < 0 or py < 0 or px + pw > screen[0] or py + ph > screen[1]:
        problems.append(f"{label}: the plug-in's window {pw}x{ph}+{px}+{py} is not whole on the screen")


def fmt_rgb(rgb):
    return "(" + ", ".join(f"{v:.0f}" for v in rgb) + ")"


# --- Audio through JACK ---------------------------------------------------------------------------------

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


def record_tail(env, jalv_name, work, label):
    """Plays the beep into the plug-in and records it with the plug-in's outputs; returns the output's
    level during the beep (dBFS) and the tail's levels (dB relative to it) per output channel."""
    path = os.path.join(work, "recording.wav")
    metro = f"{jalv_name}-beep"
    port = f"{metro}:{BEEP_BPM}_bpm"
    run(["jack_connect", port, f"{jalv_name}:audio_in_1"], env)
    run(["jack_connect", port, f"{jalv_name}:audio_in_2"], env)
    # jack_rec's buffer holds the whole recording: when its disk thread falls behind on a busy machine,
    # it drops samples and the channels of the file slip. It says so; then the recording is taken again.
    for attempt in range(3):
        said = run(["jack_rec", "-f", path, "-d", str(RECORD_SECONDS), "-b", "32", "-B", str(1 << 20), port,
                    f"{jalv_name}:audio_out_1", f"{jalv_name}:audio_out_2"], env, timeout=RECORD_SECONDS + WAIT)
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


# --- One period ----------------------------------------------------------------------------------------------

def run_period(period, args, root, display, picture, problems):
    """The whole scenario on a JACK server with the given period; returns its figures."""
    work = os.path.join(root, f"period-{period}")
    os.makedirs(work)
    server = f"tarn-hosts-{os.getpid()}-{period}"
    jalv_name = "tarn"
    env = dict(args.env, JACK_DEFAULT_SERVER=server, DISPLAY=display)
    procs = Processes(env, work)
    figures = {"xruns": 0}
    try:
        start_jack(procs, env, server, period)

        jalv = start_jalv(procs, env, ["jalv.gtk3", "--jack-name", jalv_name, "-x", args.lv2_uri], "jalv")
        wait_for("jalv's ports", lambda: check_running(jalv) or f"{jalv_name}:audio_out_2" in run(["jack_lsp"], env,
                                                                                                   check=False))
        top, panel = wait_for_panel(env, jalv)
        # The pointer off the window, so that no tooltip covers the panel.
        run(["xdotool", "mousemove", str(SCREEN[0] - 1), str(SCREEN[1] - 1)], env)
        time.sleep(1.0)  # the first paint
        check_inside(f"{period}: first open", top, panel, problems)
        opened = screenshot(env, panel, os.path.join(work, "opened.png"))
        check_panel(f"{period}: first open", opened, picture, problems)

        # The beep through the plug-in, recorded in real time.
        figures["tail"] = play_beep(procs, env, jalv_name, work, f"{period}", problems)
        check_running(jalv)

        # The host loads a preset while the window is open: the panel shows it (the preset box and the
        # controls change), as it does when jalv opens with that preset (checked below).
        preset = choose_preset(env, top, args.presets)
        figures["preset"] = preset
        time.sleep(1.0)
        check_running(jalv)
        top, panel = wait_for_panel(env, jalv)
        loaded = screenshot(env, panel, os.path.join(work, "preset.png"))
        check_changed(f"{period}: after jalv loaded \"{preset}\"", loaded, opened, problems)

        # Hidden and shown again while the beep plays on.
        run(["xdotool", "windowminimize", "--sync", top[0]], env)
        time.sleep(0.5)
        run(["xdotool", "windowactivate", "--sync", top[0]], env)
        top, panel = wait_for_panel(env, jalv)
        time.sleep(1.0)
        check_inside(f"{period}: shown again", top, panel, problems)
        run(["import", "-window", "root", os.path.join(work, "screen-shown-again.png")], env)
        shown = screenshot(env, panel, os.path.join(work, "shown-again.png"))
        check_panel(f"{period}: shown again", shown, loaded, problems)

        figures["quit"] = close_jalv(env, jalv, top, f"{period}: first jalv")

        # The window opened again, by a new jalv on the same server that loads the same preset at start,
        # and closed while the beep plays.
        again = start_jalv(procs, env, ["jalv.gtk3", "--jack-name", jalv_name, "-x", "--preset", args.presets[preset],
                                        args.lv2_uri], "jalv-again")
        top, panel = wait_for_panel(env, again)
        time.sleep(1.0)
        run(["jack_connect", f"{jalv_name}-beep:{BEEP_BPM}_bpm", f"{jalv_name}:audio_in_1"], env)
        reopened = screenshot(env, panel, os.path.join(work, "reopened.png"))
        check_panel(f"{period}: opened again with \"{preset}\"", reopened, loaded, problems)
        time.sleep(1.0)
        figures["quit again"] = close_jalv(env, again, top, f"{period}: second jalv")
    finally:
        procs.stop_all()
        figures["xruns"] = count_xruns(os.path.join(work, "jackd.log"))
    return figures


def run_qt5(args, root, display, picture, problems):
    """jalv.qt5 (suil's X11-in-Qt wrapper) on a server with a period of 256: the plug-in's window and
    the beep's tail, then the window closed while audio runs."""
    work = os.path.join(root, "qt5")
    os.makedirs(work)
    env = dict(args.env, JACK_DEFAULT_SERVER=f"tarn-hosts-{os.getpid()}-qt5", DISPLAY=display)
    procs = Processes(env, work)
    figures = {}
    try:
        start_jack(procs, env, env["JACK_DEFAULT_SERVER"], 256)
        # jalv.qt5 takes the plug-in's name for its JACK name.
        jalv_name = "Tarn 480"
        jalv = start_jalv(procs, env, ["jalv.qt5", "-x", args.lv2_uri], "jalv-qt5")
        wait_for("jalv.qt5's ports", lambda: check_running(jalv) or f"{jalv_name}:audio_out_2" in run(["jack_lsp"], env,
                                                                                                     check=False))
        top, panel = wait_for_panel(env, jalv)
        run(["xdotool", "mousemove", str(SCREEN[0] - 1), str(SCREEN[1] - 1)], env)
        time.sleep(1.0)
        # jalv.qt5 makes its window 16 pixels taller than the panel, and its menu bar takes 22: either
        # the plug-in's window keeps the panel's size and its last 6 rows are hidden under jalv's
        # window's edge, or jalv shrinks it by 6 rows and the panel fits itself to it (at 99 %). Either
        # way 644 rows of the panel show; what shows is held against the editor's picture.
        _, tx, ty, tw, th = top
        _, px, py, width, height = panel
        visible = min(py + height, ty + th) - py
        figures["size"] = (width, height, visible)
        if width != PANEL_SIZE[0] or not PANEL_SIZE[1] - 6 <= height <= PANEL_SIZE[1] or visible < PANEL_SIZE[1] - 6:
            problems.append(f"jalv.qt5: the plug-in's window is {width}x{height}, {visible} rows of it inside jalv's "
                            f"window; the panel is {PANEL_SIZE[0]}x{PANEL_SIZE[1]}")
        else:
            check_inside("jalv.qt5", top, (panel[0], px, py, width, visible), problems)
            shot = screenshot(env, (panel[0], px, py, width, visible), os.path.join(work, "opened.png"))
            check_panel("jalv.qt5", shot, picture, problems, size=(width, visible),
                        scale=min(width / PANEL_SIZE[0], height / PANEL_SIZE[1]))
        beep_and_close(procs, env, jalv, jalv_name, top, work, "jalv.qt5", problems, figures)
    finally:
        procs.stop_all()
        figures["xruns"] = count_xruns(os.path.join(work, "jackd.log"))
    return figures


def run_hidpi(args, root, picture, problems):
    """jalv.gtk3 on a desktop at twice the scale (GDK_SCALE=2, Xft.dpi 192) on a server with a period of
    256: jalv enlarges the area that holds the plug-in's window without telling the plug-in; the panel
    must fill that area, drawn at the scale (sharper than the editor's picture enlarged), and the beep's
    tail is recorded before the window closes."""
    work = os.path.join(root, "hidpi")
    os.makedirs(work)
    procs = Processes(args.env, work)
    figures = {}
    try:
        display = start_display(procs, work, screen=HIDPI_SCREEN, dpi=96 * HIDPI_SCALE)
        env = dict(args.env, JACK_DEFAULT_SERVER=f"tarn-hosts-{os.getpid()}-hidpi", DISPLAY=display,
                   GDK_SCALE=str(HIDPI_SCALE))
        procs.env = env
        start_jack(procs, env, env["JACK_DEFAULT_SERVER"], 256)
        jalv_name = "tarn"
        jalv = start_jalv(procs, env, ["jalv.gtk3", "-x", "-n", jalv_name, args.lv2_uri], "jalv-hidpi")
        wanted = (PANEL_SIZE[0] * HIDPI_SCALE, PANEL_SIZE[1] * HIDPI_SCALE)

        def filled():
            top, panel = wait_for_panel(env, jalv)
            return (top, panel) if panel[3:] == wanted else None
        try:
            top, panel = wait_for("the panel at twice the scale", filled, process=jalv)
        except Failure:
            top, panel = wait_for_panel(env, jalv)
        figures["size"] = (panel[3], panel[4], panel[4])
        check_inside("HiDPI", top, panel, problems, screen=HIDPI_SCREEN)
        run(["xdotool", "mousemove", str(HIDPI_SCREEN[0] - 1), str(HIDPI_SCREEN[1] - 1)], env)
        time.sleep(1.0)
        shot = screenshot(env, panel, os.path.join(work, "opened.png"))
        check_panel("HiDPI", shot, picture, problems, size=wanted, scale=HIDPI_SCALE)
        if shot[:2] == wanted:
            figures["sharpness"] = check_sharp("HiDPI", shot, os.path.join(args.pictures, PICTURE), env, problems)
        beep_and_close(procs, env, jalv, jalv_name, top, work, "HiDPI", problems, figures)
    finally:
        procs.stop_all()
        figures["xruns"] = count_xruns(os.path.join(work, "jackd.log"))
    return figures


def beep_and_close(procs, env, jalv, jalv_name, top, work, label, problems, figures):
    """The beep's tail recorded through the plug-in, then jalv's window closed while the beep plays on."""
    figures["tail"] = play_beep(procs, env, jalv_name, work, label, problems)
    figures["quit"] = close_jalv(env, jalv, top, label)


def step_energy(image):
    """The mean difference between horizontal neighbours over a sample of the image's rows."""
    width, height, pixels = image
    total, count = 0, 0
    for row in range(0, height, 3):
        line = pixels[row * width * 3:(row + 1) * width * 3]
        diffs = [abs(a - b) for a, b in zip(line[0:-3:15], line[3::15])]
        total += sum(diffs)
        count += len(diffs)
    return total / max(count, 1)


def check_sharp(label, shot, picture_path, env, problems):
    """The panel at the scale against the editor's picture enlarged to its size, pixels repeated and
    interpolated: the one drawn at the scale must be the sharper. Returns the ratios."""
    ratios = {}
    for name, enlarge in (("repeated", "point"), ("interpolated", "triangle")):
        enlarged = read_ppm(subprocess.run(["convert", picture_path, "-filter", enlarge, "-resize",
                                            f"{HIDPI_SCALE * 100}%", "-depth", "8", "ppm:-"], env=env,
                                           capture_output=True, check=True).stdout)
        ratios[name] = step_energy(shot) / max(step_energy(enlarged), 1e-9)
        if ratios[name] < MIN_SHARPNESS:
            problems.append(f"{label}: the panel is no sharper than the editor's picture enlarged ({name} pixels): "
                            f"{ratios[name]:.2f} times its detail")
    return ratios


def start_jack(procs, env, server, period):
    jackd = procs.start("jackd", ["jackd", "-n", server, "-d", "dummy", "-r", str(RATE), "-p", str(period)])
    wait_for("the JACK server", lambda: run(["jack_lsp"], env, check=False).strip(), process=jackd)


def play_beep(procs, env, jalv_name, work, label, problems):
    """Starts the beep, connects it to the plug-in, records the tail and checks it; the beep plays on."""
    procs.start("beep", ["jack_metro", "-n", f"{jalv_name}-beep", "-b", str(BEEP_BPM), "-f", "1000",
                         "-D", str(BEEP_MS), "-A", "0.5"])
    wait_for("jack_metro's port", lambda: f"{jalv_name}-beep:" in run(["jack_lsp"], env, check=False))
    tail = record_tail(env, jalv_name, work, label)
    for c, (_, early, late) in enumerate(tail):
        if not early > MIN_EARLY_TAIL_DB:
            problems.append(f"{label}: output {c + 1} has no tail after the beep ({early:.1f} dB)")
        elif not early - late > MIN_DECAY_DB:
            problems.append(f"{label}: output {c + 1}'s tail does not decay ({early:.1f} dB, then {late:.1f} dB)")
    return tail


def preset_uris(bundle):
    """The bundle's presets: label -> URI."""
    with open(os.path.join(bundle, "manifest.ttl")) as f:
        presets = re.findall(r'<([^>]+)>\s+a pset:Preset ;.*?rdfs:label "((?:[^"\\]|\\.)*)"', f.read(), re.S)
    return {label: uri for uri, label in presets}


def choose_preset(env, top, presets):
    """Loads a preset from jalv's Presets menu by keyboard, as a user may: the first one the menu lists
    after Save and Delete that is not the default (jalv's order is its own). Returns its label, which
    jalv puts in its window's title."""
    def loaded():
        title = re.match(r"Tarn 480 - (.*)$", run(["xdotool", "getwindowname", top[0]], env).strip())
        return title.group(1) if title else None

    for position in (0, 1):
        before = loaded()
        run(["xdotool", "windowactivate", "--sync", top[0]], env)
        run(["xdotool", "key", "--clearmodifiers", "alt+p"], env)
        time.sleep(0.5)
        run(["xdotool", "key", "--clearmodifiers", "--delay", "50"] + ["Down"] * (position + 2) + ["Return"], env)
        name = wait_for("jalv's title naming the loaded preset", lambda: loaded() not in (None, before) and loaded())
        if name not in presets:
            raise Failure(f"jalv loaded a preset the bundle does not list: {name!r}")
        if name != "Default":
            return name
    raise Failure("jalv's Presets menu holds nothing but the default")


def close_jalv(env, process, top, label):
    """Closes jalv's window through the window manager (Alt+F4) while audio runs; jalv must quit
    cleanly. Returns the seconds it took."""
    started = time.monotonic()
    run(["xdotool", "windowactivate", "--sync", top[0]], env)
    run(["xdotool", "key", "--clearmodifiers", "alt+F4"], env)
    try:
        process.wait(WAIT)
    except subprocess.TimeoutExpired:
        raise Failure(f"{label}: jalv did not quit within {WAIT:.0f} s of its window's closing:\n"
                      + read_tail(process.log_path))
    status = jalv_outcome(process)
    if status != 0:
        raise Failure(f"{label}: jalv quit with status {status}:\n" + read_tail(process.log_path))
    return time.monotonic() - started


def count_xruns(path):
    try:
        with open(path, errors="replace") as f:
            return sum(1 for line in f if "XRun" in line)
    except FileNotFoundError:
        return 0


# --- Command line --------------------------------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--lv2", required=True, help="the built Tarn480.lv2 bundle")
    parser.add_argument("--lv2-uri", required=True, help="the LV2 plug-in's URI")
    parser.add_argument("--pictures", required=True, help="the folder of the editor's own pictures (docs/manual)")
    parser.add_argument("--work", required=True, help="folder for the test's temporary files")
    parser.add_argument("--keep", action="store_true", help="keep the screenshots and recordings after a pass")
    args = parser.parse_args()

    missing = [p for p in PROGRAMS if shutil.which(p) is None]
    if missing:
        print(f"SKIP: not installed: {' '.join(missing)}")
        return SKIP
    if not any(f.endswith(".so") for _, _, files in os.walk(args.lv2) for f in files):
        print(f"FAIL: no built bundle at {args.lv2}")
        return 1

    started = time.monotonic()
    os.makedirs(args.work, exist_ok=True)
    root = tempfile.mkdtemp(prefix="jalv-", dir=args.work)
    home, config, lv2_path = (os.path.join(root, d) for d in ("home", "config", "lv2"))
    for d in (home, config, lv2_path):
        os.makedirs(d)
    os.symlink(os.path.abspath(args.lv2), os.path.join(lv2_path, os.path.basename(args.lv2.rstrip("/"))))
    args.env = {k: v for k, v in os.environ.items()
                if k not in ("DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "JACK_DEFAULT_SERVER", "SESSION_MANAGER")}
    args.env.update(HOME=home, XDG_CONFIG_HOME=config, XDG_CACHE_HOME=os.path.join(root, "cache"),
                    XDG_RUNTIME_DIR=os.path.join(root, "runtime"), LV2_PATH=lv2_path, JACK_NO_AUDIO_RESERVATION="1",
                    NO_AT_BRIDGE="1")
    os.makedirs(args.env["XDG_RUNTIME_DIR"], mode=0o700)

    problems, results, crashes = [], {}, {}
    display_procs = Processes(args.env, root)
    try:
        display = start_display(display_procs, root)
        picture = load_image(os.path.join(args.pictures, PICTURE), args.env)
        args.presets = preset_uris(args.lv2)
        runs = [(f"jalv.gtk3, period {period}", lambda attempt, period=period:
                 run_period(period, args, attempt, display, picture, problems)) for period in PERIODS]
        runs.append(("jalv.qt5, period 256", lambda attempt: run_qt5(args, attempt, display, picture, problems)))
        runs.append(("jalv.gtk3 at twice the scale, period 256",
                     lambda attempt: run_hidpi(args, attempt, picture, problems)))
        for label, run_host in runs:
            crashes[label] = 0
            for attempt in range(1, ATTEMPTS + 1):
                try:
                    results[label] = run_host(os.path.join(root, f"attempt-{attempt}"))
                    break
                except Failure as e:
                    problems.append(f"{label}: {e}")
                    break
                except HostCrash as crash:
                    crashes[label] += 1
                    print(f"  {label}: jalv crashed ({crash}), attempt {attempt} of {ATTEMPTS}")
            else:
                problems.append(f"{label}: jalv crashed in all {ATTEMPTS} attempts")
    except Failure as e:
        problems.append(str(e))
    finally:
        display_procs.stop_all()

    print_summary(results, crashes, time.monotonic() - started)
    return verdict(problems, root, args.keep, "The screenshots, recordings and logs")


def print_summary(results, crashes, seconds):
    print(f"\nSummary (JACK dummy driver at {RATE} Hz, a {BEEP_MS} ms beep at 1 kHz):")
    for label, crashed in crashes.items():
        r = results.get(label)
        print(f"  {label}:")
        if r is None:
            print("    did not finish")
        else:
            if "size" in r:
                print(f"    the plug-in's window: {r['size'][0]}x{r['size'][1]}, {r['size'][2]} rows of it showing")
            for c, (during, early, late) in enumerate(r["tail"]):
                print(f"    output {c + 1}: {during:.1f} dBFS during the beep; tail {early:.1f} dB at "
                      f"{EARLY_WINDOW[0]}-{EARLY_WINDOW[1]} s, {late:.1f} dB at {LATE_WINDOW[0]}-{LATE_WINDOW[1]} s")
            print(f"    xruns reported by the server: {r['xruns']}")
            if "sharpness" in r:
                print("    detail against the editor's picture enlarged: " + ", ".join(
                    f"{v:.2f} times ({k} pixels)" for k, v in r["sharpness"].items()))
            if "preset" in r:
                print(f"    preset loaded from jalv's menu: {r['preset']}")
            quits = " and ".join(f"{r[k]:.1f} s" for k in ("quit", "quit again") if k in r)
            print(f"    jalv quit {quits} after its window closed")
        print(f"    host crashes retried: {crashed}")
    print(f"  total {seconds:.1f} s")


if __name__ == "__main__":
    sys.exit(main())
