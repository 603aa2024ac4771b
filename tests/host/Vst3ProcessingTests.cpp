// Raw VST3 checks on the built bundle: interfaces, buses and arrangements, processing setups and
// process() calls as hosts make them.

#include "Vst3TestHost.h"

using namespace vst3host;

//==============================================================================
// Component: interfaces, buses, arrangements

TEST_F(Vst3Instance, OffersTheInterfacesHostsAskFor)
{
    // The component and the controller are separate objects, so each is asked on its own for the
    // interfaces a host would query it for.
    EXPECT_TRUE(plugin.component.query<vst::IAudioProcessor>());
    EXPECT_TRUE(plugin.component.query<vst::IConnectionPoint>());
    EXPECT_TRUE(plugin.component.query<vst::IUnitInfo>());
    EXPECT_TRUE(plugin.component.query<IPluginBase>());
    EXPECT_TRUE(plugin.controller.query<vst::IConnectionPoint>());
    EXPECT_TRUE(plugin.controller.query<vst::IUnitInfo>());
    EXPECT_TRUE(plugin.controller.query<vst::IMidiMapping>());
    EXPECT_FALSE(plugin.component.query<vst::IEditController>()) << "component and controller are separate";

    EXPECT_TRUE(plugin.component.query<vst::IProcessContextRequirements>());

    // No MIDI input: no controller maps to a parameter.
    auto midi = plugin.controller.query<vst::IMidiMapping>();
    // This receives any assigned parameter id, but it is never read. Every one of the 16 channels
    // and every controller number must answer something other than kResultTrue, and the ASSERT
    // stops at the first mapping found.
    vst::ParamID mapped = 0;
    for (int16 channel = 0; channel < 16; ++channel)
        for (vst::CtrlNumber cc = 0; cc < vst::kCountCtrlNumber; ++cc)
            ASSERT_NE(midi->getMidiControllerAssignment(0, channel, cc, mapped), kResultTrue);

    // There is no editor to ask for under other names.
    EXPECT_EQ(plugin.controller->createView(nullptr), nullptr);
    // A null view type and an unknown type name must both yield null, so a host probing for an
    // editor gets nothing either way.
    EXPECT_EQ(plugin.controller->createView("not-a-view-type"), nullptr);
}

// The component names its controller by class id. It must match byte for byte the id the module's
// factory lists under the controller class.
TEST_F(Vst3Instance, ControllerClassIdIsTheFactoryControllerClass)
{
    TUID cid{};
    ASSERT_EQ(plugin.component->getControllerClassId(cid), kResultTrue);
    const auto controllerInfo = PluginModule::get().classInfo(kVstComponentControllerClass);
    EXPECT_EQ(std::memcmp(cid, controllerInfo.cid, sizeof(TUID)), 0);
}

// There is one stereo audio bus in each direction and no event buses. Each bus is also checked for
// its info and its arrangement, and for refusing indices and media types that do not exist.
TEST_F(Vst3Instance, BusesAsDeclared)
{
    EXPECT_EQ(plugin.component->getBusCount(vst::kAudio, vst::kInput), 1);
    EXPECT_EQ(plugin.component->getBusCount(vst::kAudio, vst::kOutput), 1);
    EXPECT_EQ(plugin.component->getBusCount(vst::kEvent, vst::kInput), 0);
    EXPECT_EQ(plugin.component->getBusCount(vst::kEvent, vst::kOutput), 0);

    // Each direction is paired with the name its BusInfo must carry, compared after fromVst.
    for (auto [direction, name] : {std::pair{vst::kInput, "Input"}, std::pair{vst::kOutput, "Output"}})
    {
        vst::BusInfo info{};
        ASSERT_EQ(plugin.component->getBusInfo(vst::kAudio, direction, 0, info), kResultTrue);
        EXPECT_EQ(info.mediaType, vst::kAudio);
        EXPECT_EQ(info.direction, direction);
        EXPECT_EQ(info.channelCount, 2);
        EXPECT_EQ(fromVst(info.name), name);
        EXPECT_EQ(info.busType, vst::kMain);
        // Masking lets other bus flags be set as well. Only the default-active bit must be
        // present.
        EXPECT_EQ(info.flags & vst::BusInfo::kDefaultActive, (uint32)vst::BusInfo::kDefaultActive);

        vst::SpeakerArrangement arrangement = 0;
        ASSERT_EQ(plugin.processor->getBusArrangement(direction, 0, arrangement), kResultTrue);
        EXPECT_EQ(arrangement, arr::kStereo);

        // -1, the first index past the only bus, and a far index must all return exactly
        // kResultFalse.
        for (int32 badIndex : {-1, 1, 1000})
            EXPECT_EQ(plugin.component->getBusInfo(vst::kAudio, direction, badIndex, info), kResultFalse);
        // With no event buses declared, index 0 is out of range for the event media type too.
        EXPECT_EQ(plugin.component->getBusInfo(vst::kEvent, direction, 0, info), kResultFalse);
    }
}

