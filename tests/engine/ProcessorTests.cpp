/*
 * Tests the product's audio processor from outside. The areas covered are its seven parameters,
 * how their values are shown and read from text, and the refusal of non-finite values. They also
 * cover the static clipping curve, latency, both bypass paths, meters and traces, bus layouts, and
 * parameter listeners during destruction. ProcessorFixture sets parameters as a host does, through
 * setValueNotifyingHost. It sets a bus layout before prepareToPlay, then runs one signal copied
 * into every channel in blocks of fixed or random size. expectedOutputDb models the curve
 * independently for the sine tests. The teardown tests build a small processor on the same base
 * class to see whether a late parameter change reaches an already destroyed member.
 */
#include "plugin/PluginProcessor.h"

#include "VersionPublication.h"
#include "support/RecordingLogger.h"
#include "support/Decibels.h"
#include "support/Signals.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <thread>

namespace
{
// Samples of delay between input and output, which the tests require on the enabled, disabled and
// host-bypass paths and at every tested rate. Outputs are compared with input[i - 61].
constexpr int latency = 61;

using testsupport::fromDb;
using testsupport::peakFrom;
using testsupport::toDb;

// Values are in display units (dB, shape 0 to 1), and aggregate initialisation fills them in this
// order. The defaults are threshold 0 dB, clipper on, unlinked and enabled.
struct Settings
{
    float threshold = 0, shape = 0, inGain = 0, outGain = 0;
    bool clipper = true, link = false, enabled = true;
};

// Independent reference of the static curve: gain staging, soft knee, output gain or link, ceiling.
double expectedOutputDb(double inputDb, const Settings& s)
{
    // The knee spans ±9 × shape dB around the threshold, so shape 0.5 gives w = 4.5, and shape 0
    // gives a hard corner.
    const double t = s.threshold, w = 9.0 * s.shape;
    const double x = inputDb + s.inGain;
    double y;
    // Below the knee the level passes, and above it the level sits at the threshold. Between the
    // two, a quadratic meets x at t - w and t at t + w. With t = -9 and w = 4.5, x = -9 gives -9 -
    // 4.5²/18 = -10.125 dB.
    if (x <= t - w)
        y = x;
    else if (x >= t + w)
        y = t;
    else
        y = x - (x - (t - w)) * (x - (t - w)) / (4.0 * w);
    // Link replaces the output gain with minus the threshold, so a level held at the threshold
    // comes out at 0 dB.
    const double out = s.link ? -t : s.outGain;
    // The result never exceeds the lower of 0 dB and threshold plus output gain. For example, t =
    // -6 with +12 dB out would give +6 dB but is held at 0.
    return std::min(y + out, std::min(0.0, t + out));
}

struct ProcessorFixture : testing::Test
{
    BrinzelAudioProcessor processor;

    // Converts a display value to 0 to 1 and sets it with host notification, so the processor's
    // listeners run. A failed ASSERT here only returns from this helper.
    void set(const juce::String& id, float value)
    {
        auto* parameter = processor.valueTreeState.getParameter(id);
        ASSERT_NE(parameter, nullptr) << id;
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    }

    // The current value in display units rather than normalised.
    float raw(const juce::String& id) { return processor.valueTreeState.getRawParameterValue(id)->load(); }

    void apply(const Settings& s)
    {
        set("enable", s.enabled ? 1.0f : 0.0f);
        set("threshold", s.threshold);
        set("shape", s.shape);
        set("in_gain", s.inGain);
        set("out_gain", s.outGain);
        set("enable_clipper", s.clipper ? 1.0f : 0.0f);
        set("link", s.link ? 1.0f : 0.0f);
    }

    // The layout is set first so that prepareToPlay prepares for the chosen channel count. The
    // local set shadows the member function of the same name.
    void prepare(double rate, int blockSize, int channels = 2)
    {
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(set);
        layout.outputBuses.add(set);
        ASSERT_TRUE(processor.setBusesLayout(layout));
        processor.prepareToPlay(rate, blockSize);
    }

