-- Run by ardour-check.sh through ardour7-lua: ardour7-lua ardour-check.lua PHASE SESSION_DIR SESSION_NAME
--   create: new session, stereo track "Clip" = SinGen (-3 dBFS, 1 kHz) -> Drova Quen, set Threshold -12 dB and
--           Shape 75 %, roll and meter the track, save.
--   verify: reopen, check the plug-in and every parameter came back, roll and meter again.
--   export: reopen, render two seconds to SESSION_DIR/export/render.wav and check its peak.
-- Prints "DAWCHECK PASS <phase>" on success (Ardour may print more after it), "DAWCHECK FAIL: ..." otherwise.

local phase, dir, name = arg[1], arg[2], arg[3]
local pluginName = "Drova Quen"
local trackName = "Clip"
local rate = 48000

-- Ardour exposes VST3 parameters normalised to 0..1; these are the plug-in's linear ranges.
local thresholdDb, shape = -12.0, 0.75
local expected = {
    ["Enabled"] = 1.0,
    ["Threshold"] = (thresholdDb + 18.0) / 18.0,
    ["Shape"] = shape,
    ["In Gain"] = 0.5,
    ["Out Gain"] = 0.5,
    ["Enable"] = 1.0,
    ["Link"] = 0.0,
    ["Bypass"] = 0.0,
}
-- With Out Gain at 0 dB and Link off the output ceiling is the threshold.
local expectedPeakDb = thresholdDb

local function fail(message)
    print("DAWCHECK FAIL: " .. message)
    error(message, 0)
end

local function check(condition, message)
    if not condition then
        fail(message)
    end
end

local function findTrack()
    local route = Session:route_by_name(trackName)
    check(not route:isnil(), "track '" .. trackName .. "' not found")
    return route
end

local function findPlugin(route)
    local i = 0
    while true do
        local proc = route:nth_plugin(i)
        if proc:isnil() then
            break
        end
        if proc:name() == pluginName then
            return proc
        end
        i = i + 1
    end
    fail("plug-in '" .. pluginName .. "' not on track '" .. trackName .. "'")
end

-- Opens the saved session again; gives its track and the plug-in on it.
local function reopen()
    check(load_session(dir, name), "could not reopen session " .. dir)
    local route = findTrack()
    return route, findPlugin(route)
end

-- Control index (as LuaAPI.set/get_processor_param count them) of every input parameter, by name.
local function parameterIndices(proc)
    local plugin = proc:to_insert():plugin(0)
    local indices, control = {}, 0
    for i = 0, plugin:parameter_count() - 1 do
        if plugin:parameter_is_control(i) and plugin:parameter_is_input(i) then
            indices[plugin:parameter_label(i)] = control
            control = control + 1
        end
    end
    return indices
end

local function describe(proc)
    local insert = proc:to_insert()
    local plugin = insert:plugin(0)
    print(string.format("plug-in: '%s' type=%s id=%s maker='%s' active=%s", plugin:name(),
                        ARDOUR.PluginType.name(insert:type()), plugin:unique_id(), plugin:get_info().creator,
                        tostring(proc:active())))
    check(insert:type() == ARDOUR.PluginType.VST3, "plug-in is not hosted as VST3")
end

local function readParameter(proc, index)
    local value = ARDOUR.LuaAPI.get_processor_param(proc, index, true)
    return value
end

local function setParameter(proc, indices, label, value)
    check(indices[label] ~= nil, "no parameter '" .. label .. "'")
    check(ARDOUR.LuaAPI.set_processor_param(proc, indices[label], value), "could not set '" .. label .. "'")
end