// Switching the one audio bus off and on must succeed, while any other index or an event bus must
// fail. Processing is then checked with the input off and again after it is back on.
TEST_F(Vst3Instance, BusActivationKeepsProcessingWorking)
{
    for (auto direction : {vst::kInput, vst::kOutput})
    {
        EXPECT_EQ(plugin.component->activateBus(vst::kAudio, direction, 0, false), kResultTrue);
        EXPECT_EQ(plugin.component->activateBus(vst::kAudio, direction, 0, true), kResultTrue);
        EXPECT_EQ(plugin.component->activateBus(vst::kAudio, direction, 1, true), kResultFalse);
        EXPECT_EQ(plugin.component->activateBus(vst::kAudio, direction, -1, true), kResultFalse);
        EXPECT_EQ(plugin.component->activateBus(vst::kEvent, direction, 0, true), kResultFalse);
    }

    // With the input bus switched off the host may hand over no input channels at all.
    ASSERT_EQ(plugin.component->activateBus(vst::kAudio, vst::kInput, 0, false), kResultTrue);
    // The pair is the sample rate and the block size, matching the 256-sample calls below.
    plugin.activate({48000.0, 256});
    // The outputs start at 1.0, and only finiteness is checked afterwards, not silence.
    std::vector<float> left(256, 1.0f), right(256, 1.0f);
    float* outputs[] = {left.data(), right.data()};
    float* nullInputs[] = {nullptr, nullptr};
    // There are four consecutive calls with null input channels, each required to return
    // kResultOk.
    for (int block = 0; block < 4; ++block)
        ASSERT_EQ(plugin.processRaw(256, nullInputs, 2, outputs, 2), kResultOk);
    EXPECT_TRUE(allFinite({left, right}));
    plugin.deactivate();

    // Back on: audio flows again.
    ASSERT_EQ(plugin.component->activateBus(vst::kAudio, vst::kInput, 0, true), kResultTrue);
    plugin.activate({48000.0, 256});
    // A 440 Hz sine at 0.5 runs for 4096 samples. From sample 1024 on, the output must peak above
    // 0.25, which shows the input reaches the plug-in again.
    const auto output = plugin.run(sine(2, 4096, 48000.0, 440.0, 0.5f), 2);
    EXPECT_TRUE(allFinite(output));
    EXPECT_GT(peakFrom(output, 1024), 0.25f);
}

// This is one row of the arrangement table: the layouts requested for the single input and output
// bus, and whether the plug-in must accept them.
struct ArrangementCase
{
    const char* name;
    vst::SpeakerArrangement input, output;
    bool accepted;
};

// gtest prints a row by its name, and PrintToStringParamName uses the same text to name each
// instantiated test.
std::ostream& operator<<(std::ostream& out, const ArrangementCase& c)
{
    return out << c.name;
}

using Vst3Arrangements = Vst3InstanceWithParam<ArrangementCase>;

