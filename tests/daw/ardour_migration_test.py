#!/usr/bin/env python3
"""Tarn 480's LV2 in Ardour: a session saved by the framework-based LV2 build must sound the same today.

The fixture, fixtures/framework-lv2-session/, is an Ardour 7.3 session (48 kHz, one stereo track,
Tarn 480 LV2 on it) saved by the LV2 build whose state the framework's LV2 client kept: the host stores
it as the patch property <URI>:StateString, an atom string holding the plug-in's state block in the
framework's base 64 ("<size>.<text>"), in plugins/<id>/state<n>/state.ttl. The track plays an impulse
(0.5 left, -0.25 right, at sample 4800 of a 9600-sample region; two mono float WAVs) over a 4-second
session range. The plug-in's settings, given in SETTINGS below, were set through Ardour's automation
controls of the plug-in's LV2 properties, then exported once (which also brings every change to the
plug-in) and saved, so the state in the session is the plug-in's own answer to Ardour's save. It was
made by this script with a Release build of commit 9712b5c, whose LV2 is the framework's,
in LEGACY_BUILD (Debian 12's Ardour 7.3.0, ardour7-lua):

  python3 tests/daw/ardour_migration_test.py --make-fixture tests/daw/fixtures/framework-lv2-session \
      --lv2 LEGACY_BUILD/Tarn480_artefacts/Release/LV2/Tarn480.lv2 \
      --lv2-uri https://orbis-audio.example/plugins/tarn480

which creates the session, writes the impulse into it as Ardour's importer would, inserts the plug-in,
sets SETTINGS, exports, saves, checks that the saved state string holds SETTINGS, and keeps only what a
reload needs: the .ardour file, the plug-in's state folder and the two audio files (no history, backups,
peaks, analysis or export folders).

The test copies the fixture into a temporary folder, opens it in a new Ardour process with the LV2
bundle given, exports the session range as 32-bit float WAV, and compares the export with
tarn480-render over the same input with SETTINGS. Ardour compensates the plug-in's latency in its
exports and the renderer in its output, so both start in time with the input and are compared sample
for sample: the largest difference must be within TOLERANCE. An export that matches the plug-in's
defaults instead, one that is shifted in time, or one with a single setting at its default is named as
such.

Exit status: 0 passed, 1 failed, 77 skipped (no ardour7-lua).
"""

import argparse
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

# The DAW test beside this one, imported without leaving compiled files in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ardour_session_test as daw  # noqa: E402  (its isolated Ardour runner, WAV files, export preset)

SKIP = 77
Failure = daw.Failure
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "framework-lv2-session")
SESSION_NAME = daw.SESSION_NAME
TRACK_NAME = daw.TRACK_NAME
RATE = daw.RATE
AUDIO_FILES = ("impulse-1.wav", "impulse-2.wav")

# The fixture's settings, as the renderer's --set and the state's PARAM elements spell them: the Space
# program with no predelay at mix 0.9, a 200 Hz low cut, 150 % width, and the second machine on as a
# Delay with a 200 ms left delay. Any one of them left at its default moves the export by 0.003 (lowcut)
# to 0.24 (mix) somewhere in the four seconds. (Space has a fixed decay: DECAY would change nothing.)
SETTINGS = (("program", 5), ("predelay", 0), ("mix", 0.9), ("lowcut", 200.0), ("width", 1.5),
            ("dual", 1), ("program2", 1), ("ldelay2", 40))
# The same processor in Ardour and in the renderer: the same samples up to float rounding in the
# order of the sums.
TOLERANCE = 1e-5

RENDER_TIMEOUT = 600   # a guard against a hung renderer, not a measure of its speed

