#!/usr/bin/env python3
"""Tarn 480 in a real DAW: Ardour's headless session tool, once for the VST3 bundle and once for the LV2.

For each format: a 48 kHz session with one stereo track holding an impulse, the plug-in inserted on it,
its mix set through Ardour's automation control, the session exported, saved, reopened in a new Ardour
process and exported twice more, and a copy with the plug-in's saved state damaged opened and exported.
The exports must be finite, hold the dry impulse exactly where the input has it (Ardour compensates the
plug-in's latency) at the level the mix sets, then a decaying tail, and must repeat sample for sample.

Ardour runs with a home, configuration, cache and LV2 path of its own and no display, so nothing
installed on the machine takes part. luasession aborts now and then on its own (heap corruption with no
plug-in loaded too): a crashed step is run again, up to a limit, unless the crash has the plug-in's
code on its stack. The steps run under gdb where it is installed, which gives that stack; without it a
crash cannot be told apart and is retried.

Exit status: 0 passed, 1 failed, 77 skipped (no ardour7-lua).
"""

import argparse
import base64
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET
from dataclasses import dataclass

SKIP = 77

LUASESSION = "ardour7-lua"
ARDOUR_LIBS = "/usr/lib/ardour7"
LUASESSION_BINARY = os.path.join(ARDOUR_LIBS, "luasession")
VST3_SCANNER = os.path.join(ARDOUR_LIBS, "ardour-vst3-scanner")
STEPS_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "session_steps.lua")

RATE = 48000
SESSION_NAME = "tarn"
TRACK_NAME = "Impulse"

# The input: one impulse per channel, of a different height and sign on each, so that a swapped or
# inverted channel shows. The region is short; the session range runs on long enough for the tail.
IMPULSE_AT = 4800
IMPULSE_HEIGHTS = (0.5, -0.25)
REGION_SAMPLES = 9600
SESSION_SAMPLES = 4 * RATE

# The dry level follows the mix: 1 - mixCurve(mix), mixCurve interpolating these eleven points (the
# machine's wet gain per tenth of the lever).
MIX_CURVE = (0.0, 0.019, 0.042, 0.070, 0.105, 0.150, 0.209, 0.292, 0.414, 0.614, 1.0)
MIX_DEFAULT = 0.458832
# Dry gain 0.386 against the default's 0.869: a mix that did not come back shows at once.
MIX_SET = 0.9
# The sample at the impulse is the dry path alone: the default program's predelay keeps the reverb off
# it, so it must match to float rounding.
DRY_TOLERANCE = 1e-5

# The tail of the default program (2.8 s decay): energy shortly after the impulse against energy three
# seconds later.
EARLY_WINDOW = (int(0.005 * RATE), int(0.505 * RATE))
LATE_WINDOW = (int(3.0 * RATE), int(3.5 * RATE))
MIN_EARLY_TAIL_DB = -40.0  # the tail's level relative to the impulse's energy: it is there at all
MIN_DECAY_DB = 30.0        # how far the late window is below the early one

# luasession's own crashes: how many times a step may run in all. An export from a session with
# latency to compensate crashes Ardour 7.3 in about one run in three (a track with no plug-in and a
# 4-sample latency set by hand crashes as often): at most ten runs make a step that never gets through
# rare enough.
ATTEMPTS = 10
STEP_TIMEOUT = 180
# What marks the plug-in's code on a crash's stack: its library (the VST3's Tarn480.so, the LV2's
# libTarn480.so) or, in a build with debug information, its sources and the framework's, which only
# the plug-in brings into Ardour.
PLUGIN_FRAME_MARKS = ("Tarn480.so",
                      os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                   "source") + os.sep,
                      "/juce/modules/")

EXPORT_PRESET_ID = "3b9e0c44-7f21-4d55-8c1a-6e2b5d9f0a17"
# The export format: one that Ardour ships, 32-bit float WAV at the session's rate (its broadcast chunk
# is skipped when the file is read). The preset below refers to it by the id in Ardour's own file.
ARDOUR_FLOAT_FORMAT = "/usr/share/ardour7/export/BWAV 32float Export.format"