// setBusArrangements is called once while the plug-in is inactive. An accepted row must hold
// exactly the request, a refused one must still hold a matched mono or stereo layout, and audio
// must flow with whatever layout is held.
TEST_P(Vst3Arrangements, AcceptedOnesProcessRefusedOnesLeaveAWorkingLayout)
{
    const auto& c = GetParam();
    // These are copies because setBusArrangements takes non-const pointers to arrays of
    // arrangements.
    auto in = c.input, out = c.output;
    const auto result = plugin.processor->setBusArrangements(&in, 1, &out, 1);

    vst::SpeakerArrangement nowIn = 0, nowOut = 0;
    ASSERT_EQ(plugin.processor->getBusArrangement(vst::kInput, 0, nowIn), kResultTrue);
    ASSERT_EQ(plugin.processor->getBusArrangement(vst::kOutput, 0, nowOut), kResultTrue);

    if (c.accepted)
    {
        ASSERT_EQ(result, kResultTrue);
        EXPECT_EQ(nowIn, c.input);
        EXPECT_EQ(nowOut, c.output);
    }
    else
    {
        ASSERT_EQ(result, kResultFalse);
        // What the plug-in holds now is a layout it supports: equal sides, one or two channels.
        EXPECT_EQ(nowIn, nowOut);
        // The hex printout shows the arrangement's speaker bits when the count check fails.
        EXPECT_TRUE(arr::getChannelCount(nowIn) == 1 || arr::getChannelCount(nowIn) == 2)
            << std::hex << nowIn;
    }

    // Bus infos follow the arrangement the plug-in holds.
    vst::BusInfo info{};
    ASSERT_EQ(plugin.component->getBusInfo(vst::kAudio, vst::kOutput, 0, info), kResultTrue);
    // The output bus's channel count must follow the held output layout; for MonoToMono that is 1.
    EXPECT_EQ(info.channelCount, arr::getChannelCount(nowOut));

    // Either way the host processes with the arrangement the plug-in reports.
    plugin.activate({44100.0, 512});
    // The host-side counts come from the layout the plug-in reports, so a mono row runs with one
    // channel in and one out.
    const auto [numIn, numOut] = plugin.mainChannelCounts();
    const auto output = plugin.run(sine(numIn, 8192, 44100.0, 1000.0, 0.5f), numOut);
    EXPECT_TRUE(allFinite(output));
    // Past sample 2048 the 0.5 sine must come through above 0.25, and nowhere may the output reach
    // 1.0.
    EXPECT_GT(peakFrom(output, 2048), 0.25f);
    EXPECT_LT(peakFrom(output, 0), 1.0f);
}

// Only matched mono or stereo pairs are accepted. Mismatched counts, 5.1, empty layouts and equal
// counts of different speakers are refused.
INSTANTIATE_TEST_SUITE_P(Table, Vst3Arrangements,
                         testing::Values(ArrangementCase{"MonoToMono", arr::kMono, arr::kMono, true},
                                         ArrangementCase{"StereoToStereo", arr::kStereo, arr::kStereo, true},
                                         ArrangementCase{"MonoToStereo", arr::kMono, arr::kStereo, false},
                                         ArrangementCase{"StereoToMono", arr::kStereo, arr::kMono, false},
                                         ArrangementCase{"FivePointOne", arr::k51, arr::k51, false},
                                         ArrangementCase{"StereoTo51", arr::kStereo, arr::k51, false},
                                         ArrangementCase{"Empty", arr::kEmpty, arr::kEmpty, false},
                                         ArrangementCase{"EmptyInput", arr::kEmpty, arr::kStereo, false},
                                         // Two channels each, but of different speaker types.
                                         ArrangementCase{"StereoToSurroundPair", arr::kStereo,
                                                         arr::kStereoSurround, false}),
                         testing::PrintToStringParamName());

