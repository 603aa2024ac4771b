-- Run by ardour-check.sh through ardour7-lua:
--   ardour7-lua ardour-check.lua PHASE SESSION_DIR SESSION_NAME [RUN]
-- Each phase that makes a session gives it a stereo track "Clip" = SinGen (1 kHz) -> Drova Quen.
--   create: new session (SinGen at -3 dBFS), set Threshold -12 dB and Shape 75 %, roll and meter the track, save.
--   verify: reopen, check the plug-in and every parameter came back, roll and meter again.
--   export: reopen, render two seconds to SESSION_DIR/export/render.wav and check its peak.
--   program-create: new session (SinGen at -12 dBFS), choose the factory program "Hot Master" from Ardour's
--           preset list (it returns within the time limit of a preset load), move Threshold away from it,
--           roll and meter, save; check that the session file holds the moved value and remembers the program.
--   program-verify: reopen: every parameter is the program's but Threshold, which is the moved value, and
--           the track's peak is the one metered before saving.
--   preset: new session (SinGen at -3 dBFS), set parameters, save them as an Ardour preset (a .vstpreset file
--           in $HOME/.vst3/presets), move them all, load the preset back: it returns within a time limit and
--           the parameters and the track's peak are the preset's again.
--   programs: new session; Ardour's programs of the plug-in are "Initial Patch" and one for each preset
--           file (factory and user), each name once; every name of the list is chosen as Ardour chooses it
--           (by label): it returns within the time limit, and the parameters are the preset file's.
--   removal: new session with the generator alone; 30 cycles, each inserting the plug-in, choosing a program
--           from Ardour's list (the next one each cycle, starting further along for each RUN) and removing
--           the plug-in at once, with nothing in between; the plug-in is destroyed right after its removal.
-- The factory presets must be installed where the plug-in reads them; the phases that choose a program read
-- the program's file from DAWCHECK_FACTORY_PRESETS, the installed folder, and the programs phase every preset
-- file from the list in DAWCHECK_PRESET_FILES.
-- Prints "step: ..." before each step that could hang (the shell script names the last one when a phase
-- runs out of time), "DAWCHECK FAIL: ..." for each failed check and "DAWCHECK PASS <phase>" when the phase
-- passed (Ardour may print more after it).

local phase, dir, name = arg[1], arg[2], arg[3]
local pluginName = "Drova Quen"
local trackName = "Clip"
local rate = 48000

-- The plug-in's parameters as Ardour lists them, normalised to 0..1: the ids its preset files use and the
-- linear ranges the normalised values stand for. Bypass is the host's and in no preset file.
local parameters = {
    {label = "Enabled", id = "enable", min = 0, max = 1, default = 1},
    {label = "Threshold", id = "threshold", min = -18, max = 0, default = 0},
    {label = "Shape", id = "shape", min = 0, max = 1, default = 0},
    {label = "In Gain", id = "in_gain", min = -18, max = 18, default = 0},
    {label = "Out Gain", id = "out_gain", min = -18, max = 18, default = 0},
    {label = "Enable", id = "enable_clipper", min = 0, max = 1, default = 1},
    {label = "Link", id = "link", min = 0, max = 1, default = 0},
    {label = "Bypass", min = 0, max = 1, default = 0},
}

-- Settings are tables of plain values (dB, 0..1, 0/1) by parameter label, complete: every parameter.
local function defaults()
    local settings = {}
    for _, p in ipairs(parameters) do
        settings[p.label] = p.default
    end
    return settings
end

local function with(settings, changes)
    local result = {}
    for label, value in pairs(settings) do
        result[label] = value
    end
    for label, value in pairs(changes) do
        result[label] = value
    end
    return result
end

local parameterByLabel, parameterById = {}, {}
for _, p in ipairs(parameters) do
    parameterByLabel[p.label] = p
    if p.id then
        parameterById[p.id] = p
    end
end

local function normalised(p, plain)
    return (plain - p.min) / (p.max - p.min)
