#!/usr/bin/env python3
"""Tarn 480 in Qtractor, a Qt host, with its window open: a session playing in real time on a JACK server
of the test's own.

Qtractor will not start its audio engine without an ALSA sequencer, which these machines' kernels lack
(no /dev/snd/seq): it is given an empty one (no_sequencer.c, preloaded), and its JACK audio engine then
starts as on a machine with a sequencer. Qtractor (under a virtual X server with a window manager, a home
and configuration of its own) opens a session with one audio track that listens to its input, the LV2 as
its plug-in. The test:
- opens the plug-in's window with a double click on its entry in the track list, as a user would, and
  holds a screenshot against the editor's own picture (docs/manual/editor-machine1.png): the panel at
  1000x650, whole inside Qtractor's window;
- plays a beep into the track through JACK and records its output: the reverb's tail is there and decays;
- closes the window and opens it again, then quits Qtractor while audio runs: no crash, no hang.

Qtractor runs under gdb: a crash with the plug-in's library, its sources or the framework on the crashing
thread fails at once; any other crash is Qtractor's, and the run is tried again and counted.

Exit status: 0 passed, 1 failed, 77 skipped (a program it needs is not installed).
"""

import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time

from host_harness import (BEEP_BPM, BEEP_MS, EARLY_WINDOW, LATE_WINDOW, MIN_DECAY_DB, MIN_EARLY_TAIL_DB, PANEL_SIZE,
                          PICTURE, RATE, SKIP, WAIT, Failure, Processes, check_inside, check_panel, count_xruns,
                          find_host_windows, gdb_outcome, has_library, inferior, load_image, missing_programs,
                          private_env, read_tail, record_tail, run, screenshot, start_display, start_jack, under_gdb,
                          verdict, wait_for, window_geometry, with_retries)

PROGRAMS = ("qtractor", "jackd", "jack_lsp", "jack_connect", "jack_metro", "jack_rec", "Xvfb", "openbox", "xprop",
            "xdotool", "xwininfo", "import", "convert", "gdb")
PERIOD = 256
TRACK = "Tarn"
# The track's plug-in entry in the track list, from the top-left corner of Qtractor's main window at its
# first size (1024x768): the list's Bus column, below the bus's name.
PLUGIN_ENTRY = (179, 179)

# A session with one stereo audio track on the Master bus, listening to its input, with the LV2.
SESSION = """<!DOCTYPE qtractorSession>
<session name="tarn" version="Qtractor 0.9.31">
 <properties>
  <directory>{directory}</directory>
  <sample-rate>{rate}</sample-rate>
  <tempo>120</tempo>
  <ticks-per-beat>960</ticks-per-beat>
  <beats-per-bar>4</beats-per-bar>
  <beat-divisor>2</beat-divisor>
 </properties>
 <devices>
  <audio-engine>
   <audio-bus name="Master" mode="duplex">
    <monitor>0</monitor>
    <channels>2</channels>
    <auto-connect>0</auto-connect>
   </audio-bus>
  </audio-engine>
 </devices>
 <tracks>
  <track name="{track}" type="audio">
   <properties>
    <input-bus>Master</input-bus>
    <output-bus>Master</output-bus>
   </properties>
   <state>
    <mute>0</mute>
    <solo>0</solo>
    <record>0</record>
    <monitor>1</monitor>
    <gain>1</gain>
    <panning>0</panning>
   </state>
   <plugins>
    <plugin type="LV2">
     <filename>{uri}</filename>
     <index>0</index>
     <activated>1</activated>
    </plugin>
   </plugins>
  </track>
 </tracks>
</session>
"""