// A layout change must fail while the plug-in is active and leave stereo in place. Once inactive,
// the same request succeeds and stereo can be set again.
TEST_F(Vst3Instance, ArrangementChangesAreRefusedWhileActive)
{
    plugin.activate({48000.0, 256});
    auto mono = arr::kMono;
    auto mono2 = arr::kMono;
    EXPECT_EQ(plugin.processor->setBusArrangements(&mono, 1, &mono2, 1), kResultFalse);
    // The pair is the input then the output channel count, still 2 and 2 because the refused
    // change took no effect.
    EXPECT_EQ(plugin.mainChannelCounts(), std::make_pair(2, 2));
    plugin.deactivate();

    // Mono, then back to stereo, each time inactive.
    EXPECT_EQ(plugin.processor->setBusArrangements(&mono, 1, &mono2, 1), kResultTrue);
    auto stereo = arr::kStereo, stereo2 = arr::kStereo;
    EXPECT_EQ(plugin.processor->setBusArrangements(&stereo, 1, &stereo2, 1), kResultTrue);
    EXPECT_EQ(plugin.mainChannelCounts(), std::make_pair(2, 2));
}

// Two buses per side are requested where only one exists. The result of the call is not checked,
// only that the layout stays stereo and processing still works.
TEST_F(Vst3Instance, MoreBusesThanExistChangeNothing)
{
    vst::SpeakerArrangement ins[] = {arr::kMono, arr::kMono};
    vst::SpeakerArrangement outs[] = {arr::kMono, arr::kMono};
    plugin.processor->setBusArrangements(ins, 2, outs, 2); // JUCE 7 answers kResultOk here
    EXPECT_EQ(plugin.mainChannelCounts(), std::make_pair(2, 2));

    plugin.activate({48000.0, 512});
    EXPECT_TRUE(allFinite(plugin.run(noise(2, 2048, 3), 2)));
}

//==============================================================================
// Processing setups: every common rate with block sizes from 1 to 4096

struct SetupCase
{
    // The sample rate in Hz, handed to activate together with the block size.
    double rate;
    // The block size for activate, from 1 to 4096 in the table below.
    int blockSize;
};

// This text appears in failure messages, while the test names come from the lambda in the
// instantiation.
std::ostream& operator<<(std::ostream& out, const SetupCase& c)
{
    return out << c.rate << " Hz, blocks of " << c.blockSize;
}

using Vst3ProcessingSetups = Vst3InstanceWithParam<SetupCase>;