end

-- create, verify, export: with Out Gain at 0 dB and Link off the output ceiling is the threshold.
local thresholdDb = -12.0
local sessionChanges = {Threshold = thresholdDb, Shape = 0.75}
local expected = with(defaults(), sessionChanges)
local expectedPeakDb = thresholdDb

-- program-create, program-verify: the factory program and where Threshold is moved to. The generator is
-- quiet enough that the moved threshold (with Link on the make-up follows it) changes the output peak.
local programLabel = "Hot Master"
local programFile = "Loud/Hot Master.kpre"
local programGeneratorDb = -12.0
local movedThresholdDb = -10.0
local peakFile = dir and (dir .. "/daw-check-peak.txt")

-- preset: what the Ardour preset holds, and where every parameter it sets is moved before loading it back.
local presetLabel = "DAW Check"
local presetChanges = {Threshold = -6.0, Shape = 0.3, ["In Gain"] = 3.0, ["Out Gain"] = -2.0}
local movedChanges = {Threshold = -15.0, Shape = 0.9, ["In Gain"] = -3.0, ["Out Gain"] = 2.0, Link = 1.0}

-- programs: the program a new instance starts with, the one program without a preset file; it holds every
-- parameter's default.
local initialProgramLabel = "Initial Patch"

-- removal: how many times one run inserts the plug-in, chooses a program and removes the plug-in at once.
local removalCycles = 30

-- How long choosing a program or loading a preset from Ardour's list may take.
local loadLimitSeconds = 10

-- How long a value the plug-in reports to Ardour (its controls follow asynchronously) may take to arrive.
local settleSeconds = 10

local failures = 0

local function fail(message)
    print("DAWCHECK FAIL: " .. message)
    error(message, 0)
end

local function check(condition, message)
    if not condition then
        fail(message)
    end
end

-- A failed expectation is reported and fails the phase at its end; the phase goes on to show what else is
-- wrong.
local function expect(condition, message)
    if not condition then
        print("DAWCHECK FAIL: " .. message)
        failures = failures + 1
    end
    return condition
end

local function step(what)
    print("step: " .. what)
    io.stdout:flush()
end

local function seconds()
    return ARDOUR.LuaAPI.monotonic_time() / 1e6
end

-- Polls until condition() holds or the time is up; gives whether it held.
local function waitFor(condition, limitSeconds)
    local deadline = seconds() + limitSeconds
    while not condition() do
        if seconds() > deadline then
            return false
        end
        ARDOUR.LuaAPI.usleep(20000)
    end
    return true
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

local function describe(proc)
    local insert = proc:to_insert()
    local plugin = insert:plugin(0)
    print(string.format("plug-in: '%s' type=%s id=%s maker='%s' active=%s", plugin:name(),
                        ARDOUR.PluginType.name(insert:type()), plugin:unique_id(), plugin:get_info().creator,
                        tostring(proc:active())))
    check(insert:type() == ARDOUR.PluginType.VST3, "plug-in is not hosted as VST3")
end

local function reportLatency(route)
    ARDOUR.LuaAPI.usleep(200000)
    print(string.format("latency: track signal latency %d samples", route:signal_latency()))
end

local function newSession()
    step("creating session " .. dir)
    check(create_session(dir, name, rate), "could not create session " .. dir)
    print("backend: " .. AudioEngine:current_backend_name() .. ", rate " .. Session:nominal_sample_rate())
end