    // Processes `input` (copied into every channel) in blocks whose sizes come from `nextBlockSize`.
    template <typename BlockSizes>
    std::vector<float> run(const std::vector<float>& input, BlockSizes nextBlockSize, int channels = 2)
    {
        std::vector<float> output(input.size());
        juce::MidiBuffer midi;
        size_t start = 0;
        while (start < input.size())
        {
            // Each block takes the next size asked for, cut short at the end of the input.
            const int n = (int)std::min<size_t>((size_t)nextBlockSize(), input.size() - start);
            juce::AudioBuffer<float> buffer(channels, n);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample(ch, i, input[start + (size_t)i]);
            processor.processBlock(buffer, midi);
            for (int i = 0; i < n; ++i)
                output[start + (size_t)i] = buffer.getSample(0, i);
            // Output is read from channel 0, and every other channel must equal it sample for
            // sample because all carry the same input.
            if (channels > 1)
            {
                for (int i = 0; i < n; ++i)
                    EXPECT_EQ(buffer.getSample(1, i), buffer.getSample(0, i));
            }
            start += (size_t)n;
        }
        return output;
    }

    std::vector<float> run(const std::vector<float>& input, int blockSize)
    {
        return run(input, [blockSize] { return blockSize; });
    }
};

std::vector<float> sine(double amplitude, double frequency, double rate, int numSamples)
{
    return testsupport::sine(numSamples, rate, frequency, amplitude);
}

std::vector<float> noise(int numSamples, unsigned seed)
{
    return testsupport::noise(numSamples, seed, 1.5f);
}
} // namespace

//==============================================================================
TEST_F(ProcessorFixture, ExposesTheSevenParametersInOrder)
{
    struct Expected
    {
        const char *id, *name;
        float min, max, def;
        const char *minText, *maxText, *defText;
    };
    const Expected expected[] = {
        {"enable", "Enabled", 0, 1, 1, "Bypassed", "Enabled", "Enabled"},
        {"threshold", "Threshold", -18, 0, 0, "-18.0dB", "0.0dB", "0.0dB"},
        {"shape", "Shape", 0, 1, 0, "0%", "100%", "0%"},
        {"in_gain", "In Gain", -18, 18, 0, "-18.0dB", "18.0dB", "0.0dB"},
        {"out_gain", "Out Gain", -18, 18, 0, "-18.0dB", "18.0dB", "0.0dB"},
        {"enable_clipper", "Enable", 0, 1, 1, "Off", "On", "On"},
        {"link", "Link", 0, 1, 0, "Unlinked", "Linked", "Unlinked"},
    };

    const auto& parameters = processor.getParameters();
    // Hosts address parameters by index, so both the count and the order are checked.
    ASSERT_EQ(parameters.size(), 7);
    for (int i = 0; i < 7; ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*>(parameters[i]);
        ASSERT_NE(p, nullptr);
        const auto& e = expected[i];
        EXPECT_EQ(p->getParameterID(), e.id);
        EXPECT_EQ(p->getName(100), e.name);
        EXPECT_EQ(p->getLabel(), "");
        EXPECT_EQ(p->getNormalisableRange().start, e.min);
        EXPECT_EQ(p->getNormalisableRange().end, e.max);
        // The default is compared in display units after conversion from 0 to 1.
        EXPECT_FLOAT_EQ(p->convertFrom0to1(p->getDefaultValue()), e.def);
        EXPECT_EQ(p->getText(0.0f, 100), e.minText);
        EXPECT_EQ(p->getText(1.0f, 100), e.maxText);
        EXPECT_EQ(p->getText(p->getDefaultValue(), 100), e.defText);
        EXPECT_TRUE(p->isAutomatable());
        // All seven, the switches included, report themselves as continuous, neither discrete nor
        // boolean.
        EXPECT_FALSE(p->isDiscrete());
        EXPECT_FALSE(p->isBoolean());
    }
}

TEST_F(ProcessorFixture, ValueTextsRoundAsTheDisplaySays)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    // Threshold is shown with one decimal and shape as a whole percent: 0.125 shows as 12% and
    // 0.126 as 13%. The switches show their on text only above 0.5.
    for (const auto& c :
         {Case{"threshold", -17.96f, "-18.0dB"}, Case{"threshold", -12.5f, "-12.5dB"},
          Case{"shape", 0.125f, "12%"}, Case{"shape", 0.126f, "13%"}, Case{"shape", 0.37f, "37%"},
          Case{"enable", 0.5f, "Bypassed"}, Case{"enable", 0.51f, "Enabled"}, Case{"link", 0.5f, "Unlinked"},
          Case{"in_gain", -6.0f, "-6.0dB"}})
    {
        auto* p = processor.valueTreeState.getParameter(c.id);
        EXPECT_EQ(p->getText(p->convertTo0to1(c.value), 100), c.text) << c.id << " " << c.value;
    }
}