// The test checks 32-bit support and no tail before activation, then the expected latency and
// still no tail after it, then that a 1 kHz tone passes at this rate and block size.
TEST_P(Vst3ProcessingSetups, ProcessesFiniteAudioWithTheReportedLatency)
{
    const auto [rate, blockSize] = GetParam();
    EXPECT_EQ(plugin.processor->canProcessSampleSize(vst::kSample32), kResultTrue);
    EXPECT_EQ(plugin.processor->getTailSamples(), vst::kNoTail);

    plugin.activate({rate, blockSize});
    // The latency must be the same whatever the rate or block size of the setup.
    EXPECT_EQ(plugin.processor->getLatencySamples(), (uint32)reportedLatency);
    EXPECT_EQ(plugin.processor->getTailSamples(), vst::kNoTail);

    // Long enough for the tone to come through the latency whatever the block size.
    const int length = std::max(4 * blockSize, 4096);
    const auto output = plugin.run(sine(2, length, rate, 1000.0, 0.5f), 2);
    EXPECT_TRUE(allFinite(output));
    EXPECT_GT(peakFrom(output, (size_t)length / 2), 0.25f);
    EXPECT_LT(peakFrom(output, 0), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Table, Vst3ProcessingSetups,
                         testing::ValuesIn(
                             []
                             {
                                 // Three rates times eight block sizes give 24 cases, including
                                 // tiny and uneven sizes such as 1, 3 and 333.
                                 std::vector<SetupCase> cases;
                                 for (double rate : {44100.0, 48000.0, 96000.0})
                                     for (int blockSize : {1, 2, 3, 64, 333, 512, 1024, 4096})
                                         cases.push_back({rate, blockSize});
                                 return cases;
                             }()),
                         [](const auto& testInfo) {
                             // This gives names such as 44100Hz_333. The rate is cast to int
                             // because test names may hold only letters, digits and underscores.
                             return std::to_string((int)testInfo.param.rate) + "Hz_" +
                                    std::to_string(testInfo.param.blockSize);
                         });

// Double precision must be refused both when asked and in setupProcessing. Offline mode must still
// activate with the usual latency and give finite output.
TEST_F(Vst3Instance, RefusesDoublePrecisionAndAcceptsOfflineMode)
{
    EXPECT_EQ(plugin.processor->canProcessSampleSize(vst::kSample64), kResultFalse);
    // The fields in order are process mode, sample size, maximum block size and sample rate.
    vst::ProcessSetup doubles{vst::kRealtime, vst::kSample64, 512, 48000.0};
    EXPECT_EQ(plugin.processor->setupProcessing(doubles), kResultFalse);

    // The third field selects offline processing instead of the realtime mode used elsewhere.
    plugin.activate({48000.0, 512, vst::kOffline});
    EXPECT_EQ(plugin.processor->getLatencySamples(), (uint32)reportedLatency);
    EXPECT_TRUE(allFinite(plugin.run(noise(2, 4096, 4), 2)));
}

// A host reads the latency as it activates the plug-in (a JUCE-based host between setupProcessing and
// setActive), and otherwise only when told it changed, which a host that hands out no run loop is not.
TEST_F(Vst3Instance, TheLatencyIsReportedBeforeActivationAndStays)
{
    // The latency is read before any setup has been made.
    EXPECT_EQ(plugin.processor->getLatencySamples(), (uint32)reportedLatency);
    // With a run loop handed out, any latency-change restart the plug-in posted would be delivered
    // while the loop is pumped below.
    auto runLoop = plugin.handOutRunLoop();
    plugin.activate({96000.0, 256});
    EXPECT_EQ(plugin.processor->getLatencySamples(), (uint32)reportedLatency);
    runLoop->pump(300);
    // The flag must stay unset because the latency never changed.
    EXPECT_EQ(plugin.handler->restartFlags & vst::kLatencyChanged, 0);
}

TEST_F(Vst3Instance, SuspendAndResumeRepeatedly)
{
    for (int round = 0; round < 3; ++round)
    {
        // The rounds use 44100, 96000 and 44100 Hz with blocks of 128, 256 and 512, that is 128
        // shifted left by the round.
        plugin.activate({round == 1 ? 96000.0 : 44100.0, 128 << round});
        EXPECT_EQ(plugin.processor->getLatencySamples(), (uint32)reportedLatency);
        EXPECT_TRUE(allFinite(plugin.run(noise(2, 3000, (unsigned)round), 2)));
        plugin.deactivate();
    }
    // setProcessing and setActive repeated with the same value are harmless.
    plugin.activate({48000.0, 512});
    // Both states are already in effect after activate. Setting them again must still return
    // kResultOk, and audio must flow afterwards.
    EXPECT_EQ(plugin.processor->setProcessing(true), kResultOk);
    EXPECT_EQ(plugin.component->setActive(true), kResultOk);
    EXPECT_TRUE(allFinite(plugin.run(noise(2, 1024, 9), 2)));
}

//==============================================================================
// process(): block sizes, empty and odd buffers, silence

TEST(Vst3Process, BlockPartitioningDoesNotChangeTheOutput)
{
    // 40000 samples of noise are processed once in 4096-sample blocks and once in random sizes.
    // The two outputs must agree within 1e-5 at every sample.
    const auto input = noise(2, 40000, 21);
    const std::vector<std::pair<juce::String, double>> settings = {
        {"Threshold", -9.0}, {"Shape", 0.4}, {"In Gain", 6.0}, {"Out Gain", -3.0}};

    // Each run gets a fresh instance with the same four settings applied at the start, so the
    // outputs differ only in how the input was split.
    auto runWith = [&](const std::function<int()>& nextBlockSize)
    {
        PluginInstance plugin;
        std::vector<std::pair<vst::ParamID, double>> automation;
        for (const auto& [title, plain] : settings)
            automation.emplace_back(plugin.idOf(title), normalized(title, plain));
        plugin.activate({48000.0, 4096});
        return plugin.runInBlocks(input, 2, nextBlockSize, atStart(automation));
    };

    const auto reference = runWith([] { return 4096; });
    std::mt19937 rng(5);
    // Both ends are inclusive, up to the maximum passed to activate. A size of 0 gives zero-length
    // calls between the real ones.
    std::uniform_int_distribution<int> sizes(0, 4096); // zero-length calls in between
    bool first = true;
    // std::exchange yields true only on the first call, so the first block is a single sample and
    // later ones are random. Seed 5 keeps the sizes the same on every run.
    const auto varied = runWith([&] { return std::exchange(first, false) ? 1 : sizes(rng); });

    ASSERT_TRUE(allFinite(varied));
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < reference[ch].size(); ++i)
            ASSERT_NEAR(varied[ch][i], reference[ch][i], 1e-5f) << "channel " << ch << " sample " << i;
}

