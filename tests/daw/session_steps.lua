-- One step of the DAW test, run in a luasession process of its own:
--
--   ardour7-lua session_steps.lua STEP key=value...
--
--   create  dir name rate track     a session with one stereo track playing into the master bus
--   insert  dir name track type plugin control value preset out export
--                                   loads it, inserts the plug-in, sets a control, exports, saves
--   reopen  dir name track control preset out exports
--                                   loads it, finds the plug-in, reads the control back and exports
--                                   once per name in the comma-separated list `exports`
--
-- Results go to stdout as lines "@@ key value" for the driver; a failed check raises a Lua error, which
-- makes luasession exit with status 1.

local opt = {}
for i = 2, #arg do
	local k, v = arg[i]:match("^([%w_]+)=(.*)$")
	assert(k, "argument is not key=value: " .. arg[i])
	opt[k] = v
end

local function need(key)
	local value = opt[key]
	assert(value ~= nil, "missing argument " .. key)
	return value
end

local function report(key, value)
	print("@@ " .. key .. " " .. tostring(value))
end

-- The Dummy backend, the one that needs no sound card, with inputs that play digital silence and a
-- block size of its own, so that every step processes the same blocks.
local BLOCK = 1024

local function start_backend()
	local backend = AudioEngine:set_backend("None (Dummy)", "", "")
	assert(not backend:isnil(), "no Dummy backend")
	assert(backend:set_device_name("Silence") == 0, "the Dummy backend has no device Silence")
	assert(backend:set_buffer_size(BLOCK) == 0, "the Dummy backend takes no block size " .. BLOCK)
	backend = nil
end

-- The track's outputs feed the master bus and its inputs come from the backend's first two, channel for
-- channel, as Ardour wires a new track. So while the transport stands the plug-in runs on silence, as
-- in a user's session before an export. Ardour makes these connections in the background after adding
-- a track, so a session saved right away may lack some: connect what is missing, and check.
local function wire(port, other, io)
	if not port:connected_to(other) then
		io:connect(port, other, nil)
	end
	assert(port:connected_to(other), port:name() .. " is not connected to " .. other)
end

local function wire_track(track)
	local input, output = track:input(), track:output()
	local master = Session:master_out():input()
	for c = 0, 1 do
		wire(input:audio(c), "system:capture_" .. (c + 1), input)
		wire(output:audio(c), master:audio(c):name(), output)
	end
end

-- The plug-in's control with the given name: a VST3 parameter or an LV2 control port ("Mix").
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

-- Opens the saved session and returns its track, checked to be wired still.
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
	-- No range given: the session range, which the driver wrote into the session file.
	assert(e:run_export(), "export " .. name .. " failed")
	report("exported", name)
end

local function report_plugin(proc)
	local insert = proc:to_plugininsert()
	report("plugin", insert:plugin(0):name())
	report("latency", insert:signal_latency())
end

local function save()
	Session:save_state("", false, false, false, false, false)
end

local step = arg[1]
if step == "create" then
	start_backend()
	assert(create_session(need("dir"), need("name"), tonumber(need("rate"))), "cannot create the session")
	local tracks = Session:new_audio_track(2, 2, nil, 1, need("track"), ARDOUR.PresentationInfo.max_order,
		ARDOUR.TrackMode.Normal, true, false)
	local track = tracks:front()
	wire_track(track)
	save()
	tracks = nil
	track = nil
elseif step == "insert" then
	local track = open_track()
	local kind = need("type") == "vst3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
	local proc = ARDOUR.LuaAPI.new_plugin(Session, need("plugin"), kind, "")
	assert(not proc:isnil(), "Ardour does not know the plug-in " .. opt.plugin)
	assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "cannot insert the plug-in")
	report_plugin(proc)
	local ac = find_control(proc, need("control"))
	local value = tonumber(need("value"))
	ac:set_value(value, PBD.GroupControlDisposition.NoGroup)
	report("control", ac:get_value())
	export(need("export"))
	save()
	ac = nil
	proc = nil
	track = nil
elseif step == "reopen" then
	local track = open_track()
	local proc = track:nth_plugin(0)
	assert(not proc:isnil(), "the reopened session has no plug-in on " .. opt.track)
	report_plugin(proc)
	local ac = find_control(proc, need("control"))
	report("control", ac:get_value())
	for name in need("exports"):gmatch("[^,]+") do
		export(name)
	end
	ac = nil
	proc = nil
	track = nil
else
	error("unknown step " .. tostring(step))
end

-- luasession frees what Lua still holds after the session is gone and then touches freed memory: drop
-- every reference (above) and collect before closing.
collectgarbage()
close_session()
