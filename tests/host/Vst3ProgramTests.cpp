// Raw VST3 checks on the built bundle: programs, with and without factory presets.

#include "Vst3TestHost.h"

using namespace vst3host;

//==============================================================================
// Programs

TEST_F(Vst3Instance, WithoutPresetsThereIsOneProgramAndNoProgramParameter)
{
    EXPECT_EQ(plugin.idWithFlag(vst::ParameterInfo::kIsProgramChange), noParameter);
    auto units = plugin.controller.query<vst::IUnitInfo>();
    ASSERT_TRUE(units);
    // Hosts that show a program list still get one, with the one program.
    ASSERT_EQ(units->getProgramListCount(), 1);
    vst::ProgramListInfo list{};
    ASSERT_EQ(units->getProgramListInfo(0, list), kResultTrue);
    EXPECT_EQ(list.programCount, 1);
    vst::String128 name{};
    EXPECT_EQ(units->getProgramName(list.id, 0, name), kResultTrue);
}

TEST_F(Vst3WithPresets, ProgramListMatchesTheProgramParameter)
{
    const auto programId = plugin.idWithFlag(vst::ParameterInfo::kIsProgramChange);
    ASSERT_NE(programId, noParameter);
    EXPECT_EQ(plugin.controller->getParameterCount(), 9);

    vst::ParameterInfo programInfo{};
    for (const auto& info : plugin.parameterInfos())
        if (info.id == programId)
            programInfo = info;
    EXPECT_EQ(programInfo.stepCount, 2);
    EXPECT_EQ(programInfo.flags & vst::ParameterInfo::kIsBypass, 0);
    EXPECT_EQ(programInfo.unitId, vst::kRootUnitId);

    const std::vector<juce::String> names = {"Initial Patch", "Alpha", "Beta"};
    for (auto unitSource :
         {plugin.controller.query<vst::IUnitInfo>(), plugin.component.query<vst::IUnitInfo>()})
    {
        ASSERT_TRUE(unitSource);
        ASSERT_EQ(unitSource->getProgramListCount(), 1);
        vst::ProgramListInfo list{};
        ASSERT_EQ(unitSource->getProgramListInfo(0, list), kResultTrue);
        EXPECT_EQ(list.id, (vst::ProgramListID)programId);
        EXPECT_EQ(list.programCount, programInfo.stepCount + 1);

        vst::UnitInfo root{};
        ASSERT_EQ(unitSource->getUnitInfo(0, root), kResultTrue);
        EXPECT_EQ(root.programListId, list.id);

        for (int32 i = 0; i < list.programCount; ++i)
        {
            vst::String128 name{};
            ASSERT_EQ(unitSource->getProgramName(list.id, i, name), kResultTrue);
            EXPECT_EQ(fromVst(name), names[(size_t)i]);
            EXPECT_EQ(plugin.valueText(programId, plugin.controller->plainParamToNormalized(programId, i)),
                      names[(size_t)i]);
        }
        vst::String128 name{};
        EXPECT_NE(unitSource->getProgramName(list.id, list.programCount, name), kResultTrue);
        EXPECT_NE(unitSource->getProgramName(list.id, -1, name), kResultTrue);
        EXPECT_NE(unitSource->getProgramName(list.id + 1, 0, name), kResultTrue);
    }

    const auto beta = toVst("Beta");
    vst::ParamValue value = -1.0;
    ASSERT_EQ(
        plugin.controller->getParamValueByString(programId, const_cast<vst::TChar*>(beta.c_str()), value),
        kResultOk);
    EXPECT_NEAR(value, 1.0, 1e-9);
}

TEST_F(Vst3WithPresets, ProgramChangeLoadsThePresetAndTheStateRemembersIt)
{
    const auto programId = plugin.idWithFlag(vst::ParameterInfo::kIsProgramChange);
    ASSERT_NE(programId, noParameter);
    ASSERT_EQ(plugin.chooseProgram(2), kResultOk);

    const auto saved = plugin.componentState();
    const auto values = stateParameterValues(saved);
    EXPECT_NEAR(values.at("threshold"), FactoryPresets::beta.threshold, 1e-4);
    EXPECT_NEAR(values.at("out_gain"), FactoryPresets::beta.outGain, 1e-4);
    EXPECT_TRUE(statePresetPath(saved).endsWith("/Beta.kpre"));

    // The host hears of the new values through the next process call's output changes (the
    // controller's own copies follow once the host passes them on).
    plugin.activate({48000.0, 64});
    std::vector<float> left(64), right(64);
    float* channels[] = {left.data(), right.data()};
    ParameterChanges reported;
    ASSERT_EQ(plugin.processRaw(64, channels, 2, channels, 2, nullptr, &reported), kResultOk);
    for (auto [title, plain] : {std::pair{"Threshold", FactoryPresets::beta.threshold},
                                std::pair{"Out Gain", FactoryPresets::beta.outGain}})
    {
        const auto value = reported.lastValueOf(plugin.idOf(title));
        ASSERT_TRUE(value.has_value()) << title;
        EXPECT_NEAR(*value, normalized(title, plain), 1e-6) << title;
    }
    plugin.deactivate();

    // A fresh instance restored from the state shows the same program as current.
    PluginInstance restored;
    ASSERT_EQ(restored.restoreState(saved), kResultTrue);
    EXPECT_NEAR(restored.controller->getParamNormalized(programId),
                restored.controller->plainParamToNormalized(programId, 2), 1e-9);
    EXPECT_NEAR(stateParameterValues(restored.componentState()).at("threshold"),
                FactoryPresets::beta.threshold, 1e-4);
}