// Zero-sample calls must return kResultOk in every form a host sends them, apply any parameter
// changes they carry, and leave later audio unaffected.
TEST_F(Vst3Instance, ZeroLengthCallsWithNullBuffersAreParameterFlushes)
{
    plugin.activate({48000.0, 512});
    const auto threshold = plugin.idOf("Threshold");

    // What validators send to flush parameters: no samples, no buses, only changes.
    ParameterChanges changes;
    // This is a single point at sample offset 0 carrying the normalized value of -12.
    changes.add(threshold, 0, normalized("Threshold", -12.0));
    vst::ProcessData flush{};
    flush.processMode = vst::kRealtime;
    flush.symbolicSampleSize = vst::kSample32;
    flush.inputParameterChanges = &changes;
    ASSERT_EQ(plugin.processor->process(flush), kResultOk);
    // The state holds the plain value, so reading -12 back shows the change was applied with no
    // samples processed.
    EXPECT_NEAR(stateParameterValues(plugin.componentState())["threshold"], -12.0, 1e-4);

    // No samples, buses present but without channel arrays, or with null channels.
    ASSERT_EQ(plugin.processRaw(0, nullptr, 2, nullptr, 2), kResultOk);
    float* nullChannels[] = {nullptr, nullptr};
    ASSERT_EQ(plugin.processRaw(0, nullChannels, 2, nullChannels, 2), kResultOk);

    // No samples and no buses at all, without changes either.
    vst::ProcessData empty{};
    empty.symbolicSampleSize = vst::kSample32;
    // Only the sample size is set; every count and pointer stays zero.
    ASSERT_EQ(plugin.processor->process(empty), kResultOk);

    // Audio flows normally afterwards.
    const auto output = plugin.run(sine(2, 8192, 48000.0, 500.0, 0.9f), 2);
    EXPECT_TRUE(allFinite(output));
    // A 0.9 sine goes in. With the threshold at -12 dB, the peak after sample 4096 must lie within
    // 0.02 of fromDb(-12), about 0.251.
    EXPECT_NEAR(peakFrom(output, 4096), (float)fromDb(-12.0), 0.02f) << "clipped at the new threshold";
}

