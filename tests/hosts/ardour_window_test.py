#!/usr/bin/env python3
"""Tarn 480 in Ardour's own window: a session playing in real time on a JACK server of the test's own.

Ardour (the `ardour` program, with a home and configuration of its own that say its first run is done
and that it connects to the running JACK server) opens a session with two stereo tracks, the VST3 on one
and the LV2 on the other, under a virtual X server with a window manager. A beep plays into both tracks
through JACK while the transport rolls. For each format the test, as a user would with the mouse and
keys:
- opens the plug-in's window from the mixer (a double click on its entry) and holds a screenshot of the
  panel against the editor's own picture (docs/manual/editor-machine1.png): the panel at its size, whole
  inside Ardour's plug-in window;
- chooses a larger size from the panel's size menu: Ardour's window must grow to fit the panel, nothing
  cut and no empty band; then 100 % again: the panel shows whole (Ardour 7.3 does not shrink a plug-in
  window that the host may resize; how large it stays is reported);
- closes and opens the window ten times while the beep plays: each time the panel shows, not blank, at
  its size, and Ardour stays up.
The tracks' outputs are recorded through JACK the whole time: the beep's tail must be there and decay,
and the audio must never stop (no stretch of digital silence while the reverb rings).

Ardour runs under gdb: a crash with the plug-in's library, its sources or the framework on the crashing
thread fails at once; any other crash is Ardour's, and the run is tried again and counted.

Exit status: 0 passed, 1 failed, 77 skipped (a program it needs is not installed).
"""

import argparse
import os
import re
import sys
import tempfile
import time

from host_harness import (BEEP_BPM, BEEP_MS, BLANK_SPREAD, EARLY_WINDOW, LATE_WINDOW, MIN_DECAY_DB, MIN_EARLY_TAIL_DB,
                          PANEL_SIZE, PICTURE, RATE, SCREEN, SKIP, WAIT, Failure, HostCrash, Processes, check_inside,
                          check_panel, count_xruns, find_host_windows, gdb_outcome, has_library, load_image,
                          missing_programs, private_env, read_pcm_wav, read_tail, record_tail, run, screenshot,
                          spread, start_display, start_jack, under_gdb, verdict, wait_for, with_retries)

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "daw"))
from ardour_session_test import ARDOUR_LIBS, Ardour, parse_results  # noqa: E402

ARDOUR_BINARY = os.path.join(ARDOUR_LIBS, "ardour-7.3.0~ds0")
PROGRAMS = ("jackd", "jack_lsp", "jack_connect", "jack_metro", "jack_rec", "ardour7-lua", "Xvfb", "openbox", "xprop",
            "xev", "xdotool", "xwininfo", "import", "convert", "gdb")
SESSION_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ardour_window_session.lua")
SESSION_NAME = "tarn"
PERIOD = 256
CYCLES = 10             # closings and openings of each plug-in's window
# The size menu's items (50 % to 200 %). The panel is made larger from it, and Ardour's window must
# grow to fit it; then it is made 100 % again. The LV2's window tells Ardour that the player does not
# resize it (the panel's own size menu and corner do), so Ardour's window must shrink to fit the panel
# again. Ardour 7.3 keeps a plug-in window that the plug-in allows the host to resize at least as large
# as it has been (the VST3's): the panel must show whole in it, and how large Ardour's window stays is
# reported.
SIZE_ITEMS = (50, 75, 100, 125, 150, 200)
LARGER = 125
# The size pill's centre on the panel at 100 %.
SIZE_PILL = (668, 45)
# The recording that runs while the windows open and close: long enough for both formats' cycles.
FLOW_SECONDS = 150
# The longest stretch of digital silence allowed on an output once the beep has started: the tail of
# the default program (2.8 s) never falls to zero between beeps five seconds apart.
MAX_SILENCE = 0.1