# The steps in Ardour, one luasession process each; results go to stdout as "@@ key value".
STEPS_LUA = r"""
local opt = {}
for i = 2, #arg do
	local k, v = arg[i]:match("^([%w_]+)=(.*)$")
	assert(k, "argument is not key=value: " .. arg[i])
	opt[k] = v
end
local function need(key)
	assert(opt[key] ~= nil, "missing argument " .. key)
	return opt[key]
end
local function report(key, value)
	print("@@ " .. key .. " " .. tostring(value))
end

-- The Dummy backend with silent inputs and a fixed block size.
local function start_backend()
	local backend = AudioEngine:set_backend("None (Dummy)", "", "")
	assert(not backend:isnil(), "no Dummy backend")
	assert(backend:set_device_name("Silence") == 0, "the Dummy backend has no device Silence")
	assert(backend:set_buffer_size(1024) == 0, "the Dummy backend takes no block size 1024")
	backend = nil
end

-- Ardour wires a new track in the background: connect what is missing, and check.
local function wire_track(track)
	local input, output = track:input(), track:output()
	local master = Session:master_out():input()
	for c = 0, 1 do
		for _, pair in ipairs({ { input, input:audio(c), "system:capture_" .. (c + 1) },
		                        { output, output:audio(c), master:audio(c):name() } }) do
			local io, port, other = pair[1], pair[2], pair[3]
			if not port:connected_to(other) then
				io:connect(port, other, nil)
			end
			assert(port:connected_to(other), port:name() .. " is not connected to " .. other)
		end
	end
end

local function open_track()
	start_backend()
	assert(load_session(need("dir"), need("name")), "cannot load the session")
	local route = Session:route_by_name(need("track"))
	assert(not route:isnil(), "no track " .. opt.track)
	local track = route:to_track()
	wire_track(track)
	return track
end

local function export(name)
	local e = Session:simple_export()
	assert(e:set_preset(need("preset")), "no export preset " .. opt.preset)
	e:set_folder(need("out"))
	e:set_name(name)
	assert(e:run_export(), "export " .. name .. " failed")
	report("exported", name)
end

local function report_plugin(proc)
	local insert = proc:to_plugininsert()
	report("plugin", insert:plugin(0):name())
	report("latency", insert:signal_latency())
end

local function find_control(proc, name)
	local auto = proc:to_automatable()
	for param in auto:all_automatable_params():iter() do
		local ac = auto:automation_control(param, false)
		if not ac:isnil() and ac:name() == name then
			return ac
		end
	end
	error("the plug-in has no control " .. name)
end

local step = arg[1]
if step == "create" then
	start_backend()
	assert(create_session(need("dir"), need("name"), tonumber(need("rate"))), "cannot create the session")
	local tracks = Session:new_audio_track(2, 2, nil, 1, need("track"), ARDOUR.PresentationInfo.max_order,
		ARDOUR.TrackMode.Normal, true, false)
	wire_track(tracks:front())
	Session:save_state("", false, false, false, false, false)
	tracks = nil
elseif step == "make" then
	-- The framework's LV2 has no control ports: its parameters are patch properties, which Ardour
	-- names "property-<URI>:<id>". An export runs the plug-in, which takes the changes on the way.
	local track = open_track()
	local proc = ARDOUR.LuaAPI.new_plugin(Session, need("uri"), ARDOUR.PluginType.LV2, "")
	assert(not proc:isnil(), "Ardour does not know the plug-in " .. opt.uri)
	assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "cannot insert the plug-in")
	report_plugin(proc)
	for id, value in need("settings"):gmatch("([%w]+)=([^,]+)") do
		local ac = find_control(proc, "property-" .. opt.uri .. ":" .. id)
		ac:set_value(tonumber(value), PBD.GroupControlDisposition.NoGroup)
		report("set", id .. "=" .. ac:get_value())
		ac = nil
	end
	export("made")
	Session:save_state("", false, false, false, false, false)
	proc = nil
	track = nil
elseif step == "open" then
	local track = open_track()
	local proc = track:nth_plugin(0)
	assert(not proc:isnil(), "the session has no plug-in on " .. opt.track)
	report_plugin(proc)
	export("restored")
	proc = nil
	track = nil
else
	error("unknown step " .. tostring(step))
end
-- luasession touches what Lua still holds after the session is gone: drop it all first.
collectgarbage()
close_session()
"""


