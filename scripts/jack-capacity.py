#!/usr/bin/env python3
"""Real-time capacity: how many instances of a plug-in run on a JACK server without an xrun.

A JACK server of this run's own (the dummy driver, real-time scheduling at priority 80, its own server
name, home and runtime folders) runs at RATE with a period of PERIOD frames. One real-time host
(bench's realtime_host, a JACK client) runs N instances of the plug-in on stereo noise in the server's
blocks, as a DAW runs the plug-ins of N tracks, and counts the xruns the server reports. The number
of instances grows until a trial of TRIAL seconds sees an xrun, is narrowed down between the last clean
number and the first that was not, and the largest clean number is confirmed for SECONDS seconds (a
number that fails its confirmation is lowered until one passes). Then half that number runs again
while the host reads the server's DSP load.

    jack-capacity.py --host PROGRAM (--vst3 BUNDLE | --lv2 BUNDLE --uri URI) --label TEXT [--rate 48000]
                     [--period 64] [--seconds 60] [--trial 10] [--start 8] [--most 2048]

Prints one line of figures (label, instances, the DSP load at half of them) and exits 0, or 77 when a
program it needs is not installed. Never run by the tests: the machine it runs on must be otherwise idle
for the figure to mean anything.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
PROGRAMS = ("jackd", "jack_lsp")
WAIT = 30.0


class Run:
    """The processes of one trial, stopped together."""

    def __init__(self, env, logs):
        self.env, self.logs, self.processes = env, logs, []

    def start(self, name, command):
        log = open(os.path.join(self.logs, name + ".log"), "w")
        process = subprocess.Popen(command, env=self.env, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                   start_new_session=True)
        process.log_path = log.name
        log.close()
        self.processes.append(process)
        return process

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for process in reversed(self.processes):
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        self.processes = []


def wait_for(what, test):
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline:
        if test():
            return
        time.sleep(0.2)
    raise RuntimeError(f"gave up waiting for {what}")


def xruns(path):
    with open(path, errors="replace") as f:
        return sum(1 for line in f if "XRun" in line or "xrun" in line.lower())


def trial(args, count, seconds):
    """Runs count instances for seconds; returns (xruns, mean DSP load in percent)."""
    logs = tempfile.mkdtemp(prefix="trial-", dir=args.root)
    run = Run(args.env, logs)
    try:
        jackd = run.start("jackd", ["jackd", "-n", args.server, "-R", "-P", "80", "-d", "dummy", "-r", str(args.rate),
                                    "-p", str(args.period)])
        wait_for("the JACK server", lambda: jackd.poll() is None and subprocess.run(
            ["jack_lsp"], env=args.env, capture_output=True).returncode == 0)
        plugin = ["vst3", args.vst3] if args.vst3 else ["lv2", args.uri, "--lv2-path", args.lv2_folder]
        host = run.start("host", [args.host] + plugin + ["--instances", str(count), "--seconds", str(seconds)])
        # Making the instances takes a while before the host's own settling and measuring time.
        host.wait(seconds + WAIT + count * 0.5)
        with open(host.log_path, errors="replace") as f:
            text = f.read()
        found = re.search(r"instances \d+ xruns (\d+) load ([0-9.]+)", text)
        if host.returncode != 0 or found is None:
            raise RuntimeError(f"the host failed:\n{text[-2000:]}")
        return int(found.group(1)), float(found.group(2))
    finally:
        run.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--host", required=True, help="the real-time host program (realtime_host)")
    parser.add_argument("--vst3", help="the plug-in's VST3 bundle")
    parser.add_argument("--lv2", help="the folder of the plug-in's LV2 bundle")
    parser.add_argument("--uri", help="the LV2 plug-in's URI")
    parser.add_argument("--label", required=True)
    parser.add_argument("--rate", type=int, default=48000)
    parser.add_argument("--period", type=int, default=64)
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--trial", type=float, default=10.0)
    parser.add_argument("--start", type=int, default=8)
    parser.add_argument("--most", type=int, default=2048)
    args = parser.parse_args()

    missing = [p for p in PROGRAMS if shutil.which(p) is None]
    if missing:
        print(f"SKIP: not installed: {' '.join(missing)}")
        return SKIP

    if bool(args.vst3) == bool(args.lv2) or (args.lv2 and not args.uri):
        parser.error("give --vst3 BUNDLE, or --lv2 BUNDLE with --uri URI")
    args.root = tempfile.mkdtemp(prefix="jack-capacity-")
    # The LV2 host searches a folder that holds only the bundle asked for (and the system's folders).
    lv2 = os.path.join(args.root, "lv2")
    os.makedirs(lv2)
    if args.lv2:
        bundle = os.path.abspath(args.lv2.rstrip("/"))
        os.symlink(bundle, os.path.join(lv2, os.path.basename(bundle)))
    args.lv2_folder = lv2
    args.server = f"capacity{os.getpid()}"
    args.env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "JACK_DEFAULT_SERVER")}
    args.env.update(HOME=os.path.join(args.root, "home"), XDG_RUNTIME_DIR=os.path.join(args.root, "runtime"),
                    XDG_CONFIG_HOME=os.path.join(args.root, "config"), JACK_DEFAULT_SERVER=args.server,
                    JACK_NO_AUDIO_RESERVATION="1")
    for d in ("home", "config"):
        os.makedirs(os.path.join(args.root, d))
    os.makedirs(args.env["XDG_RUNTIME_DIR"], mode=0o700)

    try:
        # Grow, then narrow down between the last clean number and the first that was not.
        clean, failed = 0, None
        count = args.start
        while count <= args.most:
            found, _ = trial(args, count, args.trial)
            print(f"  {args.label}: {count} instances, {args.trial:g} s: {found} xruns", flush=True)
            if found:
                failed = count
                break
            clean, count = count, count * 2
        if failed is None:
            failed = args.most + 1
        while failed - clean > 1:
            count = (clean + failed) // 2
            found, _ = trial(args, count, args.trial)
            print(f"  {args.label}: {count} instances, {args.trial:g} s: {found} xruns", flush=True)
            clean, failed = (count, failed) if found == 0 else (clean, count)
        # The clean number held for the whole time, or the largest below it that does.
        while clean > 0:
            found, _ = trial(args, clean, args.seconds)
            print(f"  {args.label}: {clean} instances, {args.seconds:g} s: {found} xruns", flush=True)
            if found == 0:
                break
            clean -= max(1, clean // 8)
        half = max(1, clean // 2)
        _, load = trial(args, half, min(args.seconds, 20.0))
        load_text = f"{load:.1f} %"
        print(f"{args.label}: {clean} instances for {args.seconds:g} s without an xrun at {args.rate} Hz, "
              f"{args.period} frames; DSP load with {half}: {load_text}", flush=True)
        return 0
    finally:
        shutil.rmtree(args.root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
