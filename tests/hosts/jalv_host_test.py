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
import os
import re
import subprocess
import sys
import tempfile
import time

from host_harness import (BEEP_BPM, BEEP_MS, EARLY_WINDOW, LATE_WINDOW, MIN_DECAY_DB, MIN_EARLY_TAIL_DB, PANEL_SIZE,
                          PICTURE, RATE, SCREEN, SKIP, WAIT, Failure, Processes, check_inside, check_panel,
                          count_xruns, distance, find_host_windows, gdb_outcome, has_library, load_image,
                          missing_programs, private_env, read_ppm, read_tail, record_tail, region_means, run,
                          screenshot, start_display, start_jack, under_gdb, verdict, wait_for, with_retries)

PROGRAMS = ("jackd", "jack_lsp", "jack_connect", "jack_metro", "jack_rec", "jalv.gtk3", "jalv.qt5", "Xvfb", "openbox", "xprop", "xrdb",
            "xdotool", "xwininfo", "import", "convert", "gdb")

PERIODS = (256, 64)

# The preset box, and how far its mean colour must move when another preset's name shows there.
PRESET_BOX = (360, 30, 250, 32)
MIN_NAME_CHANGE = 1.0
# The panel below the top row in cells of 50 pixels, the meters' corner left out; a moved knob, lit
# pill or changed readout moves the mean colour of some cell by more than this.
CELLS = {(x, y): (x, y, 50, 50) for x in range(0, 1000, 50) for y in range(80, 650, 50)
         if not (x < 370 and y >= 500)}
MIN_CELL_CHANGE = 5.0
# A desktop at twice the scale: GTK told through GDK_SCALE, the X resources through Xft.dpi, and a
# screen with room for the panel at 200 %.
HIDPI_SCALE = 2
HIDPI_SCREEN = (2600, 1600)
# The panel drawn at twice the scale has finer detail than the editor's picture enlarged to that size:
# the mean step between neighbouring pixels, against the enlarged picture's (pixels repeated, or
# interpolated), is at least this much larger.
MIN_SHARPNESS = 1.1


# --- jalv under gdb -----------------------------------------------------------------------------------------

def start_jalv(procs, env, options, label):
    return under_gdb(procs, env, options, label)


def check_running(process):
    """Fails (or reports the host's crash) if jalv has stopped while it should run."""
    if process.poll() is not None:
        status = gdb_outcome(process, "jalv")
        raise Failure(f"jalv ended on its own (status {status}):\n" + read_tail(process.log_path))
    log = read_tail(process.log_path, 100000)
    if "received signal" in log:
        # gdb holds a crashed jalv until it has printed the stack; let it finish.
        process.wait(WAIT)
        gdb_outcome(process, "jalv")


# --- Windows and screenshots --------------------------------------------------------------------------------

def find_windows(env):
    """jalv's top-level window (titled with the plug-in's name, and the preset it loaded) and the
    plug-in's own window inside it."""
    return find_host_windows(env, "^Tarn 480( - .*)?$")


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


# --- Audio through JACK ---------------------------------------------------------------------------------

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


def play_beep(procs, env, jalv_name, work, label, problems):
    """Starts the beep, connects it to the plug-in, records the tail and checks it; the beep plays on."""
    procs.start("beep", ["jack_metro", "-n", f"{jalv_name}-beep", "-b", str(BEEP_BPM), "-f", "1000",
                         "-D", str(BEEP_MS), "-A", "0.5"])
    wait_for("jack_metro's port", lambda: f"{jalv_name}-beep:" in run(["jack_lsp"], env, check=False))
    tail = record_tail(env, f"{jalv_name}-beep", [f"{jalv_name}:audio_in_{c}" for c in (1, 2)],
                       [f"{jalv_name}:audio_out_{c}" for c in (1, 2)], work, label)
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
    after Save and Delete that is not the default (jalv's order is its own: the categories, each a
    submenu, sorted by name). Returns its label, which jalv puts in its window's title."""
    def loaded():
        title = re.match(r"Tarn 480 - (.*)$", run(["xdotool", "getwindowname", top[0]], env).strip())
        return title.group(1) if title else None

    for position in (0, 1):
        before = loaded()
        run(["xdotool", "windowactivate", "--sync", top[0]], env)
        run(["xdotool", "key", "--clearmodifiers", "alt+p"], env)
        time.sleep(0.5)
        # jalv lists Default, then each category as a submenu: the second entry's Right opens the first
        # category, whose first preset is chosen.
        opening = ["Right"] if position > 0 else []
        run(["xdotool", "key", "--clearmodifiers", "--delay", "50"] + ["Down"] * (position + 2) + opening + ["Return"], env)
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
    status = gdb_outcome(process, "jalv")
    if status != 0:
        raise Failure(f"{label}: jalv quit with status {status}:\n" + read_tail(process.log_path))
    return time.monotonic() - started


# --- Command line --------------------------------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--lv2", required=True, help="the built Tarn480.lv2 bundle")
    parser.add_argument("--lv2-uri", required=True, help="the LV2 plug-in's URI")
    parser.add_argument("--pictures", required=True, help="the folder of the editor's own pictures (docs/manual)")
    parser.add_argument("--work", required=True, help="folder for the test's temporary files")
    parser.add_argument("--keep", action="store_true", help="keep the screenshots and recordings after a pass")
    args = parser.parse_args()

    missing = missing_programs(PROGRAMS)
    if missing:
        print(f"SKIP: not installed: {' '.join(missing)}")
        return SKIP
    if not has_library(args.lv2):
        print(f"FAIL: no built bundle at {args.lv2}")
        return 1

    started = time.monotonic()
    os.makedirs(args.work, exist_ok=True)
    root = tempfile.mkdtemp(prefix="jalv-", dir=args.work)
    config, lv2_path = (os.path.join(root, d) for d in ("config", "lv2"))
    for d in (os.path.join(root, "home"), config, lv2_path):
        os.makedirs(d)
    os.symlink(os.path.abspath(args.lv2), os.path.join(lv2_path, os.path.basename(args.lv2.rstrip("/"))))
    args.env = private_env(root, XDG_CONFIG_HOME=config, XDG_CACHE_HOME=os.path.join(root, "cache"),
                           LV2_PATH=lv2_path, JACK_NO_AUDIO_RESERVATION="1", NO_AT_BRIDGE="1")

    problems, results, crashes = [], {}, {}
    display_procs = Processes(args.env, root)
    try:
        display = start_display(display_procs, root)
        picture = load_image(os.path.join(args.pictures, PICTURE), args.env)
        args.presets = preset_uris(args.lv2)
        runs = [(f"jalv.gtk3, period {period}", lambda work, p, period=period:
                 run_period(period, args, work, display, picture, p)) for period in PERIODS]
        runs.append(("jalv.qt5, period 256", lambda work, p: run_qt5(args, work, display, picture, p)))
        runs.append(("jalv.gtk3 at twice the scale, period 256",
                     lambda work, p: run_hidpi(args, work, picture, p)))
        for label, run_host in runs:
            result, crashes[label] = with_retries(f"{label}: ", "jalv", run_host, root, problems)
            if result is not None:
                results[label] = result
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