TEST_F(ProcessorFixture, TypedTextParsesTheLeadingNumberWithinRange)
{
    struct Case
    {
        const char* id;
        const char* text;
        float value;
    };
    // Only a leading number is read, and it is clamped to the range, so "-40" gives -18 dB. A word
    // such as "Linked" holds no number and gives 0.
    for (const auto& c :
         {Case{"shape", "50%", 0.5f}, Case{"in_gain", "-6dB", -6.0f}, Case{"enable", "Bypassed", 0.0f},
          Case{"link", "Linked", 0.0f}, Case{"threshold", "-40", -18.0f}})
    {
        auto* p = processor.valueTreeState.getParameter(c.id);
        EXPECT_FLOAT_EQ(p->convertFrom0to1(p->getValueForText(c.text)), c.value) << c.id << " " << c.text;
    }
}

TEST_F(ProcessorFixture, TypedShapeReadsAsThePercentItIsShownIn)
{
    auto* shape = processor.valueTreeState.getParameter("shape");
    set("shape", 0.6f); // what a text that names no finite number leaves

    struct Case
    {
        const char* text;
        float value;
    };
    const Case cases[] = {
        // A percent, as the value is shown; "e" without digits is no exponent.
        {"35", 0.35f},
        {"35%", 0.35f},
        {"35 %", 0.35f},
        {"  +35", 0.35f},
        {"12,5", 0.125f},
        {"12.5%", 0.125f},
        {"0.35", 0.0035f},
        {".5%", 0.005f},
        {"1e1 %", 0.1f},
        {"1e", 0.01f},
        // Limited to 0 to 100 %.
        {"100", 1.0f},
        {"150", 1.0f},
        {"-5", 0.0f},
        // No number reads as 0, as in every value field.
        {"words", 0.0f},
        {"", 0.0f},
        {"%", 0.0f},
        // No finite number: refused, the value stays.
        {"nan", 0.6f},
        {"-inf", 0.6f},
        {"Infinity%", 0.6f},
        {"1e999", 0.6f},
    };
    // Texts are read as percents, so "12,5" with a comma reads 12.5 %, which is 0.125, and "1e1 %"
    // reads 10 %, which is 0.1.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(shape->convertFrom0to1(shape->getValueForText(c.text)), c.value) << c.text;

    // Every value reads back from its text as the value that text shows.
    for (int i = 0; i <= 1000; ++i)
    {
        // For all 1001 values from 0 to 1, the value read from a text must show that same text
        // again. It must also lie within half a percent of the original, the display's rounding.
        const auto value = (float)i / 1000.0f;
        const auto text = shape->getText(value, 100);
        const auto back = shape->getValueForText(text);
        EXPECT_EQ(shape->getText(back, 100), text) << value;
        EXPECT_NEAR(back, value, 0.005f + 1e-6f) << text;
    }
}

TEST_F(ProcessorFixture, NonFiniteValuesAreRefusedFromEverySource)
{
    set("threshold", -6.0f);
    auto* threshold = processor.valueTreeState.getParameter("threshold");

    // NaN and both infinities are refused through setValue and through setValueNotifyingHost, and
    // the threshold stays at -6 dB.
    for (const float bad : {std::nanf(""), INFINITY, -INFINITY})
    {
        threshold->setValue(bad);
        EXPECT_FLOAT_EQ(raw("threshold"), -6.0f);
        threshold->setValueNotifyingHost(bad);
        EXPECT_FLOAT_EQ(raw("threshold"), -6.0f);
    }

    for (const char* text : {"nan", "inf", "-inf", "NaN"})
        EXPECT_FLOAT_EQ(threshold->convertFrom0to1(threshold->getValueForText(text)), -6.0f) << text;

    // After the refused values, noise must still process to finite output.
    prepare(48000.0, 256);
    const auto out = run(noise(4096, 7), 256);
    for (const float y : out)
        ASSERT_TRUE(std::isfinite(y));
}

