// Raw VST3 checks on the built bundle in a host that keeps its own copy of the plug-in's parameters and
// program list (ArdourModel.h), without the editor: a teardown right after the host's own program change
// or preset load, and a session reopened with the remembered program set before the saved state.

#include "ArdourModel.h"

using namespace vst3host;

namespace
{
template <class Case> auto operator<<(std::ostream& out, const Case& row) -> decltype(out << row.name)
{
    return out << row.name;
}

/** Runs the host's run loop if it has one, else lets the time pass: a call the plug-in makes from a
    thread of its own comes within it. */
void letTimePass(const ComPtr<RunLoop>& runLoop)
{
    if (runLoop)
        runLoop->pump(300);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

/** A change of the host's own that the plug-in's values follow. */
struct HostChangeCase
{
    const char* name;
    std::function<void(ArdourModel&)> change;
};

const HostChangeCase hostChanges[] = {
    {"ProgramChosen", [](ArdourModel& ardour) { ardour.chooseProgram("Beta"); }},
    {"PresetLoaded", [](ArdourModel& ardour) { ardour.loadState(stateOfNonDefaultSettings()); }},
};

using Vst3TeardownAfterAChange = testing::TestWithParam<WithHostKind<HostChangeCase>>;
} // namespace

// A script or a control surface removes the plug-in right after choosing a program: the host tears the
// instance down at once, on its own thread. A call from a thread of the plug-in's own into the host's
// handler then (Ardour crashed so) is recorded by ComponentHandler, as is any call after the teardown.
TEST_P(Vst3TeardownAfterAChange, CallsNothingOfTheHostsFromAnotherThreadOrAfterwards)
{
    const auto& [row, host] = GetParam();
    FactoryPresets presets;
    PluginInstance plugin(Connection::direct, ArdourModel::hostName);
    const auto runLoop = runLoopOf(plugin, host);
    {
        ArdourModel ardour(plugin);
        plugin.activate({48000.0, 64});

        row.change(ardour);
        plugin.tearDown(TeardownOrder::controllerFirst);

        letTimePass(runLoop);
        for (const auto& fault : ardour.faults())
            ADD_FAILURE() << fault;
    }
    plugin.expectNoHandlerFaults();
    if (runLoop)
    {
        EXPECT_EQ(runLoop->registeredTimers(), 0u) << "a timer left with the host's run loop";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Vst3TeardownAfterAChange,
                         testing::Combine(testing::ValuesIn(hostChanges), testing::ValuesIn(hostKinds)),
                         nameWithHostKind<HostChangeCase>);

namespace
{
using Vst3ReopenWithTheRememberedProgram = testing::TestWithParam<HostKind>;

constexpr double movedThreshold = -3.6;
} // namespace

// The host saves the program it remembers as loaded with the session and, reopening it, sets that program
// before it puts back its copies of the values and the saved state. Whatever the plug-in tells it in
// between (it read the program's values into its copies, and sent them on after the restored ones, once
// in ten reopens in Ardour) must not bring the program's values back: what the session saved reopens.
TEST_P(Vst3ReopenWithTheRememberedProgram, ReopensWhatTheSessionSaved)
{
    const auto& host = GetParam();
    FactoryPresets presets;
    ArdourModel::Session session;
    std::map<juce::String, double> saved;
    {
        PluginInstance first(Connection::direct, ArdourModel::hostName);
        ArdourModel ardour(first);
        first.activate({48000.0, 64});
        ardour.chooseProgram("Alpha");
        ardour.process();
        ardour.setParameter(first.idOf("Threshold"), normalized("Threshold", movedThreshold));
        ardour.process();
        session = ardour.save();
        saved = stateParameterValues(session.state);
        ASSERT_NEAR(saved.at("threshold"), movedThreshold, 1e-4);
        ASSERT_NEAR(saved.at("out_gain"), FactoryPresets::alpha.outGain, 1e-4);
        ASSERT_EQ(ardour.rememberedProgram(), "Alpha");
    }

    PluginInstance reopened(Connection::direct, ArdourModel::hostName);
    const auto runLoop = runLoopOf(reopened, host);
    ArdourModel ardour(reopened);
    reopened.activate({48000.0, 64});
    // The host's thread is busy with the rest of the session meanwhile: its run loop does not run.
    ardour.reopen(session, [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
    letTimePass(runLoop);
    ardour.process();
    ardour.process();

    EXPECT_EQ(stateParameterValues(reopened.componentState()), saved);
    EXPECT_NEAR(ardour.getParameter(reopened.idOf("Threshold")), normalized("Threshold", movedThreshold),
                1e-6)
        << "the host's copy";
    EXPECT_EQ(ardour.rememberedProgram(), "Alpha");
    for (const auto& fault : ardour.faults())
        ADD_FAILURE() << fault;
}

INSTANTIATE_TEST_SUITE_P(Table, Vst3ReopenWithTheRememberedProgram, testing::ValuesIn(hostKinds),
                         testing::PrintToStringParamName());