class Failure(Exception):
    pass


def mix_curve(mix):
    m = min(max(mix, 0.0), 1.0) * 10.0
    i = min(int(m), 9)
    return MIX_CURVE[i] + (MIX_CURVE[i + 1] - MIX_CURVE[i]) * (m - i)


def dry_gain(mix):
    return 1.0 - mix_curve(mix)


def db(ratio):
    return 20.0 * math.log10(ratio) if ratio > 0 else float("-inf")


# --- WAV files -----------------------------------------------------------------------------------------

def write_float_wav(path, channel):
    """A mono 32-bit float WAV at RATE."""
    data = struct.pack("<%df" % len(channel), *channel)
    fmt = struct.pack("<HHIIHH", 3, 1, RATE, RATE * 4, 4, 32)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"data" + struct.pack("<I", len(data)) + data)


def read_float_wav(path):
    """The channels of a 32-bit float WAV, walking its chunks (Ardour adds 'fact' and 'PEAK')."""
    with open(path, "rb") as f:
        raw = f.read()
    if raw[:4] != b"RIFF" or raw[8:12] != b"WAVE":
        raise Failure(f"{path} is not a WAV file")
    fmt = data = None
    pos = 12
    while pos + 8 <= len(raw):
        chunk, size = raw[pos:pos + 4], struct.unpack("<I", raw[pos + 4:pos + 8])[0]
        body = raw[pos + 8:pos + 8 + size]
        if chunk == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif chunk == b"data":
            data = body
        pos += 8 + size + (size & 1)
    if fmt is None or data is None:
        raise Failure(f"{path} has no format or no data")
    tag, channels, rate, _, _, bits = fmt
    if tag != 3 or bits != 32 or rate != RATE:
        raise Failure(f"{path}: format {tag}, {bits} bits, {rate} Hz; want 32-bit float at {RATE} Hz")
    samples = struct.unpack("<%df" % (len(data) // 4), data)
    return [list(samples[c::channels]) for c in range(channels)]


# --- The isolated Ardour environment ---------------------------------------------------------------------

# Only the timespan names the file: an export named N is N.wav.
EXPORT_PRESET = """<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="{preset}" name="DAW test float">
  <ExportFormat id="{format}"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="0"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="1"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
"""

# luasession lists the Dummy backend, the one that needs no sound card, only when this is off.
USER_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
</Ardour>
"""


class Ardour:
    """Runs Ardour's tools in a private home under `root`, counting crashes per step."""

    def __init__(self, root, vst3_bundle, lv2_bundle):
        home = os.path.join(root, "home")
        config = os.path.join(root, "config")
        lv2_path = os.path.join(root, "lv2")
        for d in (home, config, lv2_path):
            os.makedirs(d)
        ardour_config = os.path.join(config, "ardour7")
        os.makedirs(os.path.join(ardour_config, "export"))
        write_text(os.path.join(ardour_config, "config"), USER_CONFIG)
        float_format = ET.parse(ARDOUR_FLOAT_FORMAT).getroot().get("id")
        write_text(os.path.join(ardour_config, "export", "daw-test.preset"),
                   EXPORT_PRESET.format(preset=EXPORT_PRESET_ID, format=float_format))
        os.symlink(os.path.abspath(lv2_bundle), os.path.join(lv2_path, os.path.basename(lv2_bundle)))
        # Ardour looks for VST3 bundles in its search path ($HOME/.vst3 among them) and takes what
        # it knows of each from the cache that its scanner writes: both are needed.
        vst3_dir = os.path.join(home, ".vst3")
        os.makedirs(vst3_dir)
        self.vst3_bundle = os.path.join(vst3_dir, os.path.basename(vst3_bundle))
        os.symlink(os.path.abspath(vst3_bundle), self.vst3_bundle)

        self.env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        self.env.update(HOME=home, XDG_CONFIG_HOME=config, XDG_CACHE_HOME=os.path.join(root, "cache"),
                        LV2_PATH=lv2_path)
        self.crashes = {}  # step label -> crashes seen
        # Under gdb a crash comes with the stack that tells Ardour's own crashes from the plug-in's.
        self.gdb = shutil.which("gdb")

    def scan_vst3(self):
        env = dict(self.env, LD_LIBRARY_PATH=ARDOUR_LIBS)
        run = subprocess.run([VST3_SCANNER, "-f", "-q", self.vst3_bundle], env=env, capture_output=True,
                             text=True, timeout=STEP_TIMEOUT)
        if run.returncode != 0:
            raise Failure(f"ardour-vst3-scanner failed ({run.returncode}):\n{run.stdout}{run.stderr}")

    def step(self, label, session_dir, *args):
        """Runs one step of session_steps.lua; returns its "@@ key value" results as a dictionary
        (a key given more than once keeps a list of its values).

        A step that crashes is run again from the session folder as it was before it (a crash often
        comes at the end, after the step saved), at most ATTEMPTS times in all. A crash with the
        plug-in's code on the crashing thread's stack fails at once.
        """
        backup = session_dir + ".before"
        if os.path.isdir(session_dir):
            shutil.rmtree(backup, ignore_errors=True)
            shutil.copytree(session_dir, backup, symlinks=True)
        self.crashes[label] = 0
        for attempt in range(1, ATTEMPTS + 1):
            status, crash, output = self.run_luasession([STEPS_SCRIPT] + [str(a) for a in args])
            if crash is None and status == 0:
                return parse_results(output)
            if crash is None:
                raise Failure(f"{label}: the Ardour step failed (exit status {status}):\n{output}")
            if any(mark in frame for frame in crash["stack"] for mark in PLUGIN_FRAME_MARKS):
                raise Failure(f"{label}: Ardour crashed ({crash['signal']}) in the plug-in:\n"
                              + "\n".join(crash["stack"]))
            self.crashes[label] += 1
            print(f"  {label}: Ardour crashed ({crash['signal']} in {crash_site(crash['stack'])}), "
                  f"attempt {attempt} of {ATTEMPTS}")
            shutil.rmtree(session_dir, ignore_errors=True)
            if os.path.isdir(backup):
                shutil.copytree(backup, session_dir, symlinks=True)
        raise Failure(f"{label}: Ardour crashed in all {ATTEMPTS} attempts; the last output:\n{output}")

    def run_luasession(self, args):
        """Runs luasession (under gdb when there is one) and returns (exit status, crash, output):
        crash is None for a process that exited, else {"signal": name, "stack": frames of the thread
        that took the signal}, empty without gdb."""
        if self.gdb:
            # What ardour7-lua sets up before it runs luasession.
            env = dict(self.env, LD_LIBRARY_PATH=ARDOUR_LIBS, ARDOUR_DATA_PATH="/usr/share/ardour7",
                       ARDOUR_CONFIG_PATH="/etc/ardour7", ARDOUR_DLL_PATH=ARDOUR_LIBS)
            command = [self.gdb, "-q", "-batch", "-nx", "-ex", "set print thread-events off",
                       "-ex", "run", "-ex", "bt", "--args", LUASESSION_BINARY] + args
        else:
            env = self.env
            command = [LUASESSION] + args
        # A session of its own, so that a timeout ends gdb and luasession together.
        with subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              text=True, errors="replace", start_new_session=True) as process:
            try:
                output, _ = process.communicate(timeout=STEP_TIMEOUT)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, 9)
                output, _ = process.communicate()
                raise Failure(f"Ardour did not finish within {STEP_TIMEOUT} s:\n{output}")
        output = "\n".join(line for line in output.splitlines() if not GDB_CHATTER.match(line))
        if not self.gdb:
            if process.returncode < 0:
                return None, {"signal": f"signal {-process.returncode}", "stack": []}, output
            return process.returncode, None, output
        stopped = re.search(r"received signal (SIG\w+)", output)
        if stopped:
            stack = [line for line in output[stopped.end():].splitlines() if line.startswith("#")]
            return None, {"signal": stopped.group(1), "stack": stack}, output
        if re.search(r"\[Inferior 1 \(process \d+\) exited normally\]", output):
            return 0, None, output
        code = re.search(r"\[Inferior 1 \(process \d+\) exited with code (\d+)\]", output)
        if code:
            return int(code.group(1), 8), None, output  # gdb writes the code in octal
        raise Failure(f"cannot tell how luasession ended under gdb:\n{output}")