//==============================================================================
TEST_F(ProcessorFixture, LowFrequencySineFollowsTheStaticCurve)
{
    // At 50 Hz and 48 kHz a period is 960 samples. The peak is taken from sample 4800 on, so it
    // skips the start and still covers many whole periods.
    const double rate = 48000.0;
    prepare(rate, 512);

    // The fields are threshold, shape, in gain, out gain, clipper and link, in that order. For
    // example, {-9, 0.5, 3, -3} with a -6 dB input gives x = -3, which is above the knee top of
    // -4.5, so the output is -9 - 3 = -12 dB.
    const Settings settings[] = {
        {},
        {-6, 0, 0, 0},
        {-12, 0, 6, 0},
        {-18, 1, 0, 0},
        {0, 1, 0, 0},
        {-9, 0.5f, 3, -3},
        {-12, 0.3f, 0, 6},
        {-6, 0.2f, 0, 12},
        {-18, 0, -6, 6, true, true},
        {-10, 0.6f, 4, 0, true, true},
    };

    for (const auto& s : settings)
        for (const double inputDb : {-24.0, -12.0, -6.0, -3.0, 0.0})
        {
            // The processor is not reset between settings or levels, so each run starts from the
            // state the last one left.
            apply(s);
            const auto input = sine(fromDb(inputDb), 50.0, rate, 24000);
            const auto output = run(input, 512);
            const double outputDb = toDb(peakFrom(output, 4800));
            EXPECT_NEAR(outputDb, expectedOutputDb(inputDb, s), 0.1)
                << "T=" << s.threshold << " shape=" << s.shape << " in=" << s.inGain << " out=" << s.outGain
                << " link=" << s.link << " input=" << inputDb;
        }
}

TEST_F(ProcessorFixture, OutputNeverExceedsTheCeiling)
{
    prepare(44100.0, 512);
    for (const auto& s :
         {Settings{-18, 0, 18, -6}, Settings{0, 1, 18, 18}, Settings{-6, 0.5f, 12, 3, true, true}})
    {
        apply(s);
        // The ceiling as a linear factor. For example, {-18, 0, 18, -6} gives min(0, -24) = -24
        // dB, and with link it is 0 dB.
        const double ceiling =
            fromDb(std::min(0.0, (double)s.threshold + (s.link ? -s.threshold : s.outGain)));
        const auto out = run(noise(20000, 3), 333);
        // The relative tolerance of 1e-6 allows only float rounding above the ceiling.
        EXPECT_LE(peakFrom(out, 0), (float)ceiling * (1.0f + 1e-6f));
    }
}

TEST_F(ProcessorFixture, ClipperOffIsTheInputDelayedByTheLatency)
{
    const double rate = 96000.0;
    prepare(rate, 480);
    // With the clipper off and gains of +12 and -12 dB, the output must match the input delayed by
    // 61 samples within 2e-3. The first 2000 samples are left out of the comparison.
    apply({-18, 0, 12, -12, false});

    const auto input = sine(0.9, 200.0, rate, 20000);
    const auto output = run(input, 480);
    for (size_t i = 2000; i < output.size(); ++i)
        ASSERT_NEAR(output[i], input[i - latency], 2e-3f) << i;
}

TEST_F(ProcessorFixture, DisabledIsTheInputDelayedByExactlyTheLatency)
{
    prepare(44100.0, 512);
    // Disabled, with every other setting at an extreme. The match must be exact, with zeros in the
    // first 61 samples.
    apply({-18, 1, 18, 18, true, false, false});

    std::mt19937 rng(11);
    std::uniform_int_distribution<int> blockSizes(1, 4096); // also longer than prepared
    const auto input = noise(60000, 5);
    const auto output = run(input, [&] { return blockSizes(rng); });

    for (size_t i = 0; i < output.size(); ++i)
        ASSERT_EQ(output[i], i < (size_t)latency ? 0.0f : input[i - latency]) << i;
}

TEST_F(ProcessorFixture, HostBypassIsDelayedByExactlyTheLatencyToo)
{
    prepare(48000.0, 256);
    const auto input = noise(5000, 9);
    std::vector<float> output(input.size());
    juce::MidiBuffer midi;
    // Blocks of 100 go through processBlockBypassed, the host's own bypass, rather than through
    // the enable parameter.
    for (size_t start = 0; start < input.size(); start += 100)
    {
        const int n = (int)std::min<size_t>(100, input.size() - start);
        juce::AudioBuffer<float> buffer(2, n);
        for (int i = 0; i < n; ++i)
            buffer.setSample(0, i, input[start + (size_t)i]),
                buffer.setSample(1, i, input[start + (size_t)i]);
        processor.processBlockBypassed(buffer, midi);
        for (int i = 0; i < n; ++i)
            output[start + (size_t)i] = buffer.getSample(0, i);
    }
    // Exact from sample 61 on; the first 61 samples are not checked.
    for (size_t i = latency; i < output.size(); ++i)
        ASSERT_EQ(output[i], input[i - latency]);
}