# Ardour's user configuration: the first run is done (no wizard, no memory-lock warning), the engine
# starts by itself on the JACK server that runs, and the Dummy backend is listed for the headless tool.
USER_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
    <Option name="stop-at-session-end" value="0"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="JACK" driver="" device="" input-device="" output-device="" sample-rate="{rate}"
               buffer-size="{period}" n-periods="2" input-latency="0" output-latency="0" lm-input="" lm-output=""
               active="1" use-buffered-io="0" midi-option="" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
"""
INSTANT = """<?xml version="1.0" encoding="UTF-8"?>
<instant>
  <no-memory-warning/>
</instant>
"""

# A plug-in's entry in a mixer strip (a plug-in before the fader) is dark red, a shade lighter while the
# pointer is over it: its red from 70 to 140, green and blue alike at about half of it. The track's name
# button above is a brighter red. The least size of an entry, in pixels.
ENTRY_RED = (70, 140)
ENTRY_SHARE = (0.38, 0.56)
ENTRY_SIZE = (40, 10)


# --- Ardour -------------------------------------------------------------------------------------------------

def prepare(ardour, args, root):
    """Ardour's private configuration and the session, made by the headless tool on its Dummy backend.

    Not on the test's JACK server: there, the headless tool has been seen to lose the server while it
    made the tracks (the server read a garbled request stream from it, parts of a port's metadata key
    taken for requests, and closed the client), leaving a session without its tracks' monitoring."""
    config = os.path.join(ardour.env["XDG_CONFIG_HOME"], "ardour7")
    with open(os.path.join(config, "config"), "w") as f:
        f.write(USER_CONFIG.format(rate=RATE, period=PERIOD))
    with open(os.path.join(config, "instant.xml"), "w") as f:
        f.write(INSTANT)
    # Ardour's mark that it has run before: without it, it opens its first-run wizard.
    open(os.path.join(config, ".a7"), "w").close()
    session = os.path.join(root, SESSION_NAME)
    status, crash, output = ardour.run_luasession([SESSION_SCRIPT, f"dir={session}",
                                                   f"name={SESSION_NAME}", f"rate={RATE}", "vst3=Tarn 480",
                                                   f"lv2={args.lv2_uri}"])
    if crash is not None:
        raise HostCrash(f"the headless tool crashed making the session ({crash['signal']})")
    if status != 0:
        raise Failure(f"the session could not be made (status {status}):\n{output}")
    tracks = parse_results(output).get("track", [])
    if sorted(tracks) != ["LV2 Tarn 480", "VST3 Tarn 480"]:
        raise Failure(f"the session's tracks hold {tracks}")
    # The session remembers the backend it was made on; Ardour, opening it on JACK, would stop at a
    # dialog saying the device has changed. Without the hint it opens as a session made on JACK does.
    path = os.path.join(session, SESSION_NAME + ".ardour")
    with open(path) as f:
        text = f.read()
    text, hints = re.subn(r"\s*<EngineHints [^>]*/>", "", text)
    if hints != 1:
        raise Failure(f"the session file holds {hints} engine hints where one was expected")
    with open(path, "w") as f:
        f.write(text)
    return path


def start_ardour(procs, env, session):
    # What Debian's ardour script sets up before it runs the program.
    env = dict(env, LD_LIBRARY_PATH=ARDOUR_LIBS, GTK_PATH=f"/etc/ardour7:{ARDOUR_LIBS}",
               ARDOUR_DATA_PATH="/usr/share/ardour7", ARDOUR_CONFIG_PATH="/etc/ardour7", ARDOUR_DLL_PATH=ARDOUR_LIBS,
               VAMP_PATH=os.path.join(ARDOUR_LIBS, "vamp"))
    return under_gdb(procs, env, [ARDOUR_BINARY, "--no-splash", "--no-announcements", session], "ardour")