# Frames of the C and C++ libraries' own (abort, malloc's checks, operator new) that stand above the
# code that crashed.
LIBC_FRAME = re.compile(r"libc\.so|libstdc\+\+|\.\./sysdeps/|\./(nptl|malloc|stdlib|posix|string)/")
# What gdb says of itself, left out of the output that a failure shows.
GDB_CHATTER = re.compile(r"^(\[Thread debugging|Using host libthread_db|BFD: |warning: |No stack\.)")


def crash_site(stack):
    """The first frame of a crash's stack outside the C library, shortened, for the log."""
    if not stack:
        return "a stack unknown without gdb"
    frame = next((f for f in stack if not LIBC_FRAME.search(f)), stack[0])
    frame = re.sub(r"^#\d+\s+(0x[0-9a-f]+ in )?", "", frame)
    return frame if len(frame) <= 120 else frame[:117] + "..."


def parse_results(output):
    results = {}
    for line in output.splitlines():
        if line.startswith("@@ "):
            key, _, value = line[3:].partition(" ")
            if key in results:
                previous = results[key]
                results[key] = (previous if isinstance(previous, list) else [previous]) + [value]
            else:
                results[key] = value
    return results


def write_text(path, text):
    with open(path, "w") as f:
        f.write(text)


def read_text(path):
    with open(path) as f:
        return f.read()


