-- Makes the session that the Ardour window test opens, in a luasession process of its own:
--
--   ardour7-lua ardour_window_session.lua [backend=JACK] dir=DIR name=NAME rate=RATE vst3=NAME lv2=URI
--
-- Two stereo tracks, "VST3" and "LV2", each with Tarn 480 in that format as its first plug-in. The
-- tracks listen to their inputs whatever the transport does, so that what plays into them through the
-- audio server comes out of the plug-in while the session plays. Prints "@@ track NAME PLUGIN" per track.

local opt = {}
for i = 1, #arg do
	local k, v = arg[i]:match("^([%w_]+)=(.*)$")
	assert(k, "argument is not key=value: " .. arg[i])
	opt[k] = v
end

-- The backend: the Dummy one unless another is named (the window test opens the session on JACK later).
local backend = AudioEngine:set_backend(opt.backend or "None (Dummy)", "", "")
assert(not backend:isnil(), "no backend " .. tostring(opt.backend))
backend = nil
assert(create_session(opt.dir, opt.name, tonumber(opt.rate)), "cannot create the session")

for _, t in ipairs({ { "VST3", ARDOUR.PluginType.VST3, opt.vst3 }, { "LV2", ARDOUR.PluginType.LV2, opt.lv2 } }) do
	local tracks = Session:new_audio_track(2, 2, nil, 1, t[1], ARDOUR.PresentationInfo.max_order,
		ARDOUR.TrackMode.Normal, true, false)
	local track = tracks:front()
	local proc = ARDOUR.LuaAPI.new_plugin(Session, t[3], t[2], "")
	assert(not proc:isnil(), "Ardour does not know the plug-in " .. t[3])
	assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "cannot insert the plug-in on " .. t[1])
	track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
	-- The monitoring control takes its value in the audio thread: wait for it before the session is saved.
	for _ = 1, 100 do
		if track:monitoring_control():get_value() == ARDOUR.MonitorChoice.MonitorInput then
			break
		end
		ARDOUR.LuaAPI.usleep(20000)
	end
	assert(track:monitoring_control():get_value() == ARDOUR.MonitorChoice.MonitorInput,
		"the track " .. t[1] .. " does not listen to its input")
	print("@@ track " .. t[1] .. " " .. proc:to_plugininsert():plugin(0):name())
	proc = nil
	track = nil
	tracks = nil
end

Session:save_state("", false, false, false, false, false)
collectgarbage()
close_session()