TEST_F(ProcessorFixture, BlockSizeDoesNotChangeTheResult)
{
    prepare(48000.0, 512);
    apply({-9, 0.4f, 6, 0});
    const auto input = noise(30000, 1);
    const auto reference = run(input, 512);

    // Releasing and preparing again must restore the starting state. Only then can blocks of
    // random size from 1 to 4096 match the 512-sample reference within 1e-6.
    processor.releaseResources();
    prepare(48000.0, 512);
    std::mt19937 rng(2);
    std::uniform_int_distribution<int> sizes(1, 4096);
    const auto varied = run(input, [&] { return sizes(rng); });

    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR(varied[i], reference[i], 1e-6f) << i;
}

TEST_F(ProcessorFixture, SilenceStaysSilence)
{
    prepare(44100.0, 64);
    // Default settings, an extreme setting and the clipper off must each turn zeros into exact
    // zeros.
    for (const auto& s : {Settings{}, Settings{-18, 1, 18, 18}, Settings{-6, 0, 0, 0, false}})
    {
        apply(s);
        const auto out = run(std::vector<float>(10000, 0.0f), 64);
        EXPECT_EQ(peakFrom(out, 0), 0.0f);
    }
}

TEST_F(ProcessorFixture, DenormalsAreFlushedWhileProcessing)
{
    prepare(48000.0, 256);
    // 1e-39 is below the smallest normal float, about 1.18e-38, so every input sample is
    // subnormal, and no output sample may be.
    const auto out = run(std::vector<float>(4096, 1e-39f), 256);
    for (const float y : out)
        ASSERT_EQ(std::fpclassify(y) == FP_SUBNORMAL, false);
}

TEST_F(ProcessorFixture, LinkMakesTheOutputGainMinusTheThreshold)
{
    prepare(48000.0, 512);
    // Threshold -12 with link ignores the -18 dB output gain. A full-scale sine is held at -12 dB
    // and raised by 12, so it comes out at 0 dB.
    apply({-12, 0, 0, -18, true, true});
    const auto out = run(sine(1.0, 50.0, 48000.0, 24000), 512);
    EXPECT_NEAR(toDb(peakFrom(out, 4800)), 0.0, 0.1);
}

TEST_F(ProcessorFixture, ClipperVersionIsPublishedAfterTheThreshold)
{
    auto& clipper = processor.softClipper;
    // The helper from VersionPublication.h gets three lambdas: one that sets the threshold, one
    // that reads the clipper's version, and one that reads the lowest of its threshold and knee
    // edges.
    expectVersionPublishedAfterFields(
        400, -18.0f, 0.04f, [&](float t) { set("threshold", t); }, [&] { return clipper.getVersion(); },
        [&] {
            return std::min({clipper.getThresholdDb(), clipper.getKneeLowDb(), clipper.getKneeHighDb()});
        });
}

TEST_F(ProcessorFixture, ParameterChangesClearTheMeterMaxima)
{
    prepare(48000.0, 256);
    // 0.1 s of a sine at 0.5 raises the maxima of the input and output meters.
    run(sine(0.5, 100.0, 48000.0, 4800), 256);
    auto& meters = processor.metersProcessor;
    EXPECT_GT(meters.input.left.maxPeak.load(), 0.4);
    EXPECT_GT(meters.output.right.maxSumSquares.load(), 0.0f);

    set("shape", 0.5f);
    // A single change, here to shape, must clear the maxima of all four meter channels.
    for (auto* channel : {&meters.input.left, &meters.input.right, &meters.output.left, &meters.output.right})
    {
        EXPECT_EQ(channel->maxPeak.load(), 0.0);
        EXPECT_EQ(channel->maxSumSquares.load(), 0.0f);
    }
}