# --- The session file ------------------------------------------------------------------------------------

def add_impulse_region(session_dir):
    """Gives the track its audio before Ardour opens the session, as Ardour's importer would: one mono
    WAV per channel in the session's audio folder, a source for each, one two-channel region in the
    track's playlist, and the session range over the whole test."""
    # Ardour names the interchange folder after the session's folder.
    audio_dir = os.path.join(session_dir, "interchange", os.path.basename(session_dir), "audiofiles")
    path = os.path.join(session_dir, SESSION_NAME + ".ardour")
    tree = ET.parse(path)
    root = tree.getroot()
    # Session times are superclock ticks ("a" for audio time) at the rate the tempo map states.
    ticks = int(root.find("TempoMap").get("superclocks-per-second"))

    def at(samples):
        return "a%d" % (samples * ticks // RATE)

    next_id = max(int(root.get("id-counter")), 1000000)

    def new_id():
        nonlocal next_id
        next_id += 1
        return str(next_id)

    sources = root.find("Sources")
    source_ids = []
    for c, height in enumerate(IMPULSE_HEIGHTS):
        name = f"impulse-{c + 1}.wav"
        channel = [0.0] * REGION_SAMPLES
        channel[IMPULSE_AT] = height
        write_float_wav(os.path.join(audio_dir, name), channel)
        source_ids.append(new_id())
        ET.SubElement(sources, "Source", {"name": name, "type": "audio", "flags": "", "id": source_ids[-1],
                                          "channel": "0", "origin": "", "gain": "1"})

    track = next(r for r in root.iter("Route") if r.get("name") == TRACK_NAME)
    playlist = next(p for p in root.iter("Playlist") if p.get("id") == track.get("audio-playlist"))
    region = {"name": "impulse", "id": new_id(), "type": "audio", "channels": str(len(source_ids)),
              "start": at(0), "length": f"{at(REGION_SAMPLES)}@{at(0)}", "muted": "0", "opaque": "1",
              "scale-amplitude": "1", "envelope-active": "0",
              # No fades: they would scale the samples around the region's ends, not the impulse, but
              # the input should be exactly what the file holds.
              "fade-in-active": "0", "fade-out-active": "0"}
    for c, sid in enumerate(source_ids):
        region[f"source-{c}"] = sid
        region[f"master-source-{c}"] = sid
    ET.SubElement(playlist, "Region", region)

    locations = root.find("Locations")
    ET.SubElement(locations, "Location", {"id": new_id(), "name": "session", "start": at(0),
                                          "end": at(SESSION_SAMPLES), "flags": "IsSessionRange",
                                          "locked": "0", "timestamp": "0", "cue": "0"})
    root.set("id-counter", str(next_id + 1))
    tree.write(path, xml_declaration=True, encoding="UTF-8")


# --- Damaged plug-in state --------------------------------------------------------------------------------

def garble(data, keep):
    """`data` with everything after its first `keep` items replaced by a fixed pseudo-random run of the
    same length: the size fields around it stay right, so the plug-in is handed a state that reads
    well at first and then breaks off into noise."""
    state = 0x2545F491
    out = bytearray(data[:keep])
    for _ in range(len(data) - keep):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        out.append(state >> 16 & 0xFF)
    return bytes(out)


def damage_vst3_state(session_dir):
    """Garbles the plug-in's own bytes in the VST3 state that Ardour keeps in the session file.

    Ardour stores the component state as a VST3 preset, base64 in <chunk>: a 48-byte header whose
    last field is the offset of the chunk list, the component's bytes from there, then the list.
    Only the component's bytes change, from their middle on, so Ardour still hands them over.
    """
    path = os.path.join(session_dir, SESSION_NAME + ".ardour")
    text = read_text(path)
    match = re.search(r"<chunk>([^<]+)</chunk>", text)
    if not match:
        raise Failure("the saved session holds no VST3 state chunk")
    chunk = base64.b64decode(match.group(1))
    list_at = struct.unpack("<q", chunk[40:48])[0]
    if chunk[:4] != b"VST3" or not 48 < list_at <= len(chunk):
        raise Failure("the VST3 state chunk is not laid out as expected")
    component = chunk[48:list_at]
    damaged = chunk[:48] + garble(component, len(component) // 2) + chunk[list_at:]
    text = text[:match.start(1)] + base64.b64encode(damaged).decode() + text[match.end(1):]
    write_text(path, text)


# The alphabet of base 64, in which lilv writes the plug-in's state block (a chunk of bytes).
BASE64_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"


def damage_lv2_state(session_dir):
    """Garbles the plug-in's state block in the state.ttl that Ardour saved for it.

    The block is base 64 text: the text from its middle on is replaced by other characters of its
    alphabet, so the Turtle file and the text's form stay valid and the plug-in gets the bytes.
    """
    found = [os.path.join(d, f) for d, _, files in os.walk(os.path.join(session_dir, "plugins"))
             for f in files if f == "state.ttl"]
    if len(found) != 1:
        raise Failure(f"expected one saved LV2 state in the session, found {len(found)}")
    text = read_text(found[0])
    # In quotes, long ones (three) when the text runs over several lines.
    match = re.search(r'#state>\s+"(?:"")?([A-Za-z0-9+/\s]+)', text)
    if not match:
        raise Failure(f"{found[0]} holds no state block")
    encoded = match.group(1)
    keep = len(encoded) // 2
    noise = garble(encoded.encode(), keep)[keep:]
    damaged = encoded[:keep] + "".join(BASE64_ALPHABET[b % 64] for b in noise)
    write_text(found[0], text[:match.start(1)] + damaged + text[match.end(1):])


# --- Checks on the exports --------------------------------------------------------------------------------

def onset(channel, height):
    """The first sample above a hundredth of the impulse: where the dry impulse came out."""
    threshold = abs(height) / 100.0
    return next((i for i, v in enumerate(channel) if abs(v) > threshold), None)


def energy(channel, window):
    return sum(v * v for v in channel[IMPULSE_AT + window[0]:IMPULSE_AT + window[1]])


def examine(name, channels, problems):
    """Checks one export that should sound as the mix sets it; returns its figures."""
    figures = {"offset": [], "dry": [], "early_db": [], "late_db": []}
    if len(channels) != 2 or any(len(c) != SESSION_SAMPLES for c in channels):
        problems.append(f"{name}: {len(channels)} channels of {[len(c) for c in channels]} samples; "
                        f"want 2 of {SESSION_SAMPLES}")
        return figures
    for c, (channel, height) in enumerate(zip(channels, IMPULSE_HEIGHTS)):
        bad = sum(1 for v in channel if not math.isfinite(v))
        if bad:
            problems.append(f"{name} channel {c + 1}: {bad} samples are not finite")
            continue
        at = onset(channel, height)
        offset = None if at is None else at - IMPULSE_AT
        figures["offset"].append(offset)
        if offset != 0:
            problems.append(f"{name} channel {c + 1}: the impulse comes out at offset {offset} samples "
                            f"from the input's; want 0")
        dry = channel[IMPULSE_AT] / height
        figures["dry"].append(dry)
        if abs(dry - dry_gain(MIX_SET)) > DRY_TOLERANCE:
            problems.append(f"{name} channel {c + 1}: dry gain {dry:.6f} at the impulse; mix {MIX_SET} "
                            f"gives {dry_gain(MIX_SET):.6f} (the default mix {dry_gain(MIX_DEFAULT):.6f})")
        early = energy(channel, EARLY_WINDOW) / height ** 2
        late = energy(channel, LATE_WINDOW) / height ** 2
        figures["early_db"].append(10 * math.log10(early) if early > 0 else float("-inf"))
        figures["late_db"].append(10 * math.log10(late) if late > 0 else float("-inf"))
        if figures["early_db"][-1] < MIN_EARLY_TAIL_DB:
            problems.append(f"{name} channel {c + 1}: the tail after the impulse is at "
                            f"{figures['early_db'][-1]:.1f} dB; want at least {MIN_EARLY_TAIL_DB} dB")
        elif figures["early_db"][-1] - figures["late_db"][-1] < MIN_DECAY_DB:
            problems.append(f"{name} channel {c + 1}: the tail falls from {figures['early_db'][-1]:.1f} "
                            f"to {figures['late_db'][-1]:.1f} dB; want at least {MIN_DECAY_DB} dB less")
    return figures


def compare(first, second):
    """The largest difference in dB below the first's peak, and the time from the impulse in ms of the
    first differing sample; None for identical exports."""
    peak = max(abs(v) for channel in first for v in channel)
    largest, first_at = 0.0, None
    for a, b in zip(first, second):
        for i, (x, y) in enumerate(zip(a, b)):
            if x != y:
                largest = max(largest, abs(x - y))
                first_at = i if first_at is None else min(first_at, i)
        if len(a) != len(b):
            first_at = min(len(a), len(b)) if first_at is None else first_at
    if first_at is None:
        return None
    return db(largest / peak), (first_at - IMPULSE_AT) * 1000.0 / RATE


# --- One format, start to end -----------------------------------------------------------------------------

@dataclass
class Format:
    name: str
    plugin_type: str      # for the Lua step: vst3 or lv2
    plugin_id: str        # what Ardour finds the plug-in by: the VST3's name, the LV2's URI
    control: str          # Ardour's name of the mix control
    damage: object        # garbles the plug-in's state in a saved session
    checks_control: bool  # whether Ardour reads the control back after a reopen
    damaged_mix: float    # the mix the plug-in plays when its state block is damaged


def run_format(ardour, fmt, work, problems):
    """Creates, fills, exports, reopens and damages one format's session; returns the summary figures."""
    started = time.monotonic()
    session = os.path.join(work, SESSION_NAME)
    damaged = os.path.join(work, "damaged", SESSION_NAME)
    exports = os.path.join(work, "exports")
    common = [f"dir={session}", f"name={SESSION_NAME}", f"track={TRACK_NAME}"]
    export_args = [f"preset={EXPORT_PRESET_ID}", f"out={exports}"]

    ardour.step(f"{fmt.name} create", session, "create", *common, f"rate={RATE}")
    add_impulse_region(session)
    inserted = ardour.step(f"{fmt.name} insert", session, "insert", *common, f"type={fmt.plugin_type}",
                           f"plugin={fmt.plugin_id}", f"control={fmt.control}", f"value={MIX_SET}",
                           "export=first", *export_args)
    if abs(float(inserted["control"]) - MIX_SET) > 1e-6:
        problems.append(f"{fmt.name}: the mix control reads {inserted['control']} right after it was set "
                        f"to {MIX_SET}")

    shutil.copytree(session, damaged, symlinks=True)
    fmt.damage(damaged)

    reopened = ardour.step(f"{fmt.name} reopen", session, "reopen", *common, f"control={fmt.control}",
                           "exports=reopened,again", *export_args)
    if fmt.checks_control and abs(float(reopened["control"]) - MIX_SET) > 1e-6:
        problems.append(f"{fmt.name}: after the reopen the mix control reads {reopened['control']}; "
                        f"it was set to {MIX_SET}")
    broken = ardour.step(f"{fmt.name} damaged", damaged, "reopen", f"dir={damaged}", f"name={SESSION_NAME}",
                         f"track={TRACK_NAME}", f"control={fmt.control}", "exports=damaged",
                         f"preset={EXPORT_PRESET_ID}", f"out={exports}")
    for step in (inserted, reopened, broken):
        if step["plugin"] != "Tarn 480":
            problems.append(f"{fmt.name}: Ardour names the plug-in {step['plugin']!r}")

    audio = {name: read_float_wav(os.path.join(exports, name + ".wav"))
             for name in ("first", "reopened", "again", "damaged")}
    figures = {name: examine(f"{fmt.name} {name}", audio[name], problems)
               for name in ("first", "reopened", "again")}

    # A damaged state changes nothing: the VST3 plays as it was made, at the default mix (Ardour 7.3
    # restores a VST3 from its state alone; the parameter values it saves beside the state are not set
    # again on top); the LV2 at the mix its port keeps, which Ardour restores beside the state.
    damaged_dry = []
    for c, (channel, height) in enumerate(zip(audio["damaged"], IMPULSE_HEIGHTS)):
        if not all(math.isfinite(v) for v in channel):
            problems.append(f"{fmt.name} damaged channel {c + 1}: samples that are not finite")
            continue
        if onset(channel, height) != IMPULSE_AT:
            problems.append(f"{fmt.name} damaged channel {c + 1}: the impulse is not where the input has it")
        damaged_dry.append(channel[IMPULSE_AT] / height)
        if abs(damaged_dry[-1] - dry_gain(fmt.damaged_mix)) > DRY_TOLERANCE:
            problems.append(f"{fmt.name} damaged channel {c + 1}: dry gain {damaged_dry[-1]:.6f}; mix "
                            f"{fmt.damaged_mix} gives {dry_gain(fmt.damaged_mix):.6f} (mix {MIX_SET}: "
                            f"{dry_gain(MIX_SET):.6f}, the default: {dry_gain(MIX_DEFAULT):.6f})")

    differences = {}
    for a, b in (("first", "reopened"), ("reopened", "again")):
        differences[(a, b)] = compare(audio[a], audio[b])
        if differences[(a, b)] is not None:
            largest, at_ms = differences[(a, b)]
            problems.append(f"{fmt.name}: the '{a}' and '{b}' exports differ, by up to {largest:.1f} dB "
                            f"below the peak, from {at_ms:+.1f} ms after the impulse on")

    return {"latency": (inserted["latency"], reopened["latency"]), "figures": figures,
            "damaged_dry": damaged_dry, "differences": differences,
            "seconds": time.monotonic() - started}


# --- Summary and command line -----------------------------------------------------------------------------

def fmt_list(values, form):
    return " / ".join("-" if v is None else form % v for v in values)


def print_summary(formats, results, crashes, seconds, gdb):
    print()
    print(f"Summary (Ardour 7.3 headless, {RATE} Hz, mix {MIX_SET}: dry gain {dry_gain(MIX_SET):.6f}; "
          f"default mix {dry_gain(MIX_DEFAULT):.6f})")
    for fmt in formats:
        r = results.get(fmt.name)
        print(f"  {fmt.name}:")
        if r is None:
            print("    did not finish")
        else:
            first = r["figures"]["first"]
            print(f"    plug-in latency Ardour reports: {r['latency'][0]} samples "
                  f"({r['latency'][1]} after the reopen)")
            for name, f in r["figures"].items():
                print(f"    {name:9s} impulse offset {fmt_list(f['offset'], '%d')} samples, dry gain "
                      f"{fmt_list(f['dry'], '%.6f')}, tail {fmt_list(f['early_db'], '%.1f')} dB early, "
                      f"{fmt_list(f['late_db'], '%.1f')} dB late (left / right)")
            print(f"    damaged   dry gain {fmt_list(r['damaged_dry'], '%.6f')}")
            for (a, b), d in r["differences"].items():
                text = "identical" if d is None else f"differ by up to {d[0]:.1f} dB below the peak, " \
                                                     f"from {d[1]:+.1f} ms after the impulse"
                print(f"    {a} vs {b}: {text}")
            print(f"    {r['seconds']:.1f} s")
        counts = ", ".join(f"{label.split(' ', 1)[1]} {n}" for label, n in crashes.items()
                           if label.startswith(fmt.name + " "))
        print(f"    Ardour crashes retried: {counts or 'none'}")
    print(f"  crash stacks: {'from gdb' if gdb else 'unknown (no gdb): a crash in the plug-in is retried too'}")
    print(f"  total {seconds:.1f} s")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--vst3", required=True, help="the built Tarn480.vst3 bundle")
    parser.add_argument("--lv2", required=True, help="the built Tarn480.lv2 bundle")
    parser.add_argument("--lv2-uri", required=True, help="the LV2 plug-in's URI")
    parser.add_argument("--work", required=True, help="folder for the test's temporary files")
    parser.add_argument("--keep", action="store_true", help="keep the temporary files after a pass too")
    args = parser.parse_args()

    if shutil.which(LUASESSION) is None:
        print(f"SKIP: {LUASESSION} (Debian's ardour package) is not installed")
        return SKIP
    for bundle in (args.vst3, args.lv2):
        # Configuring makes the bundle's folders; only a build puts the library in.
        if not any(f.endswith(".so") for _, _, files in os.walk(bundle) for f in files):
            print(f"FAIL: no built bundle at {bundle}")
            return 1

    started = time.monotonic()
    os.makedirs(args.work, exist_ok=True)
    root = tempfile.mkdtemp(prefix="daw-", dir=args.work)
    formats = [
        Format("VST3", "vst3", "Tarn 480", "Mix", damage_vst3_state, checks_control=True,
               damaged_mix=MIX_DEFAULT),
        # The LV2's parameters are control ports, which Ardour names by their names and keeps itself.
        Format("LV2", "lv2", args.lv2_uri, "Mix", damage_lv2_state, checks_control=True, damaged_mix=MIX_SET),
    ]
    problems, results = [], {}
    ardour = Ardour(os.path.join(root, "ardour"), args.vst3, args.lv2)
    try:
        ardour.scan_vst3()
        for fmt in formats:
            print(f"{fmt.name}:")
            work = os.path.join(root, fmt.name.lower())
            os.makedirs(work)
            results[fmt.name] = run_format(ardour, fmt, work, problems)
    except Failure as e:
        problems.append(str(e))
    print_summary(formats, results, ardour.crashes, time.monotonic() - started, ardour.gdb)

    return verdict(problems, root, args.keep, "The sessions, exports and Ardour's settings")


def verdict(problems, root, keep, kept):
    """Prints the problems found, if any, and returns the exit status; the temporary folder root is
    removed after a pass unless keep is set. kept names what it holds for the failure's message."""
    if problems:
        print("\nFAIL:")
        for p in problems:
            print("  " + p.replace("\n", "\n    "))
        print(f"{kept} are kept in {root}")
        return 1
    if keep:
        print(f"Kept in {root}")
    else:
        shutil.rmtree(root)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
