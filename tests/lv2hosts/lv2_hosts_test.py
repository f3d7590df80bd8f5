#!/usr/bin/env python3
"""Tarn 480's LV2 bundle in the LV2 hosts that are not DAWs: ffmpeg, GStreamer, lilv's tools and jalv.

Every program runs with a home, XDG folders, GStreamer registry and LV2 path of the test's own: the LV2
path holds a link to the bundle under test and links to the LV2 vocabulary bundles installed in
/usr/lib/lv2 (their schemas), nothing else, so no other installed plug-in (nor another copy of this one)
takes part.

- ffmpeg's lv2 filter, GStreamer's lv2 element and lv2apply render a short stereo test file (bursts,
  clicks and tones, one second) at 48 kHz and at 44.1 kHz with parameters set by port symbol and the
  freewheel port set, as offline hosts set it. Each output must equal tarn480-render's for the same
  settings within 1e-6 once the latency is taken out; the latency is the one the renderer's summary
  says it compensated. ffmpeg's `c=help` must list the parameter ports. lv2apply runs the plug-in one
  sample per run: without freewheel (real time) its output must equal ffmpeg's in real time, which runs
  whole blocks.
- lv2bench runs the plug-in and prints a time for its URI.
- jalv (no window) runs it on a JACK server of the test's own (the dummy driver) with `-c` values: none
  refused as unknown, the values shown by its `controls` command, and the plug-in's latency reported to
  JACK equal to the renderer's at the server's rate.
- lilv's view (lv2info): class, the 35 parameter ports in order, logarithmic cuts, scale points of the
  stepped parameters, toggles, the factory presets; units (which lv2info does not print) through sordi,
  the Turtle reader lilv is built on; and lv2_validate finds no error in the bundle's Turtle.

Exit status: 0 passed, 1 failed, 77 skipped (a program it needs is not installed).
"""

import argparse
import math
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "hosts"))
from host_harness import (SKIP, Failure, Processes, has_library, missing_programs, private_env, read_tail,  # noqa: E402
                          verdict, wait_for)

PROGRAMS = ("ffmpeg", "gst-launch-1.0", "gst-inspect-1.0", "lv2apply", "lv2bench", "lv2info", "lv2_validate",
            "sord_validate", "sordi", "jackd", "jack_lsp", "jalv")

SPEC_DIR = "/usr/lib/lv2"
TOLERANCE = 1e-6
SECONDS = 1.0
RUN_TIMEOUT = 300.0     # a guard against a host run that has hung, not a measure of its speed

# The parameter ports in index order; port symbols are the parameter IDs, but for the power switch,
# which LV2 hosts know as lv2:enabled (1 = on).
PARAMETERS = ("program time lf hf predelay ldelay rdelay phase chorus echo outputs mix wetonly noise enabled "
              "duck lowcut highcut preplus presync prenote width dual routing balance program2 time2 lf2 hf2 "
              "predelay2 ldelay2 rdelay2 phase2 chorus2 echo2").split()

# Renders held against tarn480-render: (rate, settings as the renderer's --set and the ports take them).
CASES = (
    (48000, (("mix", "1"), ("time", "12"))),
    (44100, (("program", "1"), ("ldelay", "20"), ("mix", "0.8"), ("lowcut", "200"))),
)

# Stepped parameters: how many scale points (values 0 to n - 1, the port's range the same).
STEPS = {"program": 6, "time": 16, "lf": 4, "hf": 4, "predelay": 4, "ldelay": 64, "rdelay": 64, "phase": 16,
         "chorus": 4, "echo": 64, "outputs": 2, "enabled": 2, "prenote": 10, "routing": 2}
STEPS.update({name + "2": STEPS[name] for name in ("program", "time", "lf", "hf", "predelay", "ldelay", "rdelay",
                                                     "phase", "chorus", "echo")})
LABELS = {
    "time": [f"{t} s" for t in ("0.4", "0.6", "0.8", "1.0", "1.2", "1.5", "1.8", "2.0", "2.2", "2.5", "2.8", "3.0",
                                "3.2", "3.6", "4.0", "4.5")],
    "ldelay": [f"{5 * i} ms" for i in range(64)],
}
TOGGLES = ("wetonly", "noise", "presync", "dual")
CONTINUOUS = ("mix", "duck", "lowcut", "highcut", "preplus", "width", "balance")
LOGARITHMIC = ("lowcut", "highcut")
UNITS = {"lowcut": "hz", "highcut": "hz", "preplus": "ms"}
PRESETS = 43