-- Adds the stereo track SinGen (1 kHz at generatorDb) and nothing after it; gives the track.
local function addGeneratorTrack(generatorDb)
    local tracks = Session:new_audio_track(2, 2, nil, 1, trackName, -1, ARDOUR.TrackMode.Normal, true)
    check(tracks:size() == 1, "could not add a stereo track")
    local route = tracks:front()
    check(route:n_inputs():n_audio() == 2 and route:n_outputs():n_audio() == 2, "track is not stereo")

    local generator = ARDOUR.LuaAPI.new_plugin(Session, "SinGen", ARDOUR.PluginType.Lua, "")
    check(not generator:isnil(), "no SinGen test generator")
    check(route:add_processor_by_index(generator, 0, nil, true) == 0, "could not add SinGen")
    ARDOUR.LuaAPI.set_processor_param(generator, 0, 1000) -- Hz
    ARDOUR.LuaAPI.set_processor_param(generator, 1, generatorDb) -- dBFS
    -- The list's front() is a reference into the list, which dangles once Lua collects the list: the track
    -- is looked up anew for a reference of its own.
    return findTrack()
end

-- Inserts a new instance of the plug-in after the generator, active; gives it.
local function insertPlugin(route)
    local proc = ARDOUR.LuaAPI.new_plugin(Session, pluginName, ARDOUR.PluginType.VST3, "")
    check(not proc:isnil(), "could not instantiate '" .. pluginName .. "'")
    check(route:add_processor_by_index(proc, 1, nil, true) == 0, "could not add the plug-in to the track")
    return proc
end

-- Adds the stereo track SinGen (1 kHz at generatorDb) -> the plug-in; gives the track and the plug-in.
local function addTrack(generatorDb)
    local route = addGeneratorTrack(generatorDb)
    step("adding the plug-in")
    local proc = insertPlugin(route)
    describe(proc)
    reportLatency(route)
    return route, proc
end

-- Opens the saved session again; gives its track and the plug-in on it.
local function reopen()
    step("reopening session " .. dir)
    check(load_session(dir, name), "could not reopen session " .. dir)
    local route = findTrack()
    return route, findPlugin(route)
end

-- Control index (as LuaAPI.set/get_processor_param count them) of every input parameter, by label.
local function parameterIndices(proc)
    local plugin = proc:to_insert():plugin(0)
    local indices, control = {}, 0
    for i = 0, plugin:parameter_count() - 1 do
        if plugin:parameter_is_control(i) and plugin:parameter_is_input(i) then
            indices[plugin:parameter_label(i)] = control
            control = control + 1
        end
    end
    for _, p in ipairs(parameters) do
        check(indices[p.label] ~= nil, "no parameter '" .. p.label .. "'")
    end
    return indices
end

local function setParameters(proc, changes)
    local indices = parameterIndices(proc)
    for _, p in ipairs(parameters) do
        if changes[p.label] ~= nil then
            check(ARDOUR.LuaAPI.set_processor_param(proc, indices[p.label], normalised(p, changes[p.label])),
                  "could not set '" .. p.label .. "'")
        end
    end
end

-- Waits (bounded) until every parameter reads as in settings: what the plug-in reports reaches Ardour's
-- controls asynchronously. Prints them all; every one that differs fails the phase.
local function checkParameters(proc, settings)
    local indices = parameterIndices(proc)
    local function differs(p)
        local got = ARDOUR.LuaAPI.get_processor_param(proc, indices[p.label], true)
        return math.abs(got - normalised(p, settings[p.label])) >= 1e-4, got
    end
    waitFor(function()
        for _, p in ipairs(parameters) do
            if differs(p) then
                return false
            end
        end
        return true
    end, settleSeconds)
    for _, p in ipairs(parameters) do
        local wrong, got = differs(p)
        local values = string.format("%.6f (%.2f), expected %.6f (%.2f)", got, p.min + got * (p.max - p.min),
                                     normalised(p, settings[p.label]), settings[p.label])
        print(string.format("param %-10s = %s", p.label, values))
        expect(not wrong, string.format("parameter '%s' is %s", p.label, values))
    end
end

