// Raw VST3 checks on the built bundle: automation through IParameterChanges, bypass, and the
// controller's parameter infos, conversions and texts.

#include "Vst3TestHost.h"

using namespace vst3host;

//==============================================================================
// Automation through IParameterChanges

TEST_F(Vst3Instance, TheLastPointOfEachQueueReachesTheProcessor)
{
    plugin.activate({48000.0, 256});
    const auto threshold = plugin.idOf("Threshold"), shape = plugin.idOf("Shape");
    const auto link = plugin.idOf("Link");

    // The callback adds points in block 0 only, so the state read afterwards reflects those points
    // alone.
    plugin.run(
        noise(2, 256, 1), 2,
        [&](int block, int numSamples, ParameterChanges& changes)
        {
            if (block != 0)
                return;
            // Only the last point of a queue counts. For threshold that is 0.5 at offset 255,
            // which is -9 dB; the 0.9 and 0.2 before it leave no trace.
            changes.add(threshold, 0, 0.9).add(threshold, 100, 0.2).add(threshold, numSamples - 1, 0.5);
            changes.add(shape, 10, 0.25);
            // Link's last point is 0.0 at offset 200, so Link ends off even though the queue began
            // at 1.0.
            changes.add(link, 0, 1.0).add(link, 200, 0.0);
        });

    const auto values = stateParameterValues(plugin.componentState());
    EXPECT_NEAR(values.at("threshold"), -9.0, 1e-4);
    EXPECT_NEAR(values.at("shape"), 0.25, 1e-6);
    EXPECT_NEAR(values.at("link"), 0.0, 1e-6);
}

struct CeilingCase
{
    const char* name;
    double thresholdDb, outGainDb;
    bool link;
    double ceilingDb; // the smaller of 0 dB and threshold plus the output gain in use
};

std::ostream& operator<<(std::ostream& out, const CeilingCase& c)
{
    return out << c.name;
}

using Vst3Ceiling = Vst3InstanceWithParam<CeilingCase>;

TEST_P(Vst3Ceiling, AutomatedSettingsHoldTheOutputAtTheCeiling)
{
    const auto& c = GetParam();
    // The input is one second of a full-scale 997 Hz sine, fed in 480-sample blocks.
    plugin.activate({48000.0, 480});
    const auto input = sine(2, 48000, 48000.0, 997.0, 1.0f);
    const auto output =
        plugin.run(input, 2,
                   atStart({{plugin.idOf("Threshold"), normalized("Threshold", c.thresholdDb)},
                            {plugin.idOf("Out Gain"), normalized("Out Gain", c.outGainDb)},
                            {plugin.idOf("Link"), c.link ? 1.0 : 0.0},
                            {plugin.idOf("In Gain"), 1.0}}));

    // For example, HalfwayBoth gives -6 + -6 = -12 dB, about 0.251 linear.
    const float ceiling = (float)fromDb(c.ceilingDb);
    ASSERT_TRUE(allFinite(output));
    EXPECT_LE(peakFrom(output, 0), ceiling * 1.0001f);
    // From sample 4800 (0.1 s) on, the output must exceed half the ceiling, about 0.126 for
    // HalfwayBoth.
    EXPECT_GT(peakFrom(output, 4800), ceiling * 0.5f)
        << "driven +18 dB into the clipper, it reaches the ceiling";
}

// The cases follow the rule in the ceilingDb comment: -18 + -6 gives -24, while 0 + 18 is capped
// at 0.
INSTANTIATE_TEST_SUITE_P(Table, Vst3Ceiling,
                         testing::Values(CeilingCase{"LowThresholdCutOutput", -18.0, -6.0, false, -24.0},
                                         CeilingCase{"HalfwayBoth", -6.0, -6.0, false, -12.0},
                                         CeilingCase{"GainAboveZeroStopsAtZero", 0.0, 18.0, false, 0.0},
                                         CeilingCase{"LinkIgnoresOutGain", -18.0, 18.0, true, 0.0}),
                         testing::PrintToStringParamName());