LV2 = "http://lv2plug.in/ns/lv2core#"
UNITS_NS = "http://lv2plug.in/ns/extensions/units#"


# --- Test signal and WAV files -----------------------------------------------------------------------------

def test_signal(rate):
    """One second of stereo: decaying noise bursts, single-sample clicks and tones with short fades,
    different on the two sides."""
    n = int(SECONDS * rate)
    noise = random.Random(480)
    left, right = [0.0] * n, [0.0] * n

    def burst(channel, at, level):
        start = int(at * rate)
        for i in range(int(0.08 * rate)):
            channel[start + i] += level * math.exp(-i / (0.012 * rate)) * noise.uniform(-1.0, 1.0)

    def tone(channel, start, end, freq, level):
        fade = int(0.005 * rate)
        first, last = int(start * rate), int(end * rate)
        for i in range(first, last):
            gain = min(1.0, (i - first) / fade, (last - i) / fade)
            channel[i] += level * gain * math.sin(2.0 * math.pi * freq * (i - first) / rate)

    burst(left, 0.010, 0.8)
    burst(right, 0.120, 0.6)
    left[int(0.30 * rate)] += 0.7
    right[int(0.65 * rate)] -= 0.5
    tone(left, 0.55, 0.85, 220.0, 0.3)
    tone(right, 0.50, 0.80, 523.25, 0.25)
    return [left, right]


def write_wav(path, rate, channels):
    """32-bit float WAV."""
    frames = len(channels[0])
    data = struct.pack("<%df" % (frames * len(channels)), *(v for frame in zip(*channels) for v in frame))
    fmt = struct.pack("<HHIIHH", 3, len(channels), rate, rate * 4 * len(channels), 4 * len(channels), 32)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"data" + struct.pack("<I", len(data)) + data)