def prepare(root, args):
    """Qtractor's home, the LV2 on its search path and the session file; returns (environment, session)."""
    home, lv2 = os.path.join(root, "home"), os.path.join(root, "lv2")
    for d in (home, lv2, os.path.join(root, "config"), os.path.join(root, "session")):
        os.makedirs(d)
    os.symlink(os.path.abspath(args.lv2), os.path.join(lv2, os.path.basename(args.lv2)))
    session = os.path.join(root, "session", "tarn.qtr")
    with open(session, "w") as f:
        f.write(SESSION.format(directory=os.path.dirname(session), rate=RATE, track=TRACK, uri=args.lv2_uri))
    env = dict(HOME=home, XDG_CONFIG_HOME=os.path.join(root, "config"), LV2_PATH=lv2,
               LD_PRELOAD=os.path.abspath(args.no_sequencer))
    return env, session


def check_running(process):
    if process.poll() is not None:
        gdb_outcome(process, "Qtractor")
        raise Failure("Qtractor quit on its own:\n" + read_tail(process.log_path))
    if "received signal" in read_tail(process.log_path, 100000):
        process.wait(WAIT)
        gdb_outcome(process, "Qtractor")


def windows(env, title):
    """Qtractor's visible windows whose names match `title`."""
    return run(["xdotool", "search", "--onlyvisible", "--name", title], env, check=False).split()


def plugin_windows(env):
    return find_host_windows(env, f"^Tarn 480 - {TRACK}")


def open_window(env, process, main):
    x, y = main[1] + PLUGIN_ENTRY[0], main[2] + PLUGIN_ENTRY[1]
    run(["xdotool", "mousemove", str(x), str(y), "click", "--repeat", "2", "--delay", "80", "1"], env)

    def shown():
        check_running(process)
        found = plugin_windows(env)
        return found if found and found[1] and found[1][3:] == PANEL_SIZE else None
    found = wait_for("the plug-in's window opened from the track list", shown)
    run(["xdotool", "mousemove", "1", "1"], env)
    time.sleep(1.0)  # the first paint
    return found


def close_window(env, process, top):
    run(["xdotool", "windowactivate", "--sync", top[0], "key", "--clearmodifiers", "alt+F4"], env)

    def gone():
        check_running(process)
        return plugin_windows(env) is None
    wait_for("the plug-in's window closing", gone)


