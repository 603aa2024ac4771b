// The built bundle's process call allocates nothing and frees nothing. The program counts every
// allocator call made on the calling thread while IAudioProcessor::process runs
// (support/AllocationCounter.h): the bundle's own JUCE, the wrapper around the processor and the
// processor alike. The bundle is driven through its raw VST3 interfaces, as the conformance tests
// drive it, so that the count covers the plug-in's process call and no hosting library's code;
// everything the host does around the call (buffers, automation queues, the context) is made before
// the count starts.

#include "Vst3TestHost.h"
#include "support/AllocationCounter.h"

#include <pluginterfaces/gui/iplugview.h>

using namespace vst3host;
using testsupport::AllocationCountScope;

namespace
{
/** Output parameter changes as a real-time host keeps them: a queue for each parameter, made in
    advance with room for points, emptied (not freed) before each call. */
class PreparedOutputChanges
{
public:
    explicit PreparedOutputChanges(const std::vector<vst::ParameterInfo>& infos)
    {
        for (const auto& info : infos)
        {
            int32 index = 0;
            queue(changes.addParameterData(info.id, index)).points.reserve(64);
        }
    }

    void empty()
    {
        for (int32 i = 0; i < changes.getParameterCount(); ++i)
            queue(changes.getParameterData(i)).points.clear();
    }

    ParameterChanges changes;

private:
    static ParamValueQueue& queue(vst::IParamValueQueue* q) { return *static_cast<ParamValueQueue*>(q); }
};

/** One process() call as a host's audio thread holds it: buffers, buses, context and parameter
    changes, all made before the call. */
class PreparedCall
{
public:
    PreparedCall(int numChannels, int maxBlockSize, double sampleRate,
                 const std::vector<vst::ParameterInfo>& infos)
        : input((size_t)numChannels, std::vector<float>((size_t)maxBlockSize)),
          output((size_t)numChannels, std::vector<float>((size_t)maxBlockSize)), outputChanges(infos)
    {
        for (size_t ch = 0; ch < input.size(); ++ch)
        {
            inputPointers.push_back(input[ch].data());
            outputPointers.push_back(output[ch].data());
        }
        inBus.numChannels = numChannels;
        inBus.channelBuffers32 = inputPointers.data();
        outBus.numChannels = numChannels;
        outBus.channelBuffers32 = outputPointers.data();

        context.state = vst::ProcessContext::kPlaying | vst::ProcessContext::kTempoValid |
                        vst::ProcessContext::kTimeSigValid | vst::ProcessContext::kProjectTimeMusicValid;
        context.sampleRate = sampleRate;
        context.tempo = 120.0;
        context.timeSigNumerator = 4;
        context.timeSigDenominator = 4;

        data.processMode = vst::kRealtime;
        data.symbolicSampleSize = vst::kSample32;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        data.inputParameterChanges = &inputChanges;
        data.outputParameterChanges = &outputChanges.changes;
        data.processContext = &context;
    }

    /** Fills the input with the next `numSamples` of a tone and clears the automation. */
    void next(int numSamples)
    {
        for (auto& channel : input)
            for (int i = 0; i < numSamples; ++i)
                channel[(size_t)i] = 0.8f * (float)std::sin(0.03 * (double)(position + i));
        data.numSamples = numSamples;
        inputChanges.clear();
        outputChanges.empty();
        context.projectTimeSamples = position;
        context.continousTimeSamples = position;
        position += numSamples;
    }

    float outputPeak() const
    {
        float peak = 0.0f;
        for (const auto& channel : output)
            for (int i = 0; i < data.numSamples; ++i)
                peak = std::max(peak, std::abs(channel[(size_t)i]));
        return peak;
    }

    bool outputFinite() const
    {
        for (const auto& channel : output)
            for (int i = 0; i < data.numSamples; ++i)
                if (!std::isfinite(channel[(size_t)i]))
                    return false;
        return true;
    }

    ParameterChanges inputChanges;
    vst::ProcessData data{};

private:
    Signal input, output;
    std::vector<float*> inputPointers, outputPointers;
    vst::AudioBusBuffers inBus{}, outBus{};
    vst::ProcessContext context{};
    PreparedOutputChanges outputChanges;
    int64 position = 0;
};

/** Input changes whose count allocates and frees, as a careless host's might: an allocation made
    inside the call, to show that the count sees one. */
class AllocatingChanges : public ParameterChanges
{
public:
    int32 PLUGIN_API getParameterCount() override
    {
        std::vector<int> scratch(4);
        asm volatile("" : : "g"(scratch.data()) : "memory"); // kept: the optimiser may drop it otherwise
        return ParameterChanges::getParameterCount();
    }
};

struct RealtimeCase
{
    const char* name;
    vst::SpeakerArrangement layout;
    bool editorOpen;
};

std::ostream& operator<<(std::ostream& out, const RealtimeCase& c)
{
    return out << c.name;
}

using Vst3Realtime = Vst3InstanceWithParam<RealtimeCase>;
} // namespace