-- Rolls until the track has processed a second of audio after the plug-in settled; gives the track's peak
-- over that second in dBFS. Waits on the transport's position, not the clock: a loaded machine runs the
-- dummy backend's cycles late.
local function meterTrack(route)
    step("rolling and metering")
    Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
    check(waitFor(function() return Session:transport_rolling() end, 10), "transport did not start rolling")
    local function rollFor(samples)
        local from = Session:transport_sample()
        return waitFor(function() return Session:transport_sample() - from >= samples end, 20)
    end
    check(rollFor(rate // 4), "transport did not move")
    route:peak_meter():reset_max()
    check(rollFor(rate), "transport did not move")
    local meter = route:peak_meter()
    local peak = math.max(meter:meter_level(0, ARDOUR.MeterType.MeterMaxPeak),
                          meter:meter_level(1, ARDOUR.MeterType.MeterMaxPeak))
    Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
    check(waitFor(function() return not Session:transport_rolling() end, 10), "transport did not stop")
    print(string.format("rolling: track peak %.2f dBFS, transport at %d", peak, Session:transport_sample()))
    return peak
end

local function expectPeak(peak, want, what)
    expect(math.abs(peak - want) < 0.5, string.format("%s: peak %.2f dBFS, expected %.2f", what, peak, want))
end

-- A change the meter cannot hear would leave a later peak unable to tell which values the plug-in runs with.
local function expectAudible(before, after, what)
    expect(math.abs(after - before) >= 2,
           string.format("%s changed the peak only from %.2f to %.2f dBFS", what, before, after))
end

-- The entry of Ardour's preset list (the plug-in's programs and Ardour's own presets) with this label.
local function listedPreset(plugin, label, hint)
    local record = plugin:preset_by_label(label)
    check(record ~= nil and record.valid, "Ardour lists no preset '" .. label .. "'" .. hint)
    print(string.format("preset: '%s' is %s in Ardour's preset list (user preset: %s)", record.label, record.uri,
                        tostring(record.user)))
    return record
end

-- The plug-in's programs as Ardour lists them: its preset list's entries "VST3-P:<plug-in id>:<number>",
-- numbered from 0 in the plug-in's order. Gives their labels in that order.
local function listedPrograms(plugin)
    local labels = {}
    while true do
        local uri = string.format("VST3-P:%s:%04d", plugin:unique_id(), #labels)
        local record = plugin:preset_by_uri(uri)
        if record == nil or not record.valid then
            break
        end
        labels[#labels + 1] = record.label
    end
    check(#labels > 1, "Ardour lists no programs of the plug-in (are the factory presets installed?)")
    return labels
end

-- Loads an entry of Ardour's preset list, as choosing it there does: it must return in time and show as chosen.
local function loadPreset(plugin, record, what)
    step("loading " .. what .. " '" .. record.label .. "' from Ardour's preset list")
    local started = seconds()
    local loaded = plugin:load_preset(record)
    local took = seconds() - started
    print(string.format("preset: load_preset returned %s after %.2f s", tostring(loaded), took))
    check(loaded, "Ardour could not load " .. what .. " '" .. record.label .. "'")
    expect(took < loadLimitSeconds, string.format("loading %s '%s' took %.1f s", what, record.label, took))
    expect(plugin:last_preset().label == record.label, "Ardour does not show '" .. record.label .. "' as chosen")
end

local function save()
    step("saving the session")
    check(Session:save_state("", false, false, false, false, false) == 0, "save_state failed")
end

local function exists(path)
    local file = io.open(path, "rb")
    if file then
        file:close()
    end
    return file ~= nil
end

local function readFile(path, what)
    local file = io.open(path, "rb")
    check(file ~= nil, "no " .. what .. " " .. path)
    local data = file:read("a")
    file:close()
    return data
end

-- The settings a preset file holds: the defaults, and every parameter the file names.
local function readPresetFile(path)
    local text = readFile(path, "preset file")
    local settings, count = defaults(), 0
    for id, value in text:gmatch('<PARAM%s+id="([^"]+)"%s+value="([^"]+)"') do
        check(parameterById[id] ~= nil, "preset file " .. path .. " sets a parameter the check does not know: " .. id)
        settings[parameterById[id].label] = tonumber(value)
        count = count + 1
    end
    check(count > 0, "preset file " .. path .. " sets no parameter")
    return settings
end

-- Every preset file the plug-in lists as a program, factory and user, by preset name (the file's name without
-- ".kpre", the program's name in the host's list): the shell script lists them in DAWCHECK_PRESET_FILES.
local function allPresetFiles()
    local list = os.getenv("DAWCHECK_PRESET_FILES")
    check(list ~= nil, "DAWCHECK_PRESET_FILES is not set")
    local files = {}
    for path in readFile(list, "list of preset files"):gmatch("[^\n]+") do
        local label = path:match("([^/]+)%.kpre$")
        check(label ~= nil, "not a preset file: " .. path)
        check(files[label] == nil,
              "two preset files are named '" .. label .. "': " .. tostring(files[label]) .. ", " .. path)
        files[label] = path
    end
    return files
end

local function programSettings()
    local folder = os.getenv("DAWCHECK_FACTORY_PRESETS")
    check(folder ~= nil, "DAWCHECK_FACTORY_PRESETS is not set")
    return readPresetFile(folder .. "/" .. programFile)
end

-- The plug-in's element in the saved session file: the program Ardour remembers and the Threshold it holds.
local function checkSavedSession(wantThreshold)
    local text = readFile(dir .. "/" .. name .. ".ardour", "session file")
    local from = text:find('<Processor [^>]*name="' .. pluginName .. '"')
    check(from ~= nil, "the saved session has no '" .. pluginName .. "'")
    local vst3 = text:match("<vst3 ([^>]*)>", from) or ""
    local label = vst3:match('last%-preset%-label="([^"]*)"') or ""
    local value = tonumber(text:match('<Controllable name="Threshold"[^>]*value="([^"]+)"', from) or "")
    print(string.format("session: remembers program '%s', Threshold %s", label, tostring(value)))
    -- Without it the reopen would not take the path that choosing a program from Ardour's list leads to.
    expect(label == programLabel, "the saved session does not remember the program '" .. programLabel .. "'")
    expect(value ~= nil and math.abs(value - normalised(parameterByLabel.Threshold, wantThreshold)) < 1e-4,
           "the saved session does not hold the moved Threshold")
end

-- Peak of a 16/24-bit integer or 32-bit float PCM WAV, in dBFS.
local function wavPeakDb(path)
    local data = readFile(path, "export file")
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
check(phase and dir and name, "usage: ardour-check.lua PHASE SESSION_DIR SESSION_NAME [RUN]")

if phase == "create" then
    newSession()
    local found = false
    for info in ARDOUR.LuaAPI.list_plugins():iter() do
        if info.name == pluginName and info.type == ARDOUR.PluginType.VST3 then
            print(string.format("scanned: '%s' by '%s' id=%s path=%s", info.name, info.creator, info.unique_id, info.path))
            found = true
        end
    end
    check(found, "'" .. pluginName .. "' is not in Ardour's VST3 plug-in list")

    local route, proc = addTrack(-3)
    setParameters(proc, sessionChanges)
    checkParameters(proc, expected)
    expectPeak(meterTrack(route), expectedPeakDb, "track")
    save()
    close_session()
elseif phase == "verify" then
    local route, proc = reopen()
    describe(proc)
    check(proc:active(), "plug-in came back inactive")
    reportLatency(route)
    checkParameters(proc, expected)
    expectPeak(meterTrack(route), expectedPeakDb, "track")
    close_session()
elseif phase == "export" then
    local _, proc = reopen()
    checkParameters(proc, expected)
    step("exporting")
    local export = Session:simple_export()
    export:set_name("render")
    export:set_folder(dir .. "/export")
    export:set_range(0, 2 * rate)
    check(export:set_preset("75969a1c-3133-4694-864b-a1fa50e43348"), "no 'WAV @ session-rate' export preset")
    check(export:check_outputs(), "nothing to export: master has no outputs")
    check(export:run_export(), "export failed")
    local peak, frames = wavPeakDb(dir .. "/export/render.wav")
    print(string.format("export: peak %.2f dBFS (expected %.2f), %d frames", peak, expectedPeakDb, frames))
    expect(frames == 2 * rate, "export has " .. frames .. " frames, expected " .. 2 * rate)
    expectPeak(peak, expectedPeakDb, "export")
    print("export: checks passed, closing the session")
    close_session()
elseif phase == "program-create" then
    local program = programSettings()
    check(math.abs(program.Threshold - movedThresholdDb) >= 3,
          "the program's Threshold is too close to the moved value for the meter to tell them apart")
    newSession()
    local route, proc = addTrack(programGeneratorDb)
    local plugin = proc:to_insert():plugin(0)
    loadPreset(plugin, listedPreset(plugin, programLabel, " (are the factory presets installed?)"), "the program")
    checkParameters(proc, program)
    local programPeak = meterTrack(route)

    step(string.format("moving Threshold to %.1f dB", movedThresholdDb))
    local moved = with(program, {Threshold = movedThresholdDb})
    setParameters(proc, {Threshold = movedThresholdDb})
    checkParameters(proc, moved)
    local movedPeak = meterTrack(route)
    expectAudible(programPeak, movedPeak, "moving Threshold")

    save()
    checkSavedSession(movedThresholdDb)
    local file = io.open(peakFile, "w")
    check(file ~= nil, "cannot write " .. peakFile)
    file:write(string.format("%.3f\n", movedPeak))
    file:close()
    close_session()
elseif phase == "program-verify" then
    local moved = with(programSettings(), {Threshold = movedThresholdDb})
    local savedPeak = tonumber(readFile(peakFile, "peak file from program-create"))
    local route, proc = reopen()
    describe(proc)
    print("program: Ardour shows '" .. proc:to_insert():plugin(0):last_preset().label .. "' as chosen")
    checkParameters(proc, moved)
    expectPeak(meterTrack(route), savedPeak, "track (as metered before saving)")
    -- Again after the plug-in has processed: a value that arrives late is as lost as one that never does.
    checkParameters(proc, moved)
    close_session()
elseif phase == "preset" then
    local presetSettings, movedSettings = with(defaults(), presetChanges), with(defaults(), movedChanges)
    newSession()
    local route, proc = addTrack(-3)
    local plugin = proc:to_insert():plugin(0)
    setParameters(proc, presetChanges)
    checkParameters(proc, presetSettings)
    local presetPeak = meterTrack(route)

    step("saving the Ardour preset '" .. presetLabel .. "'")
    check(plugin:save_preset(presetLabel).valid, "Ardour could not save the preset '" .. presetLabel .. "'")
    local record = listedPreset(plugin, presetLabel, " after saving it")
    expect(record.user, "the saved preset is not listed as a user preset")
    local presetFile = os.getenv("HOME") .. "/.vst3/presets/Kestrune/" .. pluginName .. "/" .. presetLabel .. ".vstpreset"
    expect(exists(presetFile), "no preset file " .. presetFile)

    step("moving every parameter the preset sets")
    setParameters(proc, movedChanges)
    checkParameters(proc, movedSettings)
    local movedPeak = meterTrack(route)
    expectAudible(presetPeak, movedPeak, "moving the parameters")

    loadPreset(plugin, record, "the saved Ardour preset")
    checkParameters(proc, presetSettings)
    expectPeak(meterTrack(route), presetPeak, "track (as metered before saving the preset)")
    close_session()
elseif phase == "programs" then
    local files = allPresetFiles()
    newSession()
    local _, proc = addTrack(-3)
    local plugin = proc:to_insert():plugin(0)

    step("reading Ardour's programs of the plug-in")
    local labels, listed = listedPrograms(plugin), {}
    for number, label in ipairs(labels) do
        print(string.format("program: %d is '%s' in Ardour's preset list", number - 1, label))
        expect(not listed[label], "Ardour lists the program '" .. label .. "' twice")
        expect(label == initialProgramLabel or files[label] ~= nil,
               "Ardour lists a program '" .. label .. "' that no preset file is named after")
        listed[label] = true
    end
    expect(listed[initialProgramLabel], "Ardour's preset list has no program '" .. initialProgramLabel .. "'")
    for label, path in pairs(files) do
        expect(listed[label], "Ardour's preset list has no program '" .. label .. "' (" .. path .. ")")
    end

    -- In the list's order, but the program a new instance starts with last, so that choosing it changes the
    -- parameters too.
    local previous = defaults()
    table.insert(labels, table.remove(labels, 1))
    for _, label in ipairs(labels) do
        local settings = files[label] and readPresetFile(files[label])
        if label == initialProgramLabel then
            settings = defaults()
        end
        if settings then
            local differs = false
            for _, p in ipairs(parameters) do
                differs = differs or math.abs(settings[p.label] - previous[p.label]) > 1e-6
            end
            -- Otherwise a choice that changed nothing would pass.
            expect(differs, "the program '" .. label .. "' holds the same values as the one chosen before it")
            loadPreset(plugin, listedPreset(plugin, label, ""), "the program")
            checkParameters(proc, settings)
            previous = settings
        end
    end
    close_session()
elseif phase == "removal" then
    local run = math.tointeger(tonumber(arg[4] or ""))
    check(run ~= nil and run > 0, "the removal phase needs a run number (from 1)")
    newSession()
    local route = addGeneratorTrack(-3)
    local programs, first = nil, nil
    for cycle = 1, removalCycles do
        local cycleName = string.format("cycle %d of %d", cycle, removalCycles)
        step(cycleName .. ": inserting the plug-in")
        local proc = insertPlugin(route)
        local plugin = proc:to_insert():plugin(0)
        if programs == nil then
            describe(proc)
            -- Never the program a new instance already has: choosing it would change nothing.
            programs = {}
            for _, label in ipairs(listedPrograms(plugin)) do
                if label ~= initialProgramLabel then
                    programs[#programs + 1] = label
                end
            end
        end
        -- Each run starts further along the list, so that the runs together choose every program about as
        -- often.
        local label = programs[((run - 1) * removalCycles + cycle - 1) % #programs + 1]
        local record = plugin:preset_by_label(label)
        check(record ~= nil and record.valid, "Ardour lists no preset '" .. label .. "'")

        step(cycleName .. ": choosing '" .. label .. "', then removing the plug-in at once")
        local loaded = plugin:load_preset(record)
        local removed = route:remove_processor(proc, nil, true)
        -- Lua holds the last references to the insert and its plug-in: collected here, they are destroyed on
        -- this thread right after the removal.
        proc, plugin = nil, nil
        collectgarbage()
        check(loaded, cycleName .. ": Ardour could not load the program '" .. label .. "'")
        check(removed == 0, cycleName .. ": Ardour could not remove the plug-in")
        first = first or label
    end
    local i, proc = 0, route:nth_processor(0)
    while not proc:isnil() do
        expect(proc:name() ~= pluginName, "the plug-in is still on the track after the last cycle")
        i = i + 1
        proc = route:nth_processor(i)
    end
    -- What the plug-in's own threads still had to deliver for the last instance arrives while Ardour runs.
    step("waiting after the last removal")
    ARDOUR.LuaAPI.usleep(500000)
    print(string.format("removal: %d cycles, choosing in turn the %d programs but '%s', from '%s'",
                        removalCycles, #programs, initialProgramLabel, first))
    close_session()
else
    fail("unknown phase " .. tostring(phase))
end

check(failures == 0, failures .. " check(s) failed")
print("DAWCHECK PASS " .. phase)
-- The phase is done and its session closed. Ardour 7.3's own clean-up at exit (ARDOUR::cleanup, in
-- liblrdf's lrdf_free_closure_hash) crashes now and then, with or without any plug-in (about 1 run in 100
-- under load, seen with a session of an empty track): leave before it.
io.stdout:flush()
os.exit(0)