def run_qtractor(args, root, display, picture, problems):
    os.makedirs(root)
    server = f"tarn-qtractor-{os.getpid()}"
    own, session = prepare(root, args)
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY")}
    env.update(own, DISPLAY=display, JACK_DEFAULT_SERVER=server, JACK_NO_AUDIO_RESERVATION="1",
               XDG_RUNTIME_DIR=os.path.join(root, "runtime"))
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    procs = Processes(env, root)
    figures = {}
    try:
        start_jack(procs, env, server, PERIOD)
        # Qtractor saves its sessions' backups in the folder it runs in: the session's own.
        process = under_gdb(procs, env, ["qtractor", session], "qtractor", cwd=os.path.dirname(session))
        try:
            main = wait_for("Qtractor's main window with the session",
                            lambda: check_running(process) or windows(env, r"/tarn\.qtr"), timeout=60,
                            process=process)[0]
            wait_for("Qtractor's ports on the JACK server", lambda: check_running(process) or "Qtractor:Master/out_2"
                     in run(["jack_lsp"], env, check=False), timeout=60)
            top, panel = open_window(env, process, window_geometry(env, main))
        finally:
            run(["import", "-window", "root", os.path.join(root, "screen.png")], env, check=False)
        check_inside("first open", top, panel, problems, host="Qtractor")
        check_panel("first open", screenshot(env, panel, os.path.join(root, "opened.png")), picture, problems)

        procs.start("beep", ["jack_metro", "-n", "tarn-beep", "-b", str(BEEP_BPM), "-f", "1000", "-D", str(BEEP_MS),
                             "-A", "0.5"])
        wait_for("jack_metro's port", lambda: "tarn-beep:" in run(["jack_lsp"], env, check=False))
        inputs = ["Qtractor:Master/in_1", "Qtractor:Master/in_2"]
        outputs = ["Qtractor:Master/out_1", "Qtractor:Master/out_2"]
        figures["tail"] = record_tail(env, "tarn-beep", inputs, outputs, root, "Qtractor")
        for name, (_, early, late) in zip(outputs, figures["tail"]):
            if not early > MIN_EARLY_TAIL_DB:
                problems.append(f"Qtractor: {name} has no tail after the beep ({early:.1f} dB)")
            elif not early - late > MIN_DECAY_DB:
                problems.append(f"Qtractor: {name}'s tail does not decay ({early:.1f} dB, then {late:.1f} dB)")

        close_window(env, process, top)
        top, panel = open_window(env, process, window_geometry(env, main))
        check_inside("opened again", top, panel, problems, host="Qtractor")
        check_panel("opened again", screenshot(env, panel, os.path.join(root, "again.png")), picture, problems)

        # Quit while the beep plays and the window is open, as a session manager asks Qtractor to.
        check_running(process)
        os.kill(inferior(process), signal.SIGTERM)
        try:
            process.wait(WAIT)
        except subprocess.TimeoutExpired:
            raise Failure(f"Qtractor did not quit within {WAIT:.0f} s of being asked:\n" + read_tail(process.log_path))
        figures["status"] = gdb_outcome(process, "Qtractor")
        if figures["status"] != 0:
            problems.append(f"Qtractor asked to quit exited with status {figures['status']}:\n"
                            + read_tail(process.log_path))
    finally:
        procs.stop_all()
        figures["xruns"] = count_xruns(os.path.join(root, "jackd.log"))
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--lv2", required=True, help="the built Tarn480.lv2 bundle")
    parser.add_argument("--lv2-uri", required=True, help="the LV2 plug-in's URI")
    parser.add_argument("--no-sequencer", required=True, help="the built empty ALSA sequencer (no_sequencer.c)")
    parser.add_argument("--pictures", required=True, help="the folder of the editor's own pictures (docs/manual)")
    parser.add_argument("--work", required=True, help="folder for the test's temporary files")
    parser.add_argument("--keep", action="store_true", help="keep the screenshots and recordings after a pass")
    args = parser.parse_args()

    missing = missing_programs(PROGRAMS)
    if missing:
        print(f"SKIP: not installed: {' '.join(missing)}")
        return SKIP
    if not os.path.isfile(args.no_sequencer):
        print(f"FAIL: not built: {args.no_sequencer}")
        return 1
    if not has_library(args.lv2):
        print(f"FAIL: no built bundle at {args.lv2}")
        return 1

    started = time.monotonic()
    os.makedirs(args.work, exist_ok=True)
    root = tempfile.mkdtemp(prefix="qtractor-", dir=args.work)
    env = private_env(root)
    problems, result, crashes = [], None, 0
    display_procs = Processes(env, root)
    try:
        display = start_display(display_procs, root)
        picture = load_image(os.path.join(args.pictures, PICTURE), env)
        result, crashes = with_retries("", "Qtractor",
                                       lambda work, p: run_qtractor(args, work, display, picture, p), root, problems)
    except Failure as e:
        problems.append(str(e))
    finally:
        display_procs.stop_all()

    print(f"\nSummary (Qtractor on a JACK dummy driver at {RATE} Hz, period {PERIOD}, a {BEEP_MS} ms beep at 1 kHz):")
    if result is None:
        print("  did not finish")
    else:
        for name, (during, early, late) in zip(("left", "right"), result.get("tail", [])):
            print(f"  {name}: {during:.1f} dBFS during the beep; tail {early:.1f} dB at {EARLY_WINDOW[0]}-"
                  f"{EARLY_WINDOW[1]} s, {late:.1f} dB at {LATE_WINDOW[0]}-{LATE_WINDOW[1]} s")
        if "status" in result:
            print(f"  Qtractor's exit status after being asked to quit: {result['status']}")
        print(f"  xruns reported by the server: {result['xruns']}")
    print(f"  Qtractor crashes retried: {crashes}")
    print(f"  total {time.monotonic() - started:.1f} s")
    return verdict(problems, root, args.keep, "The screenshots, recordings and logs")


if __name__ == "__main__":
    sys.exit(main())