class Ardour(daw.Ardour):
    """The DAW test's isolated Ardour (own home, configuration, cache, LV2 path, no display) and its
    luasession runner, with an LV2 bundle alone and the steps above."""

    def __init__(self, root, lv2_bundle):  # its own set-up: no VST3 bundle, the steps' script
        home, config, lv2_path = (os.path.join(root, d) for d in ("home", "config", "lv2"))
        ardour_config = os.path.join(config, "ardour7")
        for d in (home, lv2_path, os.path.join(ardour_config, "export")):
            os.makedirs(d)
        daw.write_text(os.path.join(ardour_config, "config"), daw.USER_CONFIG)
        float_format = ET.parse(daw.ARDOUR_FLOAT_FORMAT).getroot().get("id")
        daw.write_text(os.path.join(ardour_config, "export", "daw-test.preset"),
                       daw.EXPORT_PRESET.format(preset=daw.EXPORT_PRESET_ID, format=float_format))
        os.symlink(os.path.abspath(lv2_bundle), os.path.join(lv2_path, os.path.basename(lv2_bundle)))
        self.script = os.path.join(root, "migration_steps.lua")
        daw.write_text(self.script, STEPS_LUA)
        self.env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        self.env.update(HOME=home, XDG_CONFIG_HOME=config, XDG_CACHE_HOME=os.path.join(root, "cache"),
                        LV2_PATH=lv2_path)
        self.crashes = {}
        self.gdb = shutil.which("gdb")

    def step(self, label, session_dir, out_dir, *args):
        """Runs one step; returns its results. A step that crashes in Ardour's own code runs again from
        the session folder as it was before it and with an empty export folder, at most daw.ATTEMPTS
        times; a crash with the plug-in on the stack fails at once."""
        backup = session_dir + ".before"
        if os.path.isdir(session_dir):
            shutil.rmtree(backup, ignore_errors=True)
            shutil.copytree(session_dir, backup, symlinks=True)
        self.crashes[label] = 0
        for attempt in range(1, daw.ATTEMPTS + 1):
            shutil.rmtree(out_dir, ignore_errors=True)
            os.makedirs(out_dir)
            status, crash, output = self.run_luasession(
                [self.script] + [str(a) for a in args] + [f"preset={daw.EXPORT_PRESET_ID}", f"out={out_dir}"])
            if crash is None and status == 0:
                return daw.parse_results(output)
            if crash is None:
                raise Failure(f"{label}: the Ardour step failed (exit status {status}):\n{output}")
            if any(mark in frame for frame in crash["stack"] for mark in daw.PLUGIN_FRAME_MARKS):
                raise Failure(f"{label}: Ardour crashed ({crash['signal']}) in the plug-in:\n"
                              + "\n".join(crash["stack"]))
            self.crashes[label] += 1
            print(f"  {label}: Ardour crashed ({crash['signal']} in {daw.crash_site(crash['stack'])}), "
                  f"attempt {attempt} of {daw.ATTEMPTS}")
            shutil.rmtree(session_dir, ignore_errors=True)
            if os.path.isdir(backup):
                shutil.copytree(backup, session_dir, symlinks=True)
        raise Failure(f"{label}: Ardour crashed in all {daw.ATTEMPTS} attempts; the last output:\n{output}")


# --- The saved state --------------------------------------------------------------------------------------