// Return values are not checked here, only that the stereo outputs stay finite and that a normal
// run afterwards still passes a tone.
TEST_F(Vst3Instance, OddBuffersFromTheHostNeverCrashOrLeakNonFiniteOutput)
{
    plugin.activate({48000.0, 256});
    const int n = 256;
    auto signal = noise(2, n, 8);
    std::vector<float> outLeft(n), outRight(n);
    float* outputs[] = {outLeft.data(), outRight.data()};
    float* inputs[] = {signal[0].data(), signal[1].data()};
    float* halfNullInputs[] = {signal[0].data(), nullptr};
    float* halfNullOutputs[] = {outLeft.data(), nullptr};
    std::vector<float> outExtra(n);
    float* threeOutputs[] = {outLeft.data(), outRight.data(), outExtra.data()};

    struct Case
    {
        const char* name;
        float** in;
        int numIn;
        float** out;
        int numOut;
    };
    // Each row breaks one expectation: too few input channels, a null input channel, no channel
    // array, a null output channel, or one output channel more than the bus holds.
    const Case cases[] = {
        {"one input channel for a stereo bus", inputs, 1, outputs, 2},
        {"a null input channel", halfNullInputs, 2, outputs, 2},
        {"no input channel array", nullptr, 2, outputs, 2},
        {"a null output channel", inputs, 2, halfNullOutputs, 2},
        {"three output channels", inputs, 2, threeOutputs, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The outputs are zeroed so each case is judged only on what it wrote.
        std::fill(outLeft.begin(), outLeft.end(), 0.0f);
        std::fill(outRight.begin(), outRight.end(), 0.0f);
        plugin.processRaw(n, c.in, c.numIn, c.out, c.numOut);
        EXPECT_TRUE(allFinite({outLeft, outRight}));
    }

    // And without any bus on one side.
    vst::AudioBusBuffers outBus{};
    outBus.numChannels = 2;
    outBus.channelBuffers32 = outputs;
    vst::ProcessData noInputs{};
    noInputs.symbolicSampleSize = vst::kSample32;
    noInputs.numSamples = n;
    noInputs.numOutputs = 1;
    noInputs.outputs = &outBus;
    plugin.processor->process(noInputs);
    EXPECT_TRUE(allFinite({outLeft, outRight}));

    vst::AudioBusBuffers inBus{};
    inBus.numChannels = 2;
    inBus.channelBuffers32 = inputs;
    vst::ProcessData noOutputs{};
    noOutputs.symbolicSampleSize = vst::kSample32;
    noOutputs.numSamples = n;
    noOutputs.numInputs = 1;
    noOutputs.inputs = &inBus;
    // There is no output buffer to check here; the run below shows the plug-in still works.
    plugin.processor->process(noOutputs);

    // Still working afterwards.
    const auto output = plugin.run(sine(2, 4096, 48000.0, 300.0, 0.5f), 2);
    EXPECT_TRUE(allFinite(output));
    EXPECT_GT(peakFrom(output, 2048), 0.25f);
}

// Silence flags on silent input must give exactly silent output. Flags over loud input may be
// honoured or ignored, but any output flag the plug-in sets must match real zeros.
TEST_F(Vst3Instance, SilenceFlagsAreHonouredOrIgnoredSafely)
{
    plugin.activate({44100.0, 512});
    std::vector<float> inLeft(512, 0.0f), inRight(512, 0.0f), outLeft(512), outRight(512);
    float* inputs[] = {inLeft.data(), inRight.data()};
    float* outputs[] = {outLeft.data(), outRight.data()};

    // Silent input flagged as silent: the output is silent, and any output flag it sets is true.
    for (int block = 0; block < 20; ++block)
    {
        vst::AudioBusBuffers seen{};
        // 0b11 flags both input channels as silent, and seen is read afterwards for the output
        // silence flags.
        ASSERT_EQ(plugin.processRaw(512, inputs, 2, outputs, 2, nullptr, nullptr, 0b11, &seen), kResultOk);
        // The comparison is exact, so silent input must give bit-for-bit zeros in all twenty
        // blocks.
        for (float x : outLeft)
            ASSERT_EQ(x, 0.0f);
        for (float x : outRight)
            ASSERT_EQ(x, 0.0f);
    }

    // A host whose flags claim silence over real samples still gets finite output.
    auto loud = noise(2, 512, 17, 1.0f);
    float* loudInputs[] = {loud[0].data(), loud[1].data()};
    for (int block = 0; block < 10; ++block)
    {
        vst::AudioBusBuffers seen{};
        ASSERT_EQ(plugin.processRaw(512, loudInputs, 2, outputs, 2, nullptr, nullptr, 0b11, &seen),
                  kResultOk);
        ASSERT_TRUE(allFinite({outLeft, outRight}));
        for (int ch = 0; ch < 2; ++ch)
        {
            // Bit ch marks channel ch as silent. Only a flagged channel must be all zeros; an
            // unflagged one need only be finite.
            if ((seen.silenceFlags & (1ull << ch)) != 0)
            {
                for (float x : ch == 0 ? outLeft : outRight)
                    ASSERT_EQ(x, 0.0f) << "flagged silent but is not";
            }
        }
    }
}