local function checkParameters(proc)
    local indices = parameterIndices(proc)
    local labels = {}
    for label in pairs(expected) do
        labels[#labels + 1] = label
    end
    table.sort(labels)
    for _, label in ipairs(labels) do
        local want = expected[label]
        check(indices[label] ~= nil, "no parameter '" .. label .. "'")
        local got = readParameter(proc, indices[label])
        print(string.format("param %-10s = %.6f (expected %.6f)", label, got, want))
        check(math.abs(got - want) < 1e-4, string.format("parameter '%s' is %.6f, expected %.6f", label, got, want))
    end
end

local function maxPeakDb(route, seconds)
    route:peak_meter():reset_max()
    ARDOUR.LuaAPI.usleep(math.floor(seconds * 1000000))
    local meter = route:peak_meter()
    return math.max(meter:meter_level(0, ARDOUR.MeterType.MeterMaxPeak),
                    meter:meter_level(1, ARDOUR.MeterType.MeterMaxPeak))
end

local function rollAndMeter(route)
    Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
    ARDOUR.LuaAPI.usleep(300000)
    check(Session:transport_rolling(), "transport did not start rolling")
    local peak = maxPeakDb(route, 1.5)
    Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
    ARDOUR.LuaAPI.usleep(200000)
    print(string.format("rolling: track peak %.2f dBFS (expected %.2f), transport at %d", peak, expectedPeakDb,
                        Session:transport_sample()))
    check(math.abs(peak - expectedPeakDb) < 0.5, string.format("track peak %.2f dBFS, expected %.2f", peak, expectedPeakDb))
end

local function reportLatency(route)
    ARDOUR.LuaAPI.usleep(200000)
    print(string.format("latency: track signal latency %d samples", route:signal_latency()))
end

local function save()
    check(Session:save_state("", false, false, false, false, false) == 0, "save_state failed")
end

-- Peak of a 16/24-bit integer or 32-bit float PCM WAV, in dBFS.
local function wavPeakDb(path)
    local file = io.open(path, "rb")
    check(file ~= nil, "no export file " .. path)
    local data = file:read("a")
    file:close()
    check(data:sub(1, 4) == "RIFF" and data:sub(9, 12) == "WAVE", "export is not a WAV file")
    local pos, format, bits, channels, sampleRate = 13, nil, nil, nil, nil
    while pos + 8 <= #data do
        local id, size = data:sub(pos, pos + 3), string.unpack("<I4", data, pos + 4)
        local body = pos + 8
        if id == "fmt " then
            format, channels, sampleRate = string.unpack("<I2I2I4", data, body)
            bits = string.unpack("<I2", data, body + 14)
        elseif id == "data" then
            check(format ~= nil, "WAV has no fmt chunk")
            local bytes = bits // 8
            local frames = size // (bytes * channels)
            local peak = 0.0
            for offset = body, body + size - bytes, bytes do
                local v
                if format == 3 then
                    v = math.abs(string.unpack("<f", data, offset))
                else
                    v = math.abs(string.unpack("<i" .. bytes, data, offset)) / (1 << (bits - 1))
                end
                if v > peak then
                    peak = v
                end
            end
            print(string.format("export: %s format=%d bits=%d channels=%d rate=%d frames=%d", path, format, bits,
                                channels, sampleRate, frames))
            return peak > 0 and 20 * math.log(peak, 10) or -math.huge, frames
        end
        pos = body + size + (size % 2)
    end
    fail("WAV has no data chunk")
end

------------------------------------------------------------------------------------------------------------------
check(phase and dir and name, "usage: ardour-check.lua create|verify|export SESSION_DIR SESSION_NAME")

if phase == "create" then
    check(create_session(dir, name, rate), "could not create session " .. dir)
    print("backend: " .. AudioEngine:current_backend_name() .. ", rate " .. Session:nominal_sample_rate())

    local found = false
    for info in ARDOUR.LuaAPI.list_plugins():iter() do
        if info.name == pluginName and info.type == ARDOUR.PluginType.VST3 then
            print(string.format("scanned: '%s' by '%s' id=%s path=%s", info.name, info.creator, info.unique_id, info.path))
            found = true
        end
    end
    check(found, "'" .. pluginName .. "' is not in Ardour's VST3 plug-in list")

    local tracks = Session:new_audio_track(2, 2, nil, 1, trackName, -1, ARDOUR.TrackMode.Normal, true)
    check(tracks:size() == 1, "could not add a stereo track")
    local route = tracks:front()
    check(route:n_inputs():n_audio() == 2 and route:n_outputs():n_audio() == 2, "track is not stereo")

    local generator = ARDOUR.LuaAPI.new_plugin(Session, "SinGen", ARDOUR.PluginType.Lua, "")
    check(not generator:isnil(), "no SinGen test generator")
    check(route:add_processor_by_index(generator, 0, nil, true) == 0, "could not add SinGen")
    ARDOUR.LuaAPI.set_processor_param(generator, 0, 1000) -- Hz
    ARDOUR.LuaAPI.set_processor_param(generator, 1, -3) -- dBFS

    local proc = ARDOUR.LuaAPI.new_plugin(Session, pluginName, ARDOUR.PluginType.VST3, "")
    check(not proc:isnil(), "could not instantiate '" .. pluginName .. "'")
    check(route:add_processor_by_index(proc, 1, nil, true) == 0, "could not add the plug-in to the track")
    describe(proc)
    reportLatency(route)

    local indices = parameterIndices(proc)
    setParameter(proc, indices, "Threshold", expected["Threshold"])
    setParameter(proc, indices, "Shape", expected["Shape"])
    checkParameters(proc)
    rollAndMeter(route)
    save()
    close_session()
elseif phase == "verify" then
    local route, proc = reopen()
    describe(proc)
    check(proc:active(), "plug-in came back inactive")
    reportLatency(route)
    checkParameters(proc)
    rollAndMeter(route)
    close_session()
elseif phase == "export" then
    local route, proc = reopen()
    checkParameters(proc)
    local export = Session:simple_export()
    export:set_name("render")
    export:set_folder(dir .. "/export")
    export:set_range(0, 2 * rate)
    check(export:set_preset("75969a1c-3133-4694-864b-a1fa50e43348"), "no 'WAV @ session-rate' export preset")
    check(export:check_outputs(), "nothing to export: master has no outputs")
    check(export:run_export(), "export failed")
    local peak, frames = wavPeakDb(dir .. "/export/render.wav")
    print(string.format("export: peak %.2f dBFS (expected %.2f), %d frames", peak, expectedPeakDb, frames))
    check(frames == 2 * rate, "export has " .. frames .. " frames, expected " .. 2 * rate)
    check(math.abs(peak - expectedPeakDb) < 0.5, string.format("export peak %.2f dBFS, expected %.2f", peak, expectedPeakDb))
    print("export: checks passed, closing the session")
    close_session()
else
    fail("unknown phase " .. tostring(phase))
end

print("DAWCHECK PASS " .. phase)