TEST_F(Vst3Instance, HostileAutomationKeepsTheProcessorFinite)
{
    plugin.activate({48000.0, 256});
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    std::vector<vst::ParamID> ids;
    for (const auto& info : plugin.parameterInfos())
        ids.push_back(info.id);

    // There are eight values and eight 256-sample blocks of noise, so each value is the last point
    // of one block.
    const std::vector<double> values = {nan, inf, -inf, -1.0, 2.0, 1e30, -0.0, 0.5};
    int round = 0;
    const auto output = plugin.run(noise(2, 256 * (int)values.size(), 2, 1.0f), 2,
                                   [&](int block, int numSamples, ParameterChanges& changes)
                                   {
                                       // The block index modulo the count picks the value, which
                                       // cycles back to NaN if the run ever lasts more than eight
                                       // blocks.
                                       const double value = values[(size_t)block % values.size()];
                                       for (auto id : ids)
                                       {
                                           changes.add(id, numSamples + 100, 0.3); // offset past the block
                                           changes.add(id, -5, 0.7);               // negative offset
                                           changes.add(id, numSamples / 2, value); // the last point wins
                                       }
                                       changes.add(0x7ffffff0, 0, 0.5); // an id nobody owns
                                       int32 index = 0;
                                       // This adds a queue for an unknown id and gives it no
                                       // points.
                                       changes.addParameterData(0x7ffffff1, index); // a queue without points
                                       ++round;
                                   });

    // A nonzero count shows the callback actually ran and the hostile points were sent.
    EXPECT_GT(round, 0);
    EXPECT_TRUE(allFinite(output));
    // The stored values must stay inside each parameter's range after all the hostile input.
    expectStateValuesInRange(plugin.componentState());

    // Finite settings afterwards give finite, audible output again.
    const auto after = plugin.run(sine(2, 8192, 48000.0, 440.0, 0.5f), 2,
                                  atStart({{plugin.idOf("Enabled"), 1.0},
                                           {plugin.idOf("Bypass"), 0.0},
                                           {plugin.idOf("In Gain"), 0.5},
                                           {plugin.idOf("Out Gain"), 0.5},
                                           {plugin.idOf("Threshold"), 1.0}}));
    EXPECT_TRUE(allFinite(after));
    // With Threshold at 0 dB and both gains at 0 dB (0.5 of an -18 to +18 dB range), the 0.5 sine
    // must come through above 0.25 after the first 4096 samples.
    EXPECT_GT(peakFrom(after, 4096), 0.25f);
}
struct BypassCase
{
    const char* name;
    const char* title;
    double bypassedValue;
};

std::ostream& operator<<(std::ostream& out, const BypassCase& c)
{
    return out << c.name;
}

using Vst3Bypass = Vst3InstanceWithParam<BypassCase>;

TEST_P(Vst3Bypass, BypassedOutputIsTheInputDelayedByTheLatency)
{
    const auto& c = GetParam();
    plugin.activate({44100.0, 300});
    const auto input = noise(2, 9000, 33, 1.0f);
    std::mt19937 rng(1);
    // Block sizes are drawn from 1 to 300 with a fixed seed, so the run repeats exactly and no
    // block exceeds the 300 given to activate.
    std::uniform_int_distribution<int> sizes(1, 300);
    const auto output = plugin.runInBlocks(
        input, 2, [&] { return sizes(rng); }, atStart({{plugin.idOf(c.title), c.bypassedValue}}));
    // Both ways of bypassing must give the input delayed by the latency, whatever the block sizes.
    expectDelayedByTheLatency(input, output);
}

INSTANTIATE_TEST_SUITE_P(Table, Vst3Bypass,
                         testing::Values(BypassCase{"WrapperBypass", "Bypass", 1.0},
                                         BypassCase{"PluginEnableOff", "Enabled", 0.0}),
                         testing::PrintToStringParamName());
//==============================================================================
// Controller: parameter infos, conversions, texts