def check_running(process):
    """Fails (or reports Ardour's own crash) if Ardour has stopped; reports it as Ardour's fault when
    the JACK server has closed its connection."""
    if "CheckRead error" in read_tail(process.jackd.log_path, 100000):
        raise HostCrash("the JACK server closed Ardour's connection: it read a garbled request stream "
                        "from Ardour (see jackd.log)")
    if process.poll() is not None:
        gdb_outcome(process, "Ardour")
        raise Failure("Ardour quit on its own:\n" + read_tail(process.log_path))
    if "received signal" in read_tail(process.log_path, 100000):
        process.wait(WAIT)
        gdb_outcome(process, "Ardour")


def main_window(env, process):
    def probe():
        check_running(process)
        return run(["xdotool", "search", "--onlyvisible", "--name", f"^{SESSION_NAME} - Ardour$"], env,
                   check=False).split()
    return wait_for("Ardour's main window with the session", probe, timeout=120, process=process)[0]


def show_mixer(env, main, work):
    """Shows the mixer in Ardour's main window and finds the plug-ins' entries in the strips: returns
    their centres on the screen, the first track's first."""
    run(["xdotool", "windowactivate", "--sync", main, "key", "--clearmodifiers", "alt+m"], env)
    time.sleep(1.5)
    geometry = run(["xwininfo", "-id", main], env)
    x0 = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", geometry).group(1))
    y0 = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", geometry).group(1))
    image = screenshot(env, (main, x0, y0, int(re.search(r"Width:\s+(\d+)", geometry).group(1)),
                             int(re.search(r"Height:\s+(\d+)", geometry).group(1))), os.path.join(work, "mixer.png"))
    entries = find_entries(image)
    if len(entries) != 2:
        raise Failure(f"the mixer shows {len(entries)} plug-in entries where the two tracks have one each "
                      f"(see mixer.png): {entries}")
    return [(x0 + x, y0 + y) for x, y in entries]