TEST_F(Vst3WithPresets, OutOfRangeProgramValuesLoadNothingUnexpected)
{
    const auto programId = plugin.idWithFlag(vst::ParameterInfo::kIsProgramChange);
    ASSERT_NE(programId, noParameter);
    const auto initialPatch = stateParameterValues(plugin.componentState());

    // From "Alpha", so that loading program 0 (the "Initial Patch") would show as a change too.
    plugin.chooseProgram(1);
    const auto alpha = stateParameterValues(plugin.componentState());
    ASSERT_NEAR(alpha.at("threshold"), FactoryPresets::alpha.threshold, 1e-4);
    ASSERT_NE(alpha, initialPatch);

    plugin.controller->setParamNormalized(programId, -1.0);
    EXPECT_EQ(stateParameterValues(plugin.componentState()), alpha)
        << "below the first program: nothing loads";
    plugin.controller->setParamNormalized(programId, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(stateParameterValues(plugin.componentState()), alpha) << "NaN: nothing loads";

    plugin.controller->setParamNormalized(programId, 2.0);
    const auto values = stateParameterValues(plugin.componentState());
    EXPECT_NEAR(values.at("threshold"), FactoryPresets::beta.threshold, 1e-4) << "above the last: the last";

    plugin.controller->setParamNormalized(programId, 0.0);
    ASSERT_EQ(stateParameterValues(plugin.componentState()), initialPatch);
    plugin.controller->setParamNormalized(programId, 1e300);
    EXPECT_NEAR(stateParameterValues(plugin.componentState()).at("threshold"), FactoryPresets::beta.threshold,
                1e-4)
        << "far above: the last";
}

//==============================================================================
// What the host hears of, and when

namespace
{
/** The rows of the tables below print as their names. */
template <class Case> auto operator<<(std::ostream& out, const Case& row) -> decltype(out << row.name)
{
    return out << row.name;
}

/** A call the host makes into the plug-in that changes its sound. */
struct HostCallCase
{
    const char* name;
    std::function<void(PluginInstance&)> call;
    bool valuesReachTheHostThroughProcessing; // else the host knows them, having restored them itself
};

using Vst3HostCalls = Vst3WithPresetsAndParam<HostCallCase>;

constexpr int hearTimeoutMs = 10000;
} // namespace

// The plug-in calls the host's component handler only from the host's run loop (see ComponentHandler):
// here, without an editor, from the run loop the handler hands out, as Ardour's does once its interface
// has made a plug-in window. The rows with an editor attached are in the view tests.
TEST_P(Vst3HostCalls, TheHostHearsOfTheChangeFromTheRunLoopItHandsOut)
{
    auto runLoop = plugin.handOutRunLoop();

    GetParam().call(plugin);
    EXPECT_EQ(plugin.handler->restarts.load(), 0) << "the host heard of it before its run loop ran";

    EXPECT_TRUE(runLoop->pumpUntil(
        [&] { return (plugin.handler->restartFlags & vst::kParamValuesChanged) != 0; }, hearTimeoutMs))
        << "the host is not told to read the parameter values again";
}

// A host that hands out no run loop (Ardour without its interface, Carla, a JUCE-based host without the
// editor open) is never called from another thread: it hears of the new values of its program change
// through the output changes of its next process call.
TEST_P(Vst3HostCalls, WithoutARunLoopTheValuesReachTheHostThroughProcessing)
{
    const auto before = stateParameterValues(plugin.componentState());
    GetParam().call(plugin);
    const auto after = stateParameterValues(plugin.componentState());
    ASSERT_NE(after, before);

    plugin.activate({48000.0, 64});
    std::vector<float> left(64), right(64);
    float* channels[] = {left.data(), right.data()};
    ParameterChanges reported;
    ASSERT_EQ(plugin.processRaw(64, channels, 2, channels, 2, nullptr, &reported), kResultOk);
    plugin.deactivate();

    if (GetParam().valuesReachTheHostThroughProcessing)
        for (const auto& p : expectedParameters)
            if (*p.stateId != 0 && after.at(p.stateId) != before.at(p.stateId))
            {
                const auto value = reported.lastValueOf(plugin.idOf(p.title));
                ASSERT_TRUE(value.has_value()) << p.title;
                EXPECT_NEAR(*value, normalized(p.title, after.at(p.stateId)), 1e-6) << p.title;
            }

    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // time for a call from another thread
    EXPECT_EQ(plugin.handler->restarts.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Vst3HostCalls,
    testing::Values(
        HostCallCase{"ProgramChange", [](PluginInstance& plugin) { plugin.chooseProgram(2); }, true},
        // The host restored the state itself, and reads the values from the controller it synced.
        HostCallCase{"StateRestore",
                     [](PluginInstance& plugin) { plugin.restoreState(stateOfNonDefaultSettings()); },
                     false}),
    testing::PrintToStringParamName());

// Qtractor restores the plug-in's state again (component and controller) each time it is told that
// values changed: a restore that changes nothing must not tell it again, or the two go on for good.
TEST_F(Vst3WithPresets, ARestoreThatChangesNothingTellsTheHostNothing)
{
    auto runLoop = plugin.handOutRunLoop();
    plugin.handler->onRestart = [&](int32)
    {
        const auto state = plugin.componentState();
        plugin.restoreState(state);
    };

    plugin.chooseProgram(2);
    ASSERT_TRUE(runLoop->pumpUntil([&] { return plugin.handler->restarts.load() > 0; }, hearTimeoutMs));
    runLoop->pump(500);
    EXPECT_EQ(plugin.handler->restarts.load(), 1) << "the host was told again after restoring what it had";
}

namespace
{
/** What the host does after a program change that its own thread made, where the plug-in's message
    thread is another one: the program's values are then queued for the next process call. */
struct AfterProgramChangeCase
{
    const char* name;
    std::function<void(PluginInstance&, ParameterChanges& firstBlockChanges)> hostAction;
    std::map<juce::String, double> expectedPlain; // the parameters afterwards, by state id
    int expectedProgram;
};

using Vst3AfterProgramChange = Vst3WithPresetsAndParam<AfterProgramChangeCase>;

constexpr double hostThreshold = -9.0;
} // namespace

// What the host did last wins: no value queued before a state restore or a host's parameter change
// reaches the host after it (the host would write it back over its own). A host that sets the
// remembered program before it restores a project's state lost the project's values that way.
TEST_P(Vst3AfterProgramChange, NoQueuedValueOverridesWhatTheHostDidLast)
{
    const auto& param = GetParam();
    const auto programId = plugin.idWithFlag(vst::ParameterInfo::kIsProgramChange);
    ASSERT_NE(programId, noParameter);

    ASSERT_EQ(plugin.chooseProgram(2), kResultOk);
    ASSERT_NEAR(stateParameterValues(plugin.componentState()).at("threshold"), FactoryPresets::beta.threshold,
                1e-4);

    ParameterChanges firstBlockChanges;
    param.hostAction(plugin, firstBlockChanges);

    plugin.activate({48000.0, 64});
    std::vector<float> left(64), right(64);
    float* channels[] = {left.data(), right.data()};
    ParameterChanges reported;
    ASSERT_EQ(plugin.processRaw(64, channels, 2, channels, 2, &firstBlockChanges, &reported), kResultOk);
    plugin.deactivate();

    const auto values = stateParameterValues(plugin.componentState());
    for (const auto& [id, plain] : param.expectedPlain)
        EXPECT_NEAR(values.at(id), plain, 1e-4) << id;

    // Whatever reaches the host is the value the plug-in has now.
    for (const auto& p : expectedParameters)
    {
        if (*p.stateId == 0)
            continue;
        if (const auto value = reported.lastValueOf(plugin.idOf(p.title)))
        {
            EXPECT_NEAR(*value, normalized(p.title, values.at(p.stateId)), 1e-6)
                << p.title << ": a value from before what the host did last";
        }
    }
    if (const auto program = reported.lastValueOf(programId))
    {
        EXPECT_NEAR(*program, plugin.controller->plainParamToNormalized(programId, param.expectedProgram),
                    1e-9)
            << "a program from before what the host did last";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Vst3AfterProgramChange,
    testing::Values(
        AfterProgramChangeCase{"StateRestore",
                               [](PluginInstance& plugin, ParameterChanges&)
                               { ASSERT_EQ(plugin.restoreState(stateOfNonDefaultSettings()), kResultTrue); },
                               {{"threshold", -7.5}, {"out_gain", -2.0}, {"shape", 0.6}, {"in_gain", 4.5}},
                               0},
        AfterProgramChangeCase{"ControllerParameterChange",
                               [](PluginInstance& plugin, ParameterChanges&)
                               {
                                   ASSERT_EQ(
                                       plugin.controller->setParamNormalized(
                                           plugin.idOf("Threshold"), normalized("Threshold", hostThreshold)),
                                       kResultOk);
                               },
                               {{"threshold", hostThreshold}, {"out_gain", FactoryPresets::beta.outGain}},
                               2},
        AfterProgramChangeCase{"AutomationInTheNextBlock",
                               [](PluginInstance& plugin, ParameterChanges& firstBlockChanges) {
                                   firstBlockChanges.add(plugin.idOf("Threshold"), 0,
                                                         normalized("Threshold", hostThreshold));
                               },
                               {{"threshold", hostThreshold}, {"out_gain", FactoryPresets::beta.outGain}},
                               2}),
    testing::PrintToStringParamName());

namespace
{
/** A call of the host's that changes the sound, after which the host, not yet told, writes back the
    threshold it knew before: as Ardour does when it next reads a parameter whose value its own controls
    set. */
struct StaleWriteCase
{
    const char* name;
    std::function<void(PluginInstance&, const std::vector<char>& savedPreset)> change;
    double thresholdAfterTheChange;
};

const StaleWriteCase staleWriteCases[] = {
    {"HostPresetLoaded",
     [](PluginInstance& plugin, const std::vector<char>& savedPreset) { plugin.restoreState(savedPreset); },
     -6.0},
    {"ProgramChosen", [](PluginInstance& plugin, const std::vector<char>&) { plugin.chooseProgram(2); },
     FactoryPresets::beta.threshold},
};

using Vst3StaleHostWrites = Vst3WithPresetsAndParam<WithHostKind<StaleWriteCase>>;

constexpr double thresholdTheHostKnew = -15.0;
} // namespace

TEST_P(Vst3StaleHostWrites, AreIgnoredUntilTheHostHasBeenToldOrForAWhile)
{
    const auto& [change, host] = GetParam();
    const auto threshold = plugin.idOf("Threshold"), outGain = plugin.idOf("Out Gain");
    const auto runLoop = runLoopOf(plugin, host);

    // A sound of the host's own to save as its preset (threshold -6, out gain -2), then another.
    plugin.controller->setParamNormalized(threshold, normalized("Threshold", -6.0));
    plugin.controller->setParamNormalized(outGain, normalized("Out Gain", -2.0));
    const auto savedPreset = plugin.componentState();
    plugin.controller->setParamNormalized(threshold, normalized("Threshold", thresholdTheHostKnew));

    change.change(plugin, savedPreset);
    plugin.controller->setParamNormalized(threshold, normalized("Threshold", thresholdTheHostKnew));
    // Any other value the host sets meanwhile is its own.
    plugin.controller->setParamNormalized(outGain, normalized("Out Gain", 1.5));

    auto values = stateParameterValues(plugin.componentState());
    EXPECT_NEAR(values.at("threshold"), change.thresholdAfterTheChange, 1e-4) << "the stale write was taken";
    EXPECT_NEAR(values.at("out_gain"), 1.5, 1e-4) << "the host's own write was ignored";
    EXPECT_NEAR(plugin.controller->getParamNormalized(threshold),
                normalized("Threshold", change.thresholdAfterTheChange), 1e-6)
        << "the host reads another value than the plug-in has";

    // Once told, the host may set any value, the one it had before included; a host that is never told
    // may after a while (its process calls have brought its copies up to date by then).
    const auto writeTaken = [&]
    {
        plugin.controller->setParamNormalized(threshold, normalized("Threshold", thresholdTheHostKnew));
        return std::abs(stateParameterValues(plugin.componentState()).at("threshold") -
                        thresholdTheHostKnew) < 1e-4;
    };
    if (host.handsOutItsRunLoop)
    {
        ASSERT_TRUE(runLoop->pumpUntil(
            [&] { return plugin.handler->restartFlags & vst::kParamValuesChanged; }, hearTimeoutMs))
            << "the host was not told";
        EXPECT_TRUE(writeTaken()) << "the host's write of the value it had before stayed ignored";
    }
    else
    {
        EXPECT_TRUE(waitUntil(writeTaken)) << "the host's write of the value it had before stayed ignored";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Vst3StaleHostWrites,
                         testing::Combine(testing::ValuesIn(staleWriteCases), testing::ValuesIn(hostKinds)),
                         nameWithHostKind<StaleWriteCase>);