TEST_F(Vst3Instance, ParameterInfosWithoutPrograms)
{
    // The infos come in the same order as expectedParameters, which is compared index by index.
    const auto infos = plugin.parameterInfos();
    ASSERT_EQ(infos.size(), std::size(expectedParameters));

    std::vector<vst::ParamID> ids;
    for (size_t i = 0; i < infos.size(); ++i)
    {
        const auto& info = infos[i];
        const auto& want = expectedParameters[i];
        SCOPED_TRACE(want.title);
        EXPECT_EQ(fromVst(info.title), want.title);
        EXPECT_FALSE(fromVst(info.shortTitle).isEmpty());
        EXPECT_NE(info.flags & vst::ParameterInfo::kCanAutomate, 0);
        EXPECT_EQ(info.flags & vst::ParameterInfo::kIsReadOnly, 0);
        EXPECT_EQ(info.flags & vst::ParameterInfo::kIsProgramChange, 0);
        // Only Bypass carries the bypass flag and a single step (off or on).
        EXPECT_EQ((info.flags & vst::ParameterInfo::kIsBypass) != 0, std::string(want.title) == "Bypass");
        EXPECT_EQ(info.stepCount, std::string(want.title) == "Bypass" ? 1 : 0);
        EXPECT_EQ(info.unitId, vst::kRootUnitId);
        EXPECT_NEAR(info.defaultNormalizedValue, want.defaultNormalized, 1e-6);
        // A fresh instance must already hold each default as its current value.
        EXPECT_NEAR(plugin.controller->getParamNormalized(info.id), want.defaultNormalized, 1e-6);
        ids.push_back(info.id);
    }

    // Sorting puts any duplicate ids next to each other, where adjacent_find finds them.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "ids are unique";
}

TEST_F(Vst3Instance, UnitsAreConsistent)
{
    auto units = plugin.controller.query<vst::IUnitInfo>();
    ASSERT_TRUE(units);
    ASSERT_GE(units->getUnitCount(), 1);
    std::vector<vst::UnitID> unitIds;
    for (int32 i = 0; i < units->getUnitCount(); ++i)
    {
        vst::UnitInfo unit{};
        ASSERT_EQ(units->getUnitInfo(i, unit), kResultTrue);
        unitIds.push_back(unit.id);
        if (i == 0)
        {
            EXPECT_EQ(unit.id, vst::kRootUnitId);
            EXPECT_EQ(unit.parentUnitId, vst::kNoParentUnitId);
        }
    }
    for (const auto& info : plugin.parameterInfos())
        EXPECT_NE(std::find(unitIds.begin(), unitIds.end(), info.unitId), unitIds.end());

    // busUnit starts at -5 so the check shows that the call wrote the root unit.
    vst::UnitID busUnit = -5;
    EXPECT_EQ(units->getUnitByBus(vst::kAudio, vst::kInput, 0, 0, busUnit), kResultOk);
    EXPECT_EQ(busUnit, vst::kRootUnitId);
}

TEST_F(Vst3Instance, PlainAndNormalizedValuesRoundTrip)
{
    for (const auto& info : plugin.parameterInfos())
    {
        SCOPED_TRACE(fromVst(info.title));
        for (double v : {0.0, 0.1, 0.25, 0.5, 0.75, 0.9, 1.0})
        {
            const auto plain = plugin.controller->normalizedParamToPlain(info.id, v);
            ASSERT_TRUE(std::isfinite(plain));
            const auto back = plugin.controller->plainParamToNormalized(info.id, plain);
            if (info.stepCount == 0)
                EXPECT_NEAR(back, v, 1e-9);
            else // stepped: back on the step the value falls into
                EXPECT_NEAR(back, v, 1.0 / info.stepCount + 1e-9);
        }
        // Each whole plain step must map to a normalised value and back to itself exactly. The
        // stepCount > 0 condition skips continuous parameters, for which step 0 would otherwise
        // run once.
        for (int32 step = 0; step <= info.stepCount && info.stepCount > 0; ++step)
        {
            const auto n = plugin.controller->plainParamToNormalized(info.id, step);
            EXPECT_NEAR(plugin.controller->normalizedParamToPlain(info.id, n), step, 1e-9);
        }
    }
}