TEST_F(ProcessorFixture, DisabledLeavesMetersAndTracesAlone)
{
    prepare(48000.0, 256);
    // Trace 0 is given 100 cells, so any written cell would show in writeIndex.
    processor.waveformProcessor.setTraceWidth(0, 100);
    set("enable", 0.0f);
    // A full second while disabled must leave the input meter and trace 0 untouched. After
    // enabling, the same second must move both.
    run(sine(0.5, 100.0, 48000.0, 48000), 256);
    EXPECT_EQ(processor.metersProcessor.input.left.maxPeak.load(), 0.0);
    EXPECT_EQ(processor.waveformProcessor.traces[0].writeIndex, 0);

    set("enable", 1.0f);
    run(sine(0.5, 100.0, 48000.0, 48000), 256);
    EXPECT_GT(processor.metersProcessor.input.left.maxPeak.load(), 0.4);
    EXPECT_GT(processor.waveformProcessor.traces[0].writeIndex, 0);
}

TEST_F(ProcessorFixture, MonoLayoutFeedsBothInputMeterChannels)
{
    // With a mono layout, the one input channel must reach both input meter channels at equal
    // values.
    prepare(48000.0, 256, 1);
    run(
        sine(0.5, 100.0, 48000.0, 4800), [] { return 256; }, 1);
    EXPECT_GT(processor.metersProcessor.input.left.maxPeak.load(), 0.4);
    EXPECT_EQ(processor.metersProcessor.input.left.maxPeak.load(),
              processor.metersProcessor.input.right.maxPeak.load());
}

TEST_F(ProcessorFixture, ClipperOffTracesZeroAndOneAgree)
{
    prepare(48000.0, 512);
    // Traces 0 to 2 are sized, but only 0 and 1 are compared. With the clipper off, they must
    // match cell for cell.
    for (int t = 0; t < 3; ++t)
        processor.waveformProcessor.setTraceWidth(t, 200);
    set("enable_clipper", 0.0f);
    run(noise(48000 * 2, 4), 512);
    const auto& traces = processor.waveformProcessor.traces;
    EXPECT_EQ(traces[0].history, traces[1].history);
    EXPECT_GT(traces[0].writeIndex, 0);
}

TEST_F(ProcessorFixture, LatencyIsSixtyOneAtEveryRate)
{
    // From construction on: a host that reads it before activating must not see a change afterwards.
    EXPECT_EQ(processor.getLatencySamples(), latency) << "before prepareToPlay";
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        prepare(rate, 512);
        EXPECT_EQ(processor.getLatencySamples(), latency) << rate;
    }
}