def read_wav(path):
    """(rate, channels) of a 32-bit float WAV, plain or extensible (ffmpeg writes the latter)."""
    with open(path, "rb") as f:
        raw = f.read()
    if raw[:4] != b"RIFF" or raw[8:12] != b"WAVE":
        raise Failure(f"{os.path.basename(path)} is not a WAV file")
    fmt = data = None
    pos = 12
    while pos + 8 <= len(raw):
        chunk, size = raw[pos:pos + 4], struct.unpack("<I", raw[pos + 4:pos + 8])[0]
        body = raw[pos + 8:pos + 8 + size]
        if chunk == b"fmt ":
            fmt = body
        elif chunk == b"data":
            data = body
        pos += 8 + size + (size & 1)
    if fmt is None or data is None:
        raise Failure(f"{os.path.basename(path)} has no format or no data")
    tag, channels, rate, _, _, bits = struct.unpack("<HHIIHH", fmt[:16])
    if tag == 0xFFFE and len(fmt) >= 26:
        tag = struct.unpack("<H", fmt[24:26])[0]
    if tag != 3 or bits != 32:
        raise Failure(f"{os.path.basename(path)}: format {tag}, {bits} bits; want 32-bit float")
    samples = struct.unpack("<%df" % (len(data) // 4), data[:len(data) // 4 * 4])
    return rate, [samples[c::channels] for c in range(channels)]


def largest_difference(output, reference, shift):
    """The largest |output[n + shift] - reference[n]| over both channels, as (difference, sample, channel)."""
    worst = (0.0, 0, 0)
    for c, (out, ref) in enumerate(zip(output, reference)):
        count = min(len(out) - shift, len(ref))
        for n in range(count):
            d = abs(out[n + shift] - ref[n])
            if d > worst[0]:
                worst = (d, n, c)
    return worst


def compare(label, path, reference, rate, latency, problems, figures, host_shift=True, against="tarn480-render"):
    """The host's output against the reference (the renderer's): same rate, two channels, the input's
    length, and equal within TOLERANCE once the latency is taken out (host_shift: the host's output lags
    by it)."""
    try:
        out_rate, output = read_wav(path)
    except (Failure, OSError) as e:
        problems.append(f"{label}: {e}")
        return
    frames = len(reference[0])
    if out_rate != rate or len(output) != 2 or len(output[0]) != frames:
        problems.append(f"{label}: {len(output)} channels of {len(output[0]) if output else 0} frames at "
                        f"{out_rate} Hz; the input has 2 of {frames} at {rate} Hz")
        return
    shift = latency if host_shift else 0
    worst, at, channel = largest_difference(output, reference, shift)
    figures.append(f"{label}: largest difference {worst:.3g}" + (f" (latency {shift} taken out)" if host_shift else ""))
    if worst > TOLERANCE:
        # Which shift would fit best tells a latency that is off from settings that did not arrive.
        best = min(range(0, max(64, 2 * latency + 1)), key=lambda s: largest_difference(output, reference, s)[0])
        problems.append(f"{label}: differs from {against}'s output by {worst:.4g} at sample {at} of channel {channel + 1} "
                        f"after taking out {shift} samples (allowed {TOLERANCE:g}); the best shift, {best}, leaves "
                        f"{largest_difference(output, reference, best)[0]:.4g}")


# --- Running programs ---------------------------------------------------------------------------------------

def call(command, env, timeout=RUN_TIMEOUT):
    try:
        return subprocess.run(command, env=env, capture_output=True, text=True, timeout=timeout, stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        raise Failure(f"{os.path.basename(command[0])} did not finish within {timeout:.0f} s (a hang guard)")


def checked(label, command, env):
    result = call(command, env)
    if result.returncode != 0:
        said = (result.stderr or result.stdout).strip().splitlines()
        raise Failure(f"{label}: {os.path.basename(command[0])} failed ({result.returncode}): "
                      f"{said[-1] if said else 'nothing said'}")
    return result


def settings_text(settings):
    return " ".join(f"{k}={v}" for k, v in settings)


def render_reference(args, env, source, target, settings):
    """tarn480-render's output for the settings; returns the latency its summary says it compensated."""
    said = checked("tarn480-render", [args.renderer, "--float", "--tail", "0", "--set", settings_text(settings),
                                      source, target], env).stdout
    m = re.search(r"latency (\d+) samples? compensated", said)
    if not m:
        raise Failure(f"tarn480-render's summary names no latency: {said.strip()}")
    return int(m.group(1))


def ffmpeg_filter(uri, controls):
    """The lv2 filter's argument: the URI's colons escaped, the controls as symbol=value."""
    return "lv2=p='" + uri.replace(":", "\\:") + "':c=" + "|".join(controls)


def run_ffmpeg(env, uri, source, target, settings, freewheel=True):
    checked("ffmpeg", ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", source,
                       "-af", ffmpeg_filter(uri, [f"{k}={v}" for k, v in settings] + (["freewheel=1"] if freewheel else [])),
                       "-c:a", "pcm_f32le", target], env)


def run_lv2apply(env, uri, source, target, settings, freewheel=True):
    controls = [a for k, v in settings for a in ("-c", k, v)] + (["-c", "freewheel", "1"] if freewheel else [])
    checked("lv2apply", ["lv2apply", "-i", source, "-o", target] + controls + [uri], env)


def gst_element(env, uri):
    """The name GStreamer gives the plug-in's element: the URI with every other character than a letter
    or digit a dash (with or without the scheme and an lv2- prefix, by GStreamer's version)."""
    listing = call(["gst-inspect-1.0", "lv2"], env).stdout
    tail = re.sub(r"[^A-Za-z0-9]", "-", uri.split("://", 1)[-1])
    names = [m.group(1) for m in re.finditer(r"^\s+(\S+): ", listing, re.M) if m.group(1).endswith(tail)]
    if len(names) != 1:
        raise Failure(f"GStreamer: {len(names)} elements named after {uri} in `gst-inspect-1.0 lv2` "
                      f"({', '.join(names) or 'none'})")
    return names[0]


def run_gst(env, element, source, target, settings):
    properties = [f"{k}={v}" for k, v in settings] + ["freewheel=true"]
    checked("gst-launch-1.0", ["gst-launch-1.0", "-q", "filesrc", f"location={source}", "!", "wavparse", "!",
                               "audioconvert", "!", element] + properties +
            ["!", "audioconvert", "!", "audio/x-raw,format=F32LE", "!", "wavenc", "!", "filesink",
             f"location={target}"], env)


# --- The renders --------------------------------------------------------------------------------------------

def check_renders(args, env, root, problems, figures):
    """Returns the renderer's latency at each rate."""
    try:
        element = gst_element(env, args.lv2_uri)
        figures.append(f"GStreamer's element: {element}")
    except Failure as e:
        problems.append(str(e))
        element = None
    latencies = {}
    for rate, settings in CASES:
        case = f"{rate / 1000:g} kHz ({settings_text(settings)})"
        source = os.path.join(root, f"in-{rate}.wav")
        write_wav(source, rate, test_signal(rate))
        reference_path = os.path.join(root, f"reference-{rate}.wav")
        try:
            latency = latencies[rate] = render_reference(args, env, source, reference_path, settings)
            _, reference = read_wav(reference_path)
        except Failure as e:
            problems.append(f"{case}: {e}")
            continue
        figures.append(f"tarn480-render {case}: latency {latency} samples compensated")

        hosts = [("ffmpeg", lambda out: run_ffmpeg(env, args.lv2_uri, source, out, settings)),
                 ("lv2apply", lambda out: run_lv2apply(env, args.lv2_uri, source, out, settings))]
        if element:
            hosts.insert(1, ("GStreamer", lambda out: run_gst(env, element, source, out, settings)))
        for host, render in hosts:
            out = os.path.join(root, f"{host.lower()}-{rate}.wav")
            try:
                render(out)
            except Failure as e:
                problems.append(f"{host} {case}: {e}")
                continue
            compare(f"{host} {case}", out, reference, rate, latency, problems, figures)

        # In real time (freewheel off) lv2apply's runs of one sample against ffmpeg's runs of whole blocks.
        label = f"real time {case}, lv2apply (one sample per run) against ffmpeg (blocks)"
        try:
            blocks, single = (os.path.join(root, f"{h}-realtime-{rate}.wav") for h in ("ffmpeg", "lv2apply"))
            run_ffmpeg(env, args.lv2_uri, source, blocks, settings, freewheel=False)
            run_lv2apply(env, args.lv2_uri, source, single, settings, freewheel=False)
            _, block_output = read_wav(blocks)
        except Failure as e:
            problems.append(f"{label}: {e}")
            continue
        compare(label, single, block_output, rate, 0, problems, figures, host_shift=False, against="ffmpeg")
    return latencies


def check_ffmpeg_help(args, env, problems, figures):
    """`c=help` lists the input controls: the parameter ports in order, then freewheel."""
    result = call(["ffmpeg", "-nostdin", "-hide_banner", "-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo",
                   "-t", "0.1", "-af", ffmpeg_filter(args.lv2_uri, ["help"]),
                   "-f", "null", "-"], env)
    listed = re.findall(r"\]\s+(\S+)\s+<float>", result.stderr)
    expected = PARAMETERS + ["freewheel"]
    if listed != expected:
        missing = [s for s in expected if s not in listed]
        extra = [s for s in listed if s not in expected]
        problems.append(f"ffmpeg c=help lists {len(listed)} controls, not the {len(expected)} expected in order "
                        f"(missing: {' '.join(missing) or 'none'}; unexpected: {' '.join(extra) or 'none'})")
    else:
        figures.append(f"ffmpeg c=help: {len(listed)} controls ({listed[0]} .. {listed[-1]})")


def check_lv2bench(args, env, problems, figures):
    result = checked("lv2bench", ["lv2bench", args.lv2_uri], env)
    m = re.search(r"^([0-9.]+(?:e[-+]?\d+)?)\s+" + re.escape(args.lv2_uri) + r"\s*$", result.stdout, re.M)
    if not m or float(m.group(1)) <= 0.0:
        problems.append(f"lv2bench printed no time for {args.lv2_uri}: {result.stdout.strip()!r}")
    else:
        figures.append(f"lv2bench: {m.group(1)} s")


# --- jalv on JACK -------------------------------------------------------------------------------------------

JALV_SETTINGS = (("mix", 1.0), ("time", 12.0), ("lowcut", 200.0))


def port_latencies(env, client):
    """The latency ranges (minimum, maximum) JACK holds for the client's ports."""
    listing = call(["jack_lsp", "-l", client], env).stdout
    return [(int(a), int(b)) for a, b in re.findall(r"latency = \[ (\d+) (\d+) \]", listing)]


def check_jalv(args, env, root, rate, latency, problems, figures):
    """jalv on a JACK server at the rate: the -c values taken and shown by its `controls` command, and the
    plug-in's latency (as the renderer compensates it at that rate) reported to JACK."""
    env = dict(env, JACK_DEFAULT_SERVER=f"{env['JACK_DEFAULT_SERVER']}-{rate}")
    procs = Processes(env, root)
    client = "tarn480-lv2hosts"
    label = f"jalv at {rate / 1000:g} kHz"
    try:
        jackd = procs.start(f"jackd-{rate}", ["jackd", "-n", env["JACK_DEFAULT_SERVER"], "-d", "dummy", "-r", str(rate),
                                              "-p", "256"])
        wait_for(f"the JACK server at {rate} Hz", lambda: call(["jack_lsp"], env).stdout.strip(),
                 process=jackd)
        log_path = os.path.join(root, f"jalv-{rate}.log")
        with open(log_path, "w") as out, open(os.path.join(root, f"jalv-{rate}-stderr.log"), "w") as err:
            jalv = subprocess.Popen(["jalv", "-n", client, "-x"]
                                    + [a for k, v in JALV_SETTINGS for a in ("-c", f"{k}={v:g}")] + [args.lv2_uri],
                                    env=env, stdin=subprocess.PIPE, stdout=out, stderr=err, text=True,
                                    start_new_session=True)
        jalv.log_path = err.name
        procs.running.append(jalv)
        wait_for(f"{label}: its ports on the JACK server",
                 lambda: f"{client}:audio_out_1" in call(["jack_lsp"], env).stdout, process=jalv)
        # jalv reads the latency port after each run and tells JACK when it changes. A latency of 0 (or
        # none known, when the render at this rate failed) cannot be waited for.
        if latency:
            try:
                reported = wait_for(f"{label}: the latency jalv reports to JACK",
                                    lambda: [r for r in port_latencies(env, client) if r != (0, 0)], process=jalv)
            except Failure:
                if jalv.poll() is not None:
                    raise
                reported = [(0, 0)]
            if any(r != (latency, latency) for r in reported):
                problems.append(f"{label}: the latency JACK holds for its ports is {sorted(set(reported))} frames; "
                                f"tarn480-render compensates {latency} at {rate} Hz")
            else:
                figures.append(f"{label}: latency on JACK {latency} frames")
        jalv.stdin.write("controls\n")
        jalv.stdin.close()
        try:
            jalv.wait(30)
        except subprocess.TimeoutExpired:
            raise Failure(f"{label}: jalv did not quit within 30 s after its standard input ended")
        with open(log_path) as f:
            said = f.read()
        warnings = read_tail(err.name, 1000)
        refused = re.findall(r"[Ii]gnoring value for unknown control\s*\W?(\w+)", warnings)
        if refused:
            problems.append(f"{label}: -c values ignored for unknown controls: {' '.join(refused)}")
        # The listing that the `controls` command prints follows jalv's first prompt.
        prompt = re.search(r"^> ", said, re.M)
        listing = said[prompt.end():] if prompt else ""
        values = dict(re.findall(r"^(?:> )?(\w+) = (-?[0-9.]+)$", listing, re.M))
        if not values:
            problems.append(f"{label}: no controls listing (status {jalv.returncode}): {said[-300:]!r}")
            return
        if list(values) != PARAMETERS:
            problems.append(f"{label}: {len(values)} controls shown, not the {len(PARAMETERS)} parameters "
                            f"(missing: {' '.join(s for s in PARAMETERS if s not in values) or 'none'})")
        for symbol, value in JALV_SETTINGS:
            shown = values.get(symbol)
            if shown is None or abs(float(shown) - value) > 1e-6:
                problems.append(f"{label}: its controls show {symbol} = {shown}; -c set {value:g}")
        figures.append(f"{label}, controls: " + ", ".join(f"{k} = {values.get(k)}" for k, _ in JALV_SETTINGS)
                       + f" ({len(values)} controls)")
    finally:
        procs.stop_all()


# --- lilv's view --------------------------------------------------------------------------------------------

def parse_lv2info(text):
    """The class, preset names and ports (index: dict of field -> list of values, plus scale points as
    (value, label) pairs) that lv2info prints."""
    plugin_class = re.search(r"^\tClass:\s+(.*)$", text, re.M)
    presets = []
    m = re.search(r"^\tPresets:\s*\n((?:\t\s+\S.*\n)*)", text, re.M)
    if m:
        presets = [line.strip() for line in m.group(1).splitlines()]
    ports = {}
    for m in re.finditer(r"^\tPort (\d+):\n(.*?)(?=^\tPort \d+:|\Z)", text, re.M | re.S):
        fields, key = {"scale points": []}, None
        for line in m.group(2).splitlines():
            point = re.match(r'^\t\t\t(-?[0-9.]+) = "(.*)"$', line)
            field = re.match(r"^\t\t(\w[\w ]*):\s*(.*)$", line)
            if point:
                fields["scale points"].append((float(point.group(1)), point.group(2)))
            elif field:
                key = field.group(1)
                fields[key] = [field.group(2).strip()] if field.group(2).strip() else []
            elif key and line.strip():
                fields[key].append(line.strip())
        ports[int(m.group(1))] = fields
    return (plugin_class.group(1).strip() if plugin_class else None), presets, ports


def port_units(args, env):
    """units:unit of each port by symbol, read from the bundle's Turtle with sordi."""
    ttl = os.path.join(args.lv2, os.path.basename(args.lv2.rstrip("/")).replace(".lv2", ".ttl"))
    triples = checked("sordi", ["sordi", "-o", "ntriples", "file://" + os.path.abspath(ttl)], env).stdout
    symbols, units = {}, {}
    for subject, predicate, obj in re.findall(r"^(\S+) <([^>]+)> (.+) \.$", triples, re.M):
        if predicate == LV2 + "symbol":
            symbols[subject] = obj.strip('"')
        elif predicate == UNITS_NS + "unit":
            units[subject] = obj.strip("<>").replace(UNITS_NS, "")
    return {symbols[s]: u for s, u in units.items() if s in symbols}


def check_lilv_view(args, env, problems, figures):
    info = checked("lv2info", ["lv2info", args.lv2_uri], env).stdout
    plugin_class, presets, ports = parse_lv2info(info)
    if plugin_class != "Reverb Plugin":
        problems.append(f"lv2info: class {plugin_class!r}, not 'Reverb Plugin'")
    if len(presets) != PRESETS or "Default" not in presets:
        problems.append(f"lv2info: {len(presets)} presets{'' if 'Default' in presets else ', none named Default'}; "
                        f"the factory has {PRESETS}")

    def symbol(index):
        return (ports.get(index, {}).get("Symbol") or [None])[0]

    def is_control_input(fields):
        return {LV2 + "ControlPort", LV2 + "InputPort"} <= set(fields.get("Type", []))

    first = [symbol(i) for i in range(len(PARAMETERS))]
    wrong = next((i for i in range(len(PARAMETERS)) if first[i] != PARAMETERS[i] or not is_control_input(ports.get(i, {}))),
                 None)
    if wrong is not None:
        problems.append(f"lv2info: port {wrong} is {first[wrong]!r} ({' '.join(ports.get(wrong, {}).get('Type', []))}); "
                        f"the parameter control input {PARAMETERS[wrong]!r} belongs there")
        return
    by_symbol = {symbol(i): ports[i] for i in ports}
    inputs = [symbol(i) for i in sorted(ports) if is_control_input(ports[i])]
    if inputs != PARAMETERS + ["freewheel"]:
        problems.append(f"lv2info: the control inputs are {' '.join(inputs[len(PARAMETERS):])} beyond the parameters; "
                        f"only freewheel belongs there")

    def properties(name):
        return {p.rsplit("#", 1)[-1] for p in by_symbol[name].get("Properties", [])}

    counted = []
    for name, count in STEPS.items():
        points = sorted(by_symbol[name]["scale points"])
        values = [v for v, _ in points]
        top = float((by_symbol[name].get("Maximum") or ["nan"])[0])
        if values != [float(i) for i in range(count)] or top != count - 1:
            problems.append(f"lv2info: {name} has {len(points)} scale points ({values[:3]}..{values[-1:]}) and "
                            f"maximum {top:g}; {count} steps 0..{count - 1} expected")
        elif name in LABELS and [label for _, label in points] != LABELS[name]:
            wrong = next(i for i, (_, label) in enumerate(points) if label != LABELS[name][i])
            problems.append(f"lv2info: {name}'s scale point {wrong} is labelled {points[wrong][1]!r}, "
                            f"not {LABELS[name][wrong]!r}")
        else:
            counted.append(f"{name} {count}")
        if not {"integer", "enumeration"} <= properties(name):
            problems.append(f"lv2info: {name} has properties {sorted(properties(name))}; integer and enumeration expected")
    for name in TOGGLES:
        if "toggled" not in properties(name):
            problems.append(f"lv2info: {name} (on/off) is not lv2:toggled ({sorted(properties(name))})")
    for name in CONTINUOUS:
        stepped = properties(name) & {"integer", "enumeration", "toggled"}
        if stepped:
            problems.append(f"lv2info: the continuous {name} is {' and '.join(sorted(stepped))}")
    for name in LOGARITHMIC:
        if "logarithmic" not in properties(name):
            problems.append(f"lv2info: {name} is not logarithmic ({sorted(properties(name))})")
    enabled = by_symbol["enabled"]
    if enabled.get("Designation") != [LV2 + "enabled"] or enabled.get("Default") != ["1.000000"]:
        problems.append(f"lv2info: enabled has designation {enabled.get('Designation')} and default "
                        f"{enabled.get('Default')}; lv2:enabled, 1 expected")
    units = port_units(args, env)
    for name, unit in UNITS.items():
        if units.get(name) != unit:
            problems.append(f"the bundle's Turtle gives {name} the unit {units.get(name)!r}, not {unit!r}")
    figures.append(f"lv2info: class {plugin_class}, {len(PARAMETERS)} parameter ports {PARAMETERS[0]} .. "
                   f"{PARAMETERS[-1]}, {len(presets)} presets; scale points: {', '.join(counted)}; units: "
                   + ", ".join(f"{n} {units.get(n)}" for n in UNITS))


def check_validate(args, env, lv2_path, problems, figures):
    """lv2_validate (sord_validate with lv2-dev's schemas) on the bundle's Turtle, with the schemas of
    every vocabulary bundle in the test's LV2 path too."""
    bundle = [os.path.join(args.lv2, f) for f in sorted(os.listdir(args.lv2)) if f.endswith(".ttl")]
    schemas = [os.path.join(lv2_path, d, f) for d in sorted(os.listdir(lv2_path))
               if os.path.realpath(os.path.join(lv2_path, d)) != os.path.realpath(args.lv2)
               for f in sorted(os.listdir(os.path.join(lv2_path, d))) if f.endswith(".ttl")]
    result = call(["lv2_validate"] + schemas + bundle, env)
    said = result.stdout + result.stderr
    found = re.search(r"Found (\d+) errors? among (\d+) files", said)
    if result.returncode != 0 or not found or found.group(1) != "0":
        first = re.search(r"^error: .*(?:\n\s+\S.*){0,4}", said, re.M)
        problems.append(f"lv2_validate: {found.group(0) if found else 'no summary'} (status {result.returncode}); first: "
                        + (" ".join(first.group(0).split()) if first else said.strip()[-300:]))
    else:
        figures.append(f"lv2_validate: {found.group(0)}")


# --- The test's environment ---------------------------------------------------------------------------------

def is_plugin_bundle(bundle, env):
    """Whether an installed bundle's manifest declares a plug-in (rather than only an LV2 vocabulary)."""
    manifest = os.path.join(bundle, "manifest.ttl")
    if not os.path.exists(manifest):
        return True
    triples = call(["sordi", "-o", "ntriples", "file://" + manifest], env).stdout
    return f"<{LV2}Plugin>" in triples


def make_lv2_path(root, bundle, env):
    path = os.path.join(root, "lv2")
    os.makedirs(path)
    os.symlink(os.path.abspath(bundle), os.path.join(path, os.path.basename(bundle.rstrip("/"))))
    for name in sorted(os.listdir(SPEC_DIR)) if os.path.isdir(SPEC_DIR) else []:
        installed = os.path.join(SPEC_DIR, name)
        if name.endswith(".lv2") and not os.path.exists(os.path.join(path, name)) and not is_plugin_bundle(installed, env):
            os.symlink(installed, os.path.join(path, name))
    return path


def missing_hosts(env):
    """Host plug-ins that a machine may lack though the programs are there."""
    missing = []
    if not re.search(r"^\s*\S+\s+lv2\s", call(["ffmpeg", "-hide_banner", "-filters"], env).stdout, re.M):
        missing.append("ffmpeg's lv2 filter")
    for feature, package in (("lv2", "gstreamer1.0-plugins-bad"), ("wavparse", "gstreamer1.0-plugins-good"),
                             ("wavenc", "gstreamer1.0-plugins-good"), ("audioconvert", "gstreamer1.0-plugins-base")):
        if call(["gst-inspect-1.0", feature], env).returncode != 0:
            missing.append(f"GStreamer's {feature} ({package})")
    return missing


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--lv2", required=True, help="the built Tarn480.lv2 bundle")
    parser.add_argument("--lv2-uri", required=True, help="the LV2 plug-in's URI")
    parser.add_argument("--renderer", required=True, help="the tarn480-render program")
    parser.add_argument("--work", required=True, help="folder for the test's temporary files")
    parser.add_argument("--keep", action="store_true", help="keep the renders and logs after a pass")
    args = parser.parse_args()

    missing = missing_programs(PROGRAMS)
    if missing:
        print(f"SKIP: not installed: {' '.join(missing)}")
        return SKIP
    if not has_library(args.lv2):
        print(f"FAIL: no built bundle at {args.lv2}")
        return 1
    if not os.access(args.renderer, os.X_OK):
        print(f"FAIL: no renderer at {args.renderer}")
        return 1

    started = time.monotonic()
    os.makedirs(args.work, exist_ok=True)
    root = tempfile.mkdtemp(prefix="lv2hosts-", dir=args.work)
    folders = {k: os.path.join(root, k.lower()) for k in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME")}
    env = private_env(root, **folders)
    for folder in list(folders.values()) + [env["HOME"]]:
        os.makedirs(folder)
    env.update(LV2_PATH=make_lv2_path(root, args.lv2, env), GST_REGISTRY=os.path.join(root, "gst-registry.bin"),
               JACK_DEFAULT_SERVER=f"lv2hosts-{os.getpid()}", JACK_NO_AUDIO_RESERVATION="1")

    missing = missing_hosts(env)
    if missing:
        print(f"SKIP: not installed: {', '.join(missing)}")
        shutil.rmtree(root)
        return SKIP

    problems, figures = [], []
    latencies = {}
    steps = [
        ("renders", lambda: latencies.update(check_renders(args, env, root, problems, figures))),
        ("ffmpeg's help", lambda: check_ffmpeg_help(args, env, problems, figures)),
        ("lv2bench", lambda: check_lv2bench(args, env, problems, figures)),
    ] + [(f"jalv at {rate} Hz", lambda rate=rate: check_jalv(args, env, root, rate, latencies.get(rate), problems, figures))
         for rate, _ in CASES] + [
        ("lilv's view", lambda: check_lilv_view(args, env, problems, figures)),
        ("lv2_validate", lambda: check_validate(args, env, env["LV2_PATH"], problems, figures)),
    ]
    for label, step in steps:
        try:
            step()
        except Failure as e:
            problems.append(f"{label}: {e}")

    print("Figures:")
    for line in figures:
        print("  " + line)
    print(f"  total {time.monotonic() - started:.1f} s")
    return verdict(problems, root, args.keep, "The renders and logs")


if __name__ == "__main__":
    sys.exit(main())