FRAMEWORK_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def decode_state_string(text):
    """The bytes of the framework's base 64, "<size>.<text>": six bits per character, from the lowest
    bit of the first byte up."""
    size, _, chars = text.partition(".")
    bits = 0
    for n, ch in enumerate(chars):
        bits |= FRAMEWORK_BASE64.index(ch) << (6 * n)
    return bits.to_bytes(max(int(size), (6 * len(chars) + 7) // 8), "little")[:int(size)]


def saved_parameters(session_dir):
    """The parameter values in the one LV2 state that the session refers to, by id."""
    session = ET.parse(os.path.join(session_dir, SESSION_NAME + ".ardour")).getroot()
    lv2 = [node for node in session.iter("lv2") if node.get("state-dir")]
    if len(lv2) != 1:
        raise Failure(f"the session refers to {len(lv2)} LV2 plug-in states; want 1")
    states = [os.path.join(d, "state.ttl") for d, _, files in os.walk(os.path.join(session_dir, "plugins"))
              if os.path.basename(d) == lv2[0].get("state-dir") and "state.ttl" in files]
    if len(states) != 1:
        raise Failure(f"no single {lv2[0].get('state-dir')}/state.ttl for the plug-in in the session")
    match = re.search(r'StateString>\s+"(\d+\.[^"]+)"', daw.read_text(states[0]))
    if not match:
        raise Failure(f"{states[0]} holds no state string")
    block = decode_state_string(match.group(1))
    # The framework's binary wrapping of XML: a magic number, the text's length, the text.
    if block[:4] != bytes.fromhex("56433221"):
        raise Failure("the state string does not hold the framework's binary XML")
    length = int.from_bytes(block[4:8], "little")
    root = ET.fromstring(block[8:8 + length].rstrip(b"\0").decode("utf-8"))
    # The live values are the root's PARAM children (the last of an id counts); the parked compare slot
    # below holds a second set of its own.
    return {p.get("id"): float(p.get("value")) for p in root.findall("PARAM")}, states[0]


def check_saved_settings(session_dir):
    """Fails unless the session's saved plug-in state holds SETTINGS; returns the state file."""
    saved, path = saved_parameters(session_dir)
    wrong = [f"{pid}={saved.get(pid)} (want {value})" for pid, value in SETTINGS
             if saved.get(pid) is None or abs(saved[pid] - value) > 1e-4 * max(1.0, abs(value))]
    if wrong:
        raise Failure("the saved plug-in state does not hold the fixture's settings: " + ", ".join(wrong))
    return path


# --- The session's input and the renderer ------------------------------------------------------------------

def session_input(session_dir):
    """The track's input over the session range, as a stereo list of channels: the fixture's region
    starts at the session's start and is silent after its files end."""
    root = ET.parse(os.path.join(session_dir, SESSION_NAME + ".ardour")).getroot()
    ticks = int(root.find("TempoMap").get("superclocks-per-second"))
    span = next(loc for loc in root.iter("Location") if "IsSessionRange" in loc.get("flags"))
    start, end = (int(span.get(k).lstrip("a")) * RATE // ticks for k in ("start", "end"))
    if start != 0:
        raise Failure(f"the fixture's session range starts at sample {start}; want 0")
    audio = os.path.join(session_dir, "interchange", SESSION_NAME, "audiofiles")
    channels = [daw.read_float_wav(os.path.join(audio, name))[0] for name in AUDIO_FILES]
    return [c[:end] + [0.0] * (end - len(c[:end])) for c in channels]


def write_stereo_float_wav(path, channels):
    frames = [v for pair in zip(*channels) for v in pair]
    data = struct.pack("<%df" % len(frames), *frames)
    fmt = struct.pack("<HHIIHH", 3, 2, RATE, RATE * 8, 8, 32)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"data" + struct.pack("<I", len(data)) + data)


def render(renderer, source, out, settings, env):
    """The renderer's output over the source file with the given (id, value) settings, no tail; run in
    the environment `env` (the private home)."""
    command = [renderer, source, out, "--float", "--tail", "0", "--quiet"]
    if settings:
        command += ["--set", " ".join(f"{pid}={value}" for pid, value in settings)]
    try:
        run = subprocess.run(command, env=env, capture_output=True, text=True, timeout=RENDER_TIMEOUT)
    except subprocess.TimeoutExpired:
        raise Failure(f"the renderer did not finish its render within {RENDER_TIMEOUT} s (a hang guard)")
    if run.returncode != 0:
        raise Failure(f"tarn480-render failed ({run.returncode}): {' '.join(command)}\n{run.stdout}{run.stderr}")
    return daw.read_float_wav(out)


def largest_difference(a, b):
    """(largest absolute difference, its sample, its channel) between two lists of channels of the
    same shape."""
    best = (0.0, 0, 0)
    for c, (x, y) in enumerate(zip(a, b)):
        for i, (u, v) in enumerate(zip(x, y)):
            if abs(u - v) > best[0]:
                best = (abs(u - v), i, c)
    return best


def onset(channels):
    """The first sample at which any channel passes a thousandth: where the sound of the impulse
    begins (its dry part comes through at any of these settings), or None."""
    return min((next((i for i, v in enumerate(c) if abs(v) > 1e-3), None) for c in channels),
               key=lambda i: math.inf if i is None else i)


# --- Making the fixture -----------------------------------------------------------------------------------

# What a reload needs of the saved session; Ardour makes the rest of its folders again when it opens it.
def prune(session_dir, keep_state):
    for name in os.listdir(session_dir):
        path = os.path.join(session_dir, name)
        if name in (SESSION_NAME + ".ardour", "interchange", "plugins"):
            continue
        if os.path.isdir(path):
            shutil.rmtree(path)
        else:
            os.remove(path)
    plugins = os.path.join(session_dir, "plugins")
    for plugin in os.listdir(plugins):
        for state in os.listdir(os.path.join(plugins, plugin)):
            if os.path.join(plugins, plugin, state) != os.path.dirname(keep_state):
                shutil.rmtree(os.path.join(plugins, plugin, state))
    interchange = os.path.join(session_dir, "interchange", SESSION_NAME)
    for name in os.listdir(interchange):
        if name != "audiofiles":
            shutil.rmtree(os.path.join(interchange, name))


def make_fixture(args, ardour, root):
    if os.path.exists(args.make_fixture):
        raise Failure(f"{args.make_fixture} exists; remove it first")
    session = os.path.join(root, SESSION_NAME)
    exports = os.path.join(root, "exports")
    common = [f"dir={session}", f"name={SESSION_NAME}", f"track={TRACK_NAME}"]
    ardour.step("create", session, exports, "create", *common, f"rate={RATE}")
    daw.add_impulse_region(session)
    made = ardour.step("make", session, exports, "make", *common, f"uri={args.lv2_uri}",
                       "settings=" + ",".join(f"{pid}={value}" for pid, value in SETTINGS))
    print(f"  plug-in {made['plugin']!r}, latency {made['latency']}; Ardour's controls after setting: "
          f"{made['set']}")
    state = check_saved_settings(session)
    print(f"  the saved state {os.path.relpath(state, session)} holds {dict(SETTINGS)}")
    prune(session, state)
    shutil.copytree(session, args.make_fixture)
    print(f"  fixture written to {args.make_fixture}:")
    for d, _, files in sorted(os.walk(args.make_fixture)):
        for f in sorted(files):
            print("    " + os.path.relpath(os.path.join(d, f), args.make_fixture))


# --- The test ---------------------------------------------------------------------------------------------

def run_test(args, ardour, root):
    """Opens a copy of the fixture, exports it and compares; returns the problem, or None."""
    session = os.path.join(root, SESSION_NAME)
    shutil.copytree(args.fixture, session)
    source = os.path.join(root, "input.wav")
    channels = session_input(session)
    write_stereo_float_wav(source, channels)
    print(f"fixture {args.fixture}: input {len(channels)} channels of {len(channels[0])} samples at {RATE} Hz")

    started = time.monotonic()
    exports = os.path.join(root, "exports")
    opened = ardour.step("open", session, exports, "open", f"dir={session}", f"name={SESSION_NAME}",
                         f"track={TRACK_NAME}")
    restored = daw.read_float_wav(os.path.join(exports, "restored.wav"))
    print(f"Ardour: plug-in {opened['plugin']!r}, latency {opened['latency']} samples; exported "
          f"{len(restored)} channels of {len(restored[0])} samples in {time.monotonic() - started:.1f} s "
          f"(crashes retried: {ardour.crashes['open']})")

    expected = render(args.render, source, os.path.join(root, "settings.wav"), SETTINGS, ardour.env)
    defaults = render(args.render, source, os.path.join(root, "defaults.wav"), (), ardour.env)
    print("renderer (no tail, 32-bit float): " + " ".join(f"{pid}={value}" for pid, value in SETTINGS)
          + ", and once at the defaults")
    if [len(c) for c in restored] != [len(c) for c in expected]:
        return (f"the export has {len(restored)} channels of {[len(c) for c in restored]} samples; the "
                f"renderer's {len(expected)} of {[len(c) for c in expected]}")
    bad = sum(1 for c in restored for v in c if not math.isfinite(v))
    if bad:
        return f"the export holds {bad} samples that are not finite"
    largest, at, channel = largest_difference(restored, expected)
    from_defaults = largest_difference(restored, defaults)[0]
    print("export against the renderer with the settings, sample for sample: "
          + (f"largest difference {largest:.3g} at sample {at} (channel {channel + 1})" if largest else "identical")
          + f"; against the defaults' render: {from_defaults:.3g}; tolerance {TOLERANCE:g}")
    if from_defaults <= TOLERANCE:
        return "the plug-in in the reloaded session sits at its defaults: its saved settings were not restored"
    if largest <= TOLERANCE:
        return None
    reason = (f"the restored sound differs from the renderer's: largest difference {largest:.3g} at sample {at} "
              f"(channel {channel + 1})")
    lag = None if None in (onset(restored), onset(expected)) else onset(restored) - onset(expected)
    if lag:
        return (f"{reason}; the export's sound begins {lag:+d} samples from the renderer's (the plug-in's "
                f"latency in Ardour: {opened['latency']} samples)")
    # Which setting came back wrong, if one alone did.
    lost = [pid for n, (pid, _) in enumerate(SETTINGS)
            if largest_difference(restored, render(args.render, source, os.path.join(root, f"without-{pid}.wav"),
                                                   SETTINGS[:n] + SETTINGS[n + 1:], ardour.env))[0] <= TOLERANCE]
    return reason + (f"; it sounds as if {lost[0]} were at its default" if lost else "")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--lv2", required=True, help="the built Tarn480.lv2 bundle")
    parser.add_argument("--render", help="the built tarn480-render (for the test)")
    parser.add_argument("--fixture", default=FIXTURE, help="the saved session to open (default: %(default)s)")
    parser.add_argument("--work", help="folder for the temporary files (default: the system's)")
    parser.add_argument("--keep", action="store_true", help="keep the temporary files after a pass too")
    parser.add_argument("--make-fixture", metavar="DIR",
                        help="make the fixture in DIR instead, with the framework-based LV2 build")
    parser.add_argument("--lv2-uri", help="the LV2 plug-in's URI (for --make-fixture)")
    args = parser.parse_args()
    if args.make_fixture is None and args.render is None:
        parser.error("the test needs --render")
    if args.make_fixture is not None and args.lv2_uri is None:
        parser.error("--make-fixture needs --lv2-uri")

    if shutil.which(daw.LUASESSION) is None:
        print(f"SKIP: {daw.LUASESSION} (Debian's ardour package) is not installed")
        return SKIP
    if not any(f.endswith(".so") for _, _, files in os.walk(args.lv2) for f in files):
        print(f"FAIL: no built bundle at {args.lv2}")
        return 1

    if args.work:
        os.makedirs(args.work, exist_ok=True)
    root = tempfile.mkdtemp(prefix="daw-migration-", dir=args.work)
    ardour = Ardour(os.path.join(root, "ardour"), args.lv2)
    try:
        if args.make_fixture:
            make_fixture(args, ardour, root)
            problem = None
        else:
            problem = run_test(args, ardour, root)
    except Failure as e:
        problem = str(e)
    if problem:
        print(f"FAIL: {problem}\nThe session, exports and renders are kept in {root}")
        return 1
    if args.keep:
        print(f"Kept in {root}")
    else:
        shutil.rmtree(root)
    print("MADE" if args.make_fixture else "PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