TEST_F(Vst3Instance, TheCountSeesTheBundlesOwnAllocationsAndAnyInsideTheProcessCall)
{
    constexpr int blockSize = 256;
    plugin.activate({48000.0, blockSize});
    PreparedCall call(2, blockSize, 48000.0, plugin.parameterInfos());
    AllocatingChanges allocating;

    const auto threshold = plugin.idOf("Threshold");
    struct Case
    {
        const char* name;
        std::function<void()> action;
        bool allocates;
    };
    const Case cases[] = {
        {"the bundle makes a value's text",
         [&]
         {
             vst::String128 text{};
             plugin.controller->getParamStringByValue(threshold, 0.5, text);
         },
         true},
        {"process() with a host callback that allocates",
         [&]
         {
             call.data.inputParameterChanges = &allocating;
             plugin.processor->process(call.data);
             call.data.inputParameterChanges = &call.inputChanges;
         },
         true},
        {"process() with the host's prepared changes", [&] { plugin.processor->process(call.data); }, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        call.next(blockSize);
        call.inputChanges.add(threshold, 0, 0.5);
        testsupport::resetAllocatorCalls();
        {
            const AllocationCountScope scope;
            c.action();
        }
        const auto calls = testsupport::allocatorCalls();
        if (c.allocates)
        {
            EXPECT_GE(calls.allocations, 1);
            EXPECT_GE(calls.releases, 1);
        }
        else
        {
            EXPECT_EQ(calls.allocations, 0) << calls.first;
            EXPECT_EQ(calls.releases, 0) << calls.first;
        }
    }
}

TEST_P(Vst3Realtime, ProcessCallsAllocateNothing)
{
    const auto& c = GetParam();
    auto in = c.layout, out = c.layout;
    ASSERT_EQ(plugin.processor->setBusArrangements(&in, 1, &out, 1), kResultTrue);

    ComPtr<IPlugView> view;
    if (c.editorOpen)
    {
        // The editor is made and laid out with the view: its waveform graph sizes the processor's
        // traces, which the audio thread then fills.
        view = ComPtr<IPlugView>::adopt(plugin.controller->createView(vst::ViewType::kEditor));
        ASSERT_TRUE(view);
        ViewRect size{};
        ASSERT_EQ(view->getSize(&size), kResultOk);
        ASSERT_GT(size.getWidth(), 0);
    }

    constexpr int maxBlockSize = 512;
    constexpr double rate = 48000.0;
    plugin.activate({rate, maxBlockSize});
    PreparedCall call(arr::getChannelCount(c.layout), maxBlockSize, rate, plugin.parameterInfos());

    const auto threshold = plugin.idOf("Threshold"), shape = plugin.idOf("Shape");
    const auto inGain = plugin.idOf("In Gain"), outGain = plugin.idOf("Out Gain");
    const auto clipper = plugin.idOf("Enable"), link = plugin.idOf("Link"), enabled = plugin.idOf("Enabled");
    const auto bypass = plugin.idWithFlag(vst::ParameterInfo::kIsBypass);
    for (const auto id : {threshold, shape, inGain, outGain, clipper, link, enabled, bypass})
        ASSERT_NE(id, noParameter);

    // Block sizes up to the prepared maximum, most of them smaller, with calls of no samples between.
    const int sizes[] = {512, 256, 1, 37, 0, 480, 128, 512, 3, 511};
    int allocations = 0, releases = 0;
    std::string firstCalls;
    float peak = 0.0f;
    bool finite = true;

    for (int block = 0; block < 300; ++block)
    {
        const int n = sizes[(size_t)block % std::size(sizes)];
        call.next(n);
        auto& changes = call.inputChanges;
        const double phase = (double)(block % 10) / 10.0;
        changes.add(threshold, 0, phase).add(threshold, n / 2, 1.0 - phase);
        changes.add(shape, n / 3, phase);
        if (block % 4 == 0)
            changes.add(inGain, 0, 0.5 + 0.3 * phase).add(outGain, n / 2, 0.5 - 0.3 * phase);
        changes.add(link, 0, block % 6 < 3 ? 1.0 : 0.0);
        changes.add(clipper, 0, block % 14 < 7 ? 1.0 : 0.0);
        changes.add(bypass, 0, block % 45 >= 30 ? 1.0 : 0.0);
        changes.add(enabled, 0, block % 50 >= 40 ? 0.0 : 1.0);

        testsupport::resetAllocatorCalls();
        tresult result;
        {
            const AllocationCountScope scope;
            result = plugin.processor->process(call.data);
        }
        ASSERT_EQ(result, kResultTrue) << "block " << block;

        const auto calls = testsupport::allocatorCalls();
        if ((calls.allocations != 0 || calls.releases != 0) && firstCalls.empty())
            firstCalls = "block " + std::to_string(block) + " of " + std::to_string(n) + ":" + calls.first;
        allocations += calls.allocations;
        releases += calls.releases;
        peak = std::max(peak, call.outputPeak());
        finite = finite && call.outputFinite();
    }

    EXPECT_EQ(allocations, 0) << firstCalls;
    EXPECT_EQ(releases, 0) << firstCalls;
    EXPECT_TRUE(finite);
    EXPECT_GT(peak, 0.1f) << "the tone came through";
}

INSTANTIATE_TEST_SUITE_P(Table, Vst3Realtime,
                         testing::Values(RealtimeCase{"Stereo", arr::kStereo, false},
                                         RealtimeCase{"Mono", arr::kMono, false},
                                         RealtimeCase{"StereoWithTheEditor", arr::kStereo, true},
                                         RealtimeCase{"MonoWithTheEditor", arr::kMono, true}),
                         testing::PrintToStringParamName());