def find_entries(image):
    """The centres of the boxes of the entries' colour in an image, left to right."""
    width, height, pixels = image
    lit = set()
    for y in range(0, height, 2):
        row = pixels[y * width * 3:(y + 1) * width * 3]
        for x in range(0, width, 2):
            r, g, b = row[x * 3:x * 3 + 3]
            if ENTRY_RED[0] <= r <= ENTRY_RED[1] and abs(g - b) <= 6 and ENTRY_SHARE[0] <= g / r <= ENTRY_SHARE[1]:
                lit.add((x, y))
    boxes = []
    while lit:
        stack = [lit.pop()]
        xs, ys = [], []
        while stack:
            x, y = stack.pop()
            xs.append(x)
            ys.append(y)
            for n in ((x + 2, y), (x - 2, y), (x, y + 2), (x, y - 2)):
                if n in lit:
                    lit.remove(n)
                    stack.append(n)
        if max(xs) - min(xs) >= ENTRY_SIZE[0] and max(ys) - min(ys) >= ENTRY_SIZE[1]:
            boxes.append(((min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2))
    return sorted(boxes)


# --- The plug-in's window -----------------------------------------------------------------------------------

def plugin_windows(env, fmt):
    """Ardour's window for the plug-in (titled "VST3: Tarn 480 (by ...) [VST3]") and the panel's inside it."""
    return find_host_windows(env, f"^{fmt}: Tarn 480 ")


def open_window(env, process, fmt, entry, size=PANEL_SIZE):
    """Opens the plug-in's window with a double click on its mixer entry; returns the windows once the
    panel has the size given and has stayed in place for a moment."""
    run(["xdotool", "mousemove", str(entry[0]), str(entry[1]), "click", "--repeat", "2", "--delay", "80", "1"], env)
    window = settled(env, process, fmt, f"{fmt}: the plug-in's window opened from the mixer",
                     lambda w: w[1][3:] == size)
    run(["xdotool", "mousemove", str(SCREEN[0] - 1), str(SCREEN[1] - 1)], env)
    return window


def settled(env, process, fmt, what, good=lambda w: True, timeout=WAIT):
    """The plug-in's windows once they are found alike twice in a row and pass `good`; the last seen
    are in the failure's message when they never do."""
    last = [None]

    def probe():
        check_running(process)
        windows = plugin_windows(env, fmt)
        result = windows if windows and windows[1] and windows == last[0] and good(windows) else None
        last[0] = windows
        time.sleep(0.3)
        return result
    try:
        return wait_for(what, probe, timeout=timeout)
    except Failure as e:
        raise Failure(f"{e}; the windows last seen (Ardour's, the panel's): {last[0]}")


def close_window(env, process, fmt, top):
    """Closes the plug-in's window as a user would, through the window manager (Alt+F4)."""
    run(["xdotool", "windowactivate", "--sync", top[0], "key", "--clearmodifiers", "alt+F4"], env)

    def gone():
        check_running(process)
        return plugin_windows(env, fmt) is None
    wait_for(f"{fmt}: the plug-in's window closing", gone)


def choose_size(env, process, procs, fmt, panel, percent):
    """Chooses a size from the panel's size menu with the mouse; returns the windows once they have
    settled after the panel took that size, and the sizes the panel's window took meanwhile.

    The menu takes an item when it sees the button held over it and then released: it looks at the
    pointer and the button on its own timer, which in the LV2 window runs only when Ardour gives the
    plug-in's window its idle call. A click as quick as a program makes (press and release within a
    millisecond) can fall between two looks and be lost, so the pointer rests on the item and the
    button is held as a user's would be; the menu is opened and the item chosen again up to three
    times. Whether the panel took the size is read from the X server's own account of its window's
    sizes (xev), since the host may size it again at once."""
    scale = panel[3] / PANEL_SIZE[0]
    pill = (panel[1] + round(SIZE_PILL[0] * scale), panel[2] + round(SIZE_PILL[1] * scale))
    size = (PANEL_SIZE[0] * percent // 100, PANEL_SIZE[1] * percent // 100)
    watch = procs.start(f"xev-{fmt}-{percent}", ["xev", "-id", panel[0], "-event", "structure"])
    time.sleep(0.5)  # xev has asked the server for the window's events
    try:
        for attempt in range(3):
            if not menus(env):
                run(["xdotool", "mousemove", str(pill[0]), str(pill[1]), "click", "1"], env)
            _, mx, my, mw, mh = wait_for(f"{fmt}: the size menu", lambda: menus(env))[0]
            item = SIZE_ITEMS.index(percent)
            x, y = mx + mw // 2, my + mh * (2 * item + 1) // (2 * len(SIZE_ITEMS))
            run(["xdotool", "mousemove", str(x), str(y - 2)], env)
            time.sleep(0.3)
            run(["xdotool", "mousemove", str(x), str(y)], env)
            time.sleep(0.5)
            run(["xdotool", "mousedown", "1"], env)
            time.sleep(0.2)
            run(["xdotool", "mouseup", "1"], env)
            try:
                wait_for(f"{fmt}: the panel at {percent} % from its size menu",
                         lambda: any(abs(w - size[0]) <= 1 and abs(h - size[1]) <= 1 for w, h in sizes_seen(watch)),
                         timeout=5 if attempt < 2 else WAIT)
                break
            except Failure:
                if attempt == 2:
                    raise
        run(["xdotool", "mousemove", str(SCREEN[0] - 1), str(SCREEN[1] - 1)], env)
        time.sleep(1.5)  # the host's window follows the panel after the panel has resized
        windows = settled(env, process, fmt, f"{fmt}: the windows after the size menu")
    finally:
        procs.stop(watch)
    return windows, sizes_seen(watch)


def sizes_seen(watch):
    """The sizes that xev saw the panel's window take, in order."""
    return [(int(w), int(h)) for w, h in re.findall(r"ConfigureNotify event.*\n.*?width (\d+), height (\d+)",
                                                     read_tail(watch.log_path, 100000))]


def menus(env):
    """The framework's pop-up menus on the screen, as (id, x, y, width, height)."""
    tree = run(["xwininfo", "-root", "-tree"], env)
    return [(m.group(1), int(m.group(4)), int(m.group(5)), int(m.group(2)), int(m.group(3)))
            for m in re.finditer(r"(0x[0-9a-f]+) \"menu\": \(\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)", tree)]


def check_fit(label, top, panel, bar, problems):
    """Ardour's plug-in window holds its bar and the panel: as wide as the panel and as tall as both,
    nothing cut and no empty band."""
    _, _, _, tw, th = top
    _, _, _, pw, ph = panel
    if (tw, th) != (pw, ph + bar):
        problems.append(f"{label}: Ardour's window is {tw}x{th} around a panel of {pw}x{ph} (and its bar of "
                        f"{bar} rows): it does not fit the panel")
    check_inside(label, top, panel, problems, host="Ardour")


# --- One run ------------------------------------------------------------------------------------------------

def run_ardour(args, root, display, picture, problems):
    os.makedirs(root)
    server = f"tarn-ardour-{os.getpid()}"
    ardour = Ardour(os.path.join(root, "ardour"), args.vst3, args.lv2)
    ardour.env.update(JACK_DEFAULT_SERVER=server, JACK_NO_AUDIO_RESERVATION="1", NO_AT_BRIDGE="1",
                      XDG_RUNTIME_DIR=os.path.join(root, "runtime"))
    os.makedirs(ardour.env["XDG_RUNTIME_DIR"], mode=0o700)
    env = dict(ardour.env, DISPLAY=display)
    procs = Processes(env, root)
    figures = {"cycles": {}, "sizes": {}}
    try:
        jackd = start_jack(procs, env, server, PERIOD)
        ardour.scan_vst3()
        session = prepare(ardour, args, root)
        process = start_ardour(procs, env, session)
        process.jackd = jackd
        try:
            main = main_window(env, process)
            wait_for("Ardour's tracks on the JACK server", lambda: check_running(process) or "ardour:LV2/audio_out 2"
                     in run(["jack_lsp"], env, check=False), timeout=60)
        finally:
            run(["import", "-window", "root", os.path.join(root, "started.png")], env, check=False)
        entries = show_mixer(env, main, root)

        # The beep into both tracks, the transport rolling.
        procs.start("beep", ["jack_metro", "-n", "tarn-beep", "-b", str(BEEP_BPM), "-f", "1000", "-D", str(BEEP_MS),
                             "-A", "0.5"])
        wait_for("jack_metro's port", lambda: "tarn-beep:" in run(["jack_lsp"], env, check=False))
        run(["xdotool", "windowactivate", "--sync", main, "key", "--clearmodifiers", "space"], env)
        inputs = [f"ardour:{t}/audio_in {c}" for t in ("VST3", "LV2") for c in (1, 2)]
        outputs = [f"ardour:{t}/audio_out {c}" for t in ("VST3", "LV2") for c in (1, 2)]
        figures["tail"] = record_tail(env, "tarn-beep", inputs, outputs, root, "Ardour")
        for name, (_, early, late) in zip(outputs, figures["tail"]):
            if not early > MIN_EARLY_TAIL_DB:
                problems.append(f"Ardour: {name} has no tail after the beep ({early:.1f} dB)")
            elif not early - late > MIN_DECAY_DB:
                problems.append(f"Ardour: {name}'s tail does not decay ({early:.1f} dB, then {late:.1f} dB)")

        # The outputs recorded while the windows open, resize, close and open again.
        flow_path = os.path.join(root, "flow.wav")
        flow = procs.start("flow", ["jack_rec", "-f", flow_path, "-d", str(FLOW_SECONDS), "-b", "32",
                                    "-B", str(1 << 22), "tarn-beep:%d_bpm" % BEEP_BPM] + outputs)
        flow_started = time.monotonic()

        for fmt, entry in zip(("VST3", "LV2"), entries):
            top, panel = open_window(env, process, fmt, entry)
            time.sleep(1.0)  # the first paint
            bar = top[4] - panel[4]
            check_inside(f"{fmt}: first open", top, panel, problems, host="Ardour")
            shot = screenshot(env, panel, os.path.join(root, f"{fmt}-opened.png"))
            check_panel(f"{fmt}: first open", shot, picture, problems)
            run(["import", "-window", "root", os.path.join(root, f"{fmt}-screen.png")], env)
            figures["sizes"][fmt] = [(100, top[3], top[4], panel[3], panel[4])]

            for percent in (LARGER, 100):
                (top, panel), seen = choose_size(env, process, procs, fmt, panel, percent)
                label = f"{fmt}: at {percent} % from the size menu"
                size = (PANEL_SIZE[0] * percent // 100, PANEL_SIZE[1] * percent // 100)
                refitted = abs(panel[3] - size[0]) > 1 or abs(panel[4] - size[1]) > 1
                figures["sizes"][fmt].append((percent, top[3], top[4], panel[3], panel[4]))
                if percent == LARGER:
                    if refitted:
                        problems.append(f"{label}: the panel took {size[0]}x{size[1]} but is {panel[3]}x{panel[4]} "
                                        f"now (its window's sizes: {seen})")
                    check_fit(label, top, panel, bar, problems)
                elif fmt == "LV2":
                    if refitted:
                        problems.append(f"{label}: the panel took {size[0]}x{size[1]} but is {panel[3]}x{panel[4]} "
                                        f"now (its window's sizes: {seen})")
                    check_fit(label, top, panel, bar, problems)
                else:
                    # Ardour 7.3 keeps a plug-in window that the plug-in lets it resize at least as large
                    # as it has been: the VST3's panel stays at 100 % in the corner of the 125 % window,
                    # whole and drawn at the size it has; sized by Ardour to fill the window, it must fit
                    # it exactly.
                    if refitted:
                        check_fit(f"{label}, sized by Ardour to its window", top, panel, bar, problems)
                    else:
                        check_inside(label, top, panel, problems, host="Ardour")
                shot = screenshot(env, panel, os.path.join(root, f"{fmt}-{percent}.png"))
                check_panel(label, shot, picture, problems, size=panel[3:], scale=panel[3] / PANEL_SIZE[0])

            # Opened again, the panel has the size it was closed at.
            blank, closed_at = 0, panel[3:]
            for cycle in range(CYCLES):
                close_window(env, process, fmt, top)
                top, panel = open_window(env, process, fmt, entry, size=closed_at)
                time.sleep(0.5)
                shot = screenshot(env, panel, os.path.join(root, f"{fmt}-cycle.png"))
                if spread(shot) < BLANK_SPREAD:
                    blank += 1
                check_inside(f"{fmt}: opened again ({cycle + 1})", top, panel, problems, host="Ardour")
            figures["cycles"][fmt] = (CYCLES, blank)
            if blank:
                problems.append(f"{fmt}: the panel was blank in {blank} of {CYCLES} openings")
            close_window(env, process, fmt, top)
            check_running(process)

        elapsed = time.monotonic() - flow_started
        if elapsed > FLOW_SECONDS - 2:
            problems.append(f"the windows' cycles took {elapsed:.0f} s, longer than the recording of "
                            f"{FLOW_SECONDS} s that checks the audio keeps flowing")
        flow.wait(FLOW_SECONDS + WAIT)
        check_running(process)
        figures["flow"] = check_flow(flow_path, outputs, min(elapsed + 2, FLOW_SECONDS), problems)
    finally:
        procs.stop_all()
        figures["xruns"] = count_xruns(os.path.join(root, "jackd.log"))
    return figures


def check_flow(path, outputs, seconds, problems):
    """The longest stretch of digital silence on each output from the first beep on, over the first
    `seconds` of the recording; returns them in seconds."""
    dry, *wet = read_pcm_wav(path)
    start = next((i for i, v in enumerate(dry) if abs(v) > 1e-4), None)
    if start is None:
        problems.append("the recording made while the windows opened and closed holds no beep")
        return []
    end = min(len(dry), int(seconds * RATE))
    longest = []
    for name, channel in zip(outputs, wet):
        run_length, worst = 0, 0
        for v in channel[start:end]:
            run_length = run_length + 1 if v == 0 else 0
            worst = max(worst, run_length)
        longest.append(worst / RATE)
        if worst / RATE > MAX_SILENCE:
            problems.append(f"{name} fell silent for {worst / RATE:.2f} s while the windows opened and closed")
    if end - start < 10 * RATE:
        problems.append(f"the recording covers only {(end - start) / RATE:.1f} s after the first beep")
    return longest


# --- Command line -------------------------------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--vst3", required=True, help="the built Tarn480.vst3 bundle")
    parser.add_argument("--lv2", required=True, help="the built Tarn480.lv2 bundle")
    parser.add_argument("--lv2-uri", required=True, help="the LV2 plug-in's URI")
    parser.add_argument("--pictures", required=True, help="the folder of the editor's own pictures (docs/manual)")
    parser.add_argument("--work", required=True, help="folder for the test's temporary files")
    parser.add_argument("--keep", action="store_true", help="keep the screenshots and recordings after a pass")
    args = parser.parse_args()

    missing = missing_programs(PROGRAMS) + ([] if os.path.exists(ARDOUR_BINARY) else [ARDOUR_BINARY])
    if missing:
        print(f"SKIP: not installed: {' '.join(missing)}")
        return SKIP
    for bundle in (args.vst3, args.lv2):
        if not has_library(bundle):
            print(f"FAIL: no built bundle at {bundle}")
            return 1

    started = time.monotonic()
    os.makedirs(args.work, exist_ok=True)
    root = tempfile.mkdtemp(prefix="ardour-window-", dir=args.work)
    env = private_env(root)
    problems, result, crashes = [], None, 0
    display_procs = Processes(env, root)
    try:
        display = start_display(display_procs, root)
        picture = load_image(os.path.join(args.pictures, PICTURE), env)
        result, crashes = with_retries("", "Ardour", lambda work, p: run_ardour(args, work, display, picture, p),
                                       root, problems)
    except Failure as e:
        problems.append(str(e))
    finally:
        display_procs.stop_all()

    print_summary(result, crashes, time.monotonic() - started)
    return verdict(problems, root, args.keep, "The screenshots, recordings and logs")


def print_summary(r, crashes, seconds):
    print(f"\nSummary (Ardour on a JACK dummy driver at {RATE} Hz, period {PERIOD}, a {BEEP_MS} ms beep at 1 kHz):")
    if r is None:
        print("  did not finish")
    else:
        for name, (during, early, late) in zip(("VST3 left", "VST3 right", "LV2 left", "LV2 right"), r.get("tail", [])):
            print(f"  {name}: {during:.1f} dBFS during the beep; tail {early:.1f} dB at {EARLY_WINDOW[0]}-"
                  f"{EARLY_WINDOW[1]} s, {late:.1f} dB at {LATE_WINDOW[0]}-{LATE_WINDOW[1]} s")
        for fmt, sizes in r["sizes"].items():
            print(f"  {fmt}: Ardour's window (the panel) " + ", ".join(f"{w}x{h} ({pw}x{ph}) at {p} %"
                                                                  for p, w, h, pw, ph in sizes))
        for fmt, (cycles, blank) in r["cycles"].items():
            print(f"  {fmt}: window closed and opened {cycles} times while playing, blank {blank} times")
        if r.get("flow"):
            print("  longest silence on the outputs while the windows came and went: "
                  + ", ".join(f"{s * 1000:.0f} ms" for s in r["flow"]))
        print(f"  xruns reported by the server: {r['xruns']}")
    print(f"  Ardour's own failures retried (crashes, JACK connection lost): {crashes}")
    print(f"  total {seconds:.1f} s")


if __name__ == "__main__":
    sys.exit(main())