struct TextCase
{
    const char* title;
    double normalized;
    const char* text;
};

TEST_F(Vst3Instance, ValueTexts)
{
    // The texts show one decimal: 0.04/18 is -17.96 dB, shown as -18.0dB. Shape 12.5% shows as 12
    // and 12.6% as 13. Enabled reads as Bypassed up to 0.5 and as Enabled only above it.
    const TextCase cases[] = {
        {"Threshold", 0.0, "-18.0dB"}, {"Threshold", 0.5, "-9.0dB"},
        {"Threshold", 1.0, "0.0dB"},   {"Threshold", 0.04 / 18, "-18.0dB"}, // -17.96 dB
        {"Shape", 0.125, "12%"},       {"Shape", 0.126, "13%"},
        {"Shape", 1.0, "100%"},        {"In Gain", 0.0, "-18.0dB"},
        {"In Gain", 0.5, "0.0dB"},     {"In Gain", 1.0, "18.0dB"},
        {"Out Gain", 0.25, "-9.0dB"},  {"Enabled", 0.0, "Bypassed"},
        {"Enabled", 0.5, "Bypassed"},  {"Enabled", 0.51, "Enabled"},
        {"Enable", 0.0, "Off"},        {"Enable", 1.0, "On"},
        {"Link", 0.0, "Unlinked"},     {"Link", 1.0, "Linked"},
        {"Bypass", 0.0, "Off"},        {"Bypass", 1.0, "On"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plugin.valueText(plugin.idOf(c.title), c.normalized), c.text)
            << c.title << " " << c.normalized;

    // The controller never answers for an id it does not have.
    vst::String128 text{};
    // The id 0x7ffffff0 is not among the controller's parameters.
    EXPECT_NE(plugin.controller->getParamStringByValue(0x7ffffff0, 0.5, text), kResultOk);
}

TEST_F(Vst3Instance, TextsParseBackToValues)
{
    // Parsed values are limited to the range: -30 dB gives Threshold 0.0 and 150 gives Shape 1.0.
    // A comma is read as the decimal point, and a bare "0.25" is 0.25 percent, so 0.0025. "-6dB"
    // on In Gain is (-6 + 18) / 36 = 1/3.
    const TextCase cases[] = {
        {"Threshold", 0.5, "-9dB"},   {"Threshold", 0.5, "-9.0dB"}, {"Threshold", 0.0, "-30"},
        {"Threshold", 1.0, "words"}, // no number: 0 dB
        {"Threshold", 1.0, "nan"},   // never NaN: the current value (0 dB) or 0 dB
        {"Shape", 0.5, "50%"},        {"Shape", 0.35, "35"},        {"Shape", 0.35, "35 %"},
        {"Shape", 0.125, "12,5"},     {"Shape", 0.0025, "0.25"}, // a percent, as shown
        {"Shape", 1.0, "150"},        {"Shape", 0.0, "-5%"},        {"Shape", 0.0, "-inf"},
        {"In Gain", 1.0 / 3, "-6dB"}, {"In Gain", 0.5, "inf"},      {"Out Gain", 1.0, "99dB"},
        {"Link", 0.0, "Linked"},      {"Bypass", 1.0, "On"},        {"Bypass", 0.0, "Off"},
    };
    for (const auto& c : cases)
    {
        const auto text = toVst(c.text);
        // The value starts at -1 so the check shows the parse wrote it.
        vst::ParamValue value = -1.0;
        ASSERT_EQ(plugin.controller->getParamValueByString(plugin.idOf(c.title),
                                                           const_cast<vst::TChar*>(text.c_str()), value),
                  kResultOk)
            << c.title << " " << c.text;
        EXPECT_NEAR(value, c.normalized, 1e-6) << c.title << " " << c.text;
    }

    // Every text shown reads back as the value it shows: within half a step of its last digit (a
    // tenth of a decibel, a whole percent).
    const std::pair<const char*, double> halfSteps[] = {
        {"Threshold", 0.05}, {"In Gain", 0.05}, {"Out Gain", 0.05}, {"Shape", 0.005}};
    // A half step in plain units is divided by the plain range to get a normalised tolerance, for
    // example 0.05 dB / 18 dB ≈ 0.0028 for Threshold.
    for (const auto& [title, halfStep] : halfSteps)
        for (double v : {0.0, 0.123, 0.5, 0.777, 1.0})
        {
            const auto id = plugin.idOf(title);
            const auto text = toVst(plugin.valueText(id, v));
            vst::ParamValue back = -1.0;
            ASSERT_EQ(
                plugin.controller->getParamValueByString(id, const_cast<vst::TChar*>(text.c_str()), back),
                kResultOk);
            const auto& p = expected(title);
            EXPECT_NEAR(back, v, halfStep / (p.maximum - p.minimum) + 1e-6) << title << " " << v;
        }
}

TEST_F(Vst3Instance, ControllerEditsReachTheProcessor)
{
    // On an -18 to +18 dB range, Out Gain 0.75 is 9 dB.
    ASSERT_EQ(plugin.controller->setParamNormalized(plugin.idOf("Threshold"), 0.5), kResultOk);
    ASSERT_EQ(plugin.controller->setParamNormalized(plugin.idOf("Out Gain"), 0.75), kResultOk);
    ASSERT_EQ(plugin.controller->setParamNormalized(plugin.idOf("Link"), 1.0), kResultOk);
    const auto values = stateParameterValues(plugin.componentState());
    EXPECT_NEAR(values.at("threshold"), -9.0, 1e-4);
    EXPECT_NEAR(values.at("out_gain"), 9.0, 1e-4);
    EXPECT_NEAR(values.at("link"), 1.0, 1e-6);

    // An id no parameter has must be refused.
    EXPECT_NE(plugin.controller->setParamNormalized(0x7ffffff0, 0.5), kResultOk) << "an id nobody owns";
}

TEST_F(Vst3Instance, OutOfRangeValuesAreLimitedToTheRange)
{
    const auto inf = std::numeric_limits<double>::infinity();
    for (const auto& info : plugin.parameterInfos())
        for (double value : {-1.0, 2.0, 1e30, -inf, inf})
        {
            SCOPED_TRACE(fromVst(info.title) + " set to " + juce::String(value));
            // The return value is not checked; only the stored value is. Anything below 0 is
            // stored as 0, and anything above 1, including 1e30 and infinity, as 1.
            plugin.controller->setParamNormalized(info.id, value);
            EXPECT_EQ(plugin.controller->getParamNormalized(info.id), value < 0.0 ? 0.0 : 1.0);
            vst::String128 text{};
            // The text for the out-of-range value is also requested and ignored; the state and
            // processing checks after the loop follow these calls.
            plugin.controller->getParamStringByValue(info.id, value, text);
        }

    expectStateValuesInRange(plugin.componentState());
    plugin.activate({48000.0, 512});
    EXPECT_TRUE(allFinite(plugin.run(noise(2, 4096, 12, 1.0f), 2)));
}

TEST_F(Vst3Instance, NaNValuesLeaveTheProcessorAsItWas)
{
    // Moving the settings off their defaults first means that falling back to the defaults would
    // show up as a change.
    applyNonDefaultSettings(plugin);
    const auto before = stateParameterValues(plugin.componentState());

    for (const auto& info : plugin.parameterInfos())
    {
        plugin.controller->setParamNormalized(info.id, std::numeric_limits<double>::quiet_NaN());
        vst::String128 text{};
        plugin.controller->getParamStringByValue(info.id, std::numeric_limits<double>::quiet_NaN(), text);
    }

    // NaN edits and NaN text requests must leave every value in the component's state exactly as
    // it was.
    EXPECT_EQ(stateParameterValues(plugin.componentState()), before);
    plugin.activate({48000.0, 512});
    EXPECT_TRUE(allFinite(plugin.run(noise(2, 4096, 13, 1.0f), 2)));
}