TEST_F(ProcessorFixture, BusLayoutRules)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    // Accepted: matching input and output layouts of mono, stereo or two discrete channels.
    // Refused: mismatched counts, disabled buses, LCR, and stereo paired with two discrete
    // channels.
    const Case cases[] = {
        {Set::mono(), Set::mono(), true},
        {Set::stereo(), Set::stereo(), true},
        {Set::stereo(), Set::mono(), false},
        {Set::mono(), Set::stereo(), false},
        {Set::disabled(), Set::disabled(), false},
        {Set::discreteChannels(2), Set::discreteChannels(2), true},
        {Set::stereo(), Set::discreteChannels(2), false},
        {Set::createLCR(), Set::createLCR(), false},
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(c.in);
        layout.outputBuses.add(c.out);
        EXPECT_EQ(processor.checkBusesLayoutSupported(layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST_F(ProcessorFixture, SwitchingBypassOnAndOffIsSeamless)
{
    // With the clipper off both paths are the input delayed by the latency, so a toggle must not show:
    // no audio from before the bypass may come back when the chain resumes.
    const double rate = 48000.0;
    prepare(rate, 256);
    set("enable_clipper", 0.0f);

    const auto input = sine(0.8, 137.3, rate, 256 * 80); // no whole number of periods per bypass
    std::vector<float> output(input.size());
    juce::MidiBuffer midi;
    for (int block = 0; block < 80; ++block)
    {
        // Blocks 50 to 59 use the host bypass and blocks 20 to 34 the enable parameter, so both
        // paths switch off and on during one run.
        const bool hostBypass = block >= 50 && block < 60;
        set("enable", block >= 20 && block < 35 ? 0.0f : 1.0f);

        juce::AudioBuffer<float> buffer(2, 256);
        for (int i = 0; i < 256; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample(ch, i, input[(size_t)(block * 256 + i)]);
        if (hostBypass)
            processor.processBlockBypassed(buffer, midi);
        else
            processor.processBlock(buffer, midi);
        for (int i = 0; i < 256; ++i)
            output[(size_t)(block * 256 + i)] = buffer.getSample(0, i);
    }

    // From sample 2000 on, every sample, those around each switch included, must be the input
    // delayed by 61 within 2e-3.
    for (size_t i = 2000; i < output.size(); ++i)
        ASSERT_NEAR(output[i], input[i - latency], 2e-3f) << "sample " << i << ", block " << i / 256;
}

namespace
{
// What the notifications found, kept outside the processor so that reading it touches nothing freed.
struct TeardownRecord
{
    // Atomic, because a notification may arrive on a thread other than the one reading the record.
    std::atomic<bool> memberGone{false};
    std::atomic<int> callsBefore{0}, callsAfterMemberGone{0};
};

// Shaped like the product: its constructor listens to a parameter and parameterChanged uses a member.
// Its first member, destroyed last, changes that parameter from another thread while the rest of the
// processor is already gone, as a host may.
class TeardownProcessor : public kestrune::KestruneProcessor
{
public:
    // Members are destroyed in reverse order of declaration, so used marks itself gone before
    // lateChange makes its late change.
    TeardownProcessor(TeardownRecord& r, bool removeListenersInDestructor)
        : KestruneProcessor(BusesProperties()
                                .withInput("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
          record(r), lateChange{*this}, used{r}, removeInDestructor(removeListenersInDestructor)
    {
        // The only parameter. Changes to it reach parameterChanged, as the first change in the
        // test shows.
        addParameterFloat("gain", "Gain", 0.0f, 1.0f, 0.0f, "", 2, true);
    }

    ~TeardownProcessor() override
    {
        // Removing the listeners here, before any member is destroyed, keeps the late change away
        // from parameterChanged. Without this, the late change arrives after used is gone.
        if (removeInDestructor)
            removeParameterListeners();
    }

    void prepareToPlay(double, int) override {}
    void processAudioBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    // Counts each notification by whether used has been destroyed yet.
    void parameterChanged(const juce::String&, float) override
    {
        if (record.memberGone)
            ++record.callsAfterMemberGone;
        else
            ++record.callsBefore;
    }

    void changeGainFromAnotherThread(float value)
    {
        // The thread is joined, so the change and its notification are complete when this returns.
        std::thread([this, value] { valueTreeState.getParameter("gain")->setValueNotifyingHost(value); })
            .join();
    }

private:
    struct LateChange
    {
        TeardownProcessor& owner;
        // Runs after used's destructor and before the base destructor.
        ~LateChange() { owner.changeGainFromAnotherThread(1.0f); }
    };
    struct UsedMember
    {
        TeardownRecord& record;
        ~UsedMember() { record.memberGone = true; }
    };

    TeardownRecord& record;
    LateChange lateChange;
    UsedMember used;
    const bool removeInDestructor;
};
} // namespace

TEST(ProcessorTeardown, NoParameterNotificationReachesADestroyedMember)
{
    // Leaving the removal to the base destructor is the control: there the late change arrives.
    for (const bool removeInDestructor : {false, true})
    {
        TeardownRecord record;
        {
            TeardownProcessor processor(record, removeInDestructor);
            processor.changeGainFromAnotherThread(0.5f);
        }
        SCOPED_TRACE(removeInDestructor ? "removed by the derived destructor"
                                        : "removed by the base destructor");
        // The change made inside the scope arrives once in both cases. Only when the base removes
        // the listeners does the late change arrive as well.
        EXPECT_EQ(record.callsBefore.load(), 1);
        EXPECT_EQ(record.callsAfterMemberGone.load(), removeInDestructor ? 0 : 1);
    }
}

// The base says when it had to remove listeners itself (the control); the product's processor never
// leaves them to it.
TEST(ProcessorTeardown, TheProductsProcessorRemovesItsListenersItself)
{
    // The line the base logs when it has to remove the listeners itself.
    const juce::String leftToBase = "Parameter listeners outlived the derived processor";
    {
        TeardownRecord record;
        auto processor = std::make_unique<TeardownProcessor>(record, false);
        // The logger exists only around reset, so it records what destruction writes.
        const testsupport::RecordingLogger logger;
        processor.reset();
        EXPECT_TRUE(logger.getLines().contains(leftToBase));
    }
    {
        auto processor = std::make_unique<BrinzelAudioProcessor>();
        const testsupport::RecordingLogger logger;
        processor.reset();
        EXPECT_FALSE(logger.getLines().contains(leftToBase)) << logger.getLines().joinIntoString("\n");
    }
}
