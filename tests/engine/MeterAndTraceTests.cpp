/*
 * Drives the level meter's channel processor, the stereo meter pair and the waveform graph's trace
 * processor directly with small synthetic buffers, then reads the values they publish in their
 * public atomic fields and trace histories. Each test calls prepare with a sample rate before
 * feeding audio, because window lengths, hold and release times and samples per cell all follow
 * from the rate. The feed helper cuts one buffer into consecutive sub-blocks, so a meter sees many
 * process calls as it would in a host. Trace tests size a trace with setTraceWidth before pushing
 * audio, then read its history and write index.
 */
#include "components/StereoLevelMeters.h"
#include "components/WaveformGraph.h"
#include "support/Signals.h"

#include <gtest/gtest.h>
#include <cmath>

namespace
{
// One channel whose first sample is full scale and whose other samples are zero, so peak decay and
// hold can be timed from sample 0.
juce::AudioBuffer<float> impulseThenSilence(int numSamples)
{
    juce::AudioBuffer<float> buffer(1, numSamples);
    buffer.clear();
    buffer.setSample(0, 0, 1.0f);
    return buffer;
}

void feed(vexa::temp::LevelMeter::Processor& channel, juce::AudioBuffer<float>& buffer, int blockSize = 441)
{
    juce::dsp::AudioBlock<float> block(buffer);
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        channel.process(
            block.getSubBlock((size_t)start, (size_t)std::min(blockSize, buffer.getNumSamples() - start)));
}
} // namespace

TEST(LevelMeterProcessor, WindowLengthFollowsTheRate)
{
    vexa::temp::LevelMeter::Processor channel;
    // The window is 0.3 s of samples: 44100 × 0.3 = 13230, and 48000 × 0.3 = 14400.
    channel.prepare(44100.0);
    EXPECT_EQ(channel.getWindowLength(), 13230);
    channel.prepare(48000.0);
    EXPECT_EQ(channel.getWindowLength(), 14400);
}

TEST(LevelMeterProcessor, PeakHoldsForOneSecondAndPeakReleasesIn300ms)
{
    const double rate = 44100.0;
    vexa::temp::LevelMeter::Processor channel;
    channel.prepare(rate);

    // 0.3 s after the impulse the smoothed peak has fallen to 1/e; the held peak is still 1.
    auto first = impulseThenSilence((int)(0.3 * rate) + 1);
    feed(channel, first);
    EXPECT_NEAR(channel.peak.load(), std::exp(-1.0), 1e-3);
    EXPECT_EQ(channel.heldPeak.load(), 1.0);
    EXPECT_EQ(channel.maxPeak.load(), 1.0);

    // Up to one second after the impulse the hold lasts; after that it releases.
    juce::AudioBuffer<float> silence(1, (int)rate - first.getNumSamples());
    silence.clear();
    feed(channel, silence);
    EXPECT_EQ(channel.heldPeak.load(), 1.0);

    // A further 0.3 s past the hold, the held peak must have released to about 1/e, which is the
    // same fall the smoothed peak showed.
    juce::AudioBuffer<float> more(1, (int)(0.3 * rate));
    more.clear();
    feed(channel, more);
    EXPECT_NEAR(channel.heldPeak.load(), std::exp(-1.0), 2e-3);
}

TEST(LevelMeterProcessor, SineGivesHalfTheWindowAsSumOfSquares)
{
    const double rate = 48000.0;
    vexa::temp::LevelMeter::Processor channel;
    channel.prepare(rate);

    // 1.5 s of a full-scale 1 kHz sine fills the 14400-sample window several times over. Over a
    // full window a unit sine's squares sum to half the window length, 7200, so the RMS is
    // sqrt(0.5) ≈ 0.707.
    const auto samples = testsupport::sine((int)(1.5 * rate), rate, 1000.0, 1.0);
    juce::AudioBuffer<float> sine(1, (int)samples.size());
    sine.copyFrom(0, 0, samples.data(), sine.getNumSamples());
    feed(channel, sine, 512);

    const double rms = std::sqrt(channel.sumSquares.load() / channel.getWindowLength());
    EXPECT_NEAR(rms, std::sqrt(0.5), 1e-3);
    EXPECT_NEAR(channel.maxSumSquares.load(), channel.getWindowLength() / 2.0,
                channel.getWindowLength() * 1e-3);
}

TEST(LevelMeterProcessor, MaximaGrowUntilResetThenRestartFromZero)
{
    vexa::temp::LevelMeter::Processor channel;
    channel.prepare(48000.0);

    // The quiet block is fed after the loud one, so maxPeak must keep 0.8 rather than follow the
    // latest block.
    juce::AudioBuffer<float> loud(1, 64), quiet(1, 64);
    loud.clear();
    loud.setSample(0, 10, 0.8f);
    quiet.clear();
    quiet.setSample(0, 10, 0.1f);

    feed(channel, loud);
    feed(channel, quiet);
    EXPECT_FLOAT_EQ((float)channel.maxPeak.load(), 0.8f);

    channel.resetMaxima();
    EXPECT_EQ(channel.maxPeak.load(), 0.0);
    EXPECT_EQ(channel.maxSumSquares.load(), 0.0f);

    // After the reset, the quiet block's 0.1 starts the maximum again from zero, and the bounds
    // leave room just below 0.1.
    feed(channel, quiet);
    EXPECT_GT(channel.maxPeak.load(), 0.09);
    EXPECT_LT(channel.maxPeak.load(), 0.8); // the old maximum does not come back
}

TEST(StereoLevelMetersProcessor, ChannelCountDecidesWhatIsFed)
{
    struct Case
    {
        int channels;
        bool leftMoves, rightMoves;
    };
    // One channel feeds both meters and two channels feed left and right. Any other count, here
    // three, feeds neither meter.
    for (const auto c : {Case{1, true, true}, Case{2, true, true}, Case{3, false, false}})
    {
        vexa::temp::StereoLevelMeters::Processor meters;
        meters.prepare(48000.0);
        juce::AudioBuffer<float> buffer(c.channels, 32);
        buffer.clear();
        for (int ch = 0; ch < c.channels; ++ch)
            buffer.setSample(ch, 5, 0.25f * (float)(ch + 1));

        meters.process(juce::dsp::AudioBlock<float>(buffer));
        EXPECT_EQ(meters.left.maxPeak.load() > 0.0, c.leftMoves) << c.channels;
        EXPECT_EQ(meters.right.maxPeak.load() > 0.0, c.rightMoves) << c.channels;
        if (c.channels == 1)
        {
            EXPECT_EQ(meters.left.maxPeak.load(), meters.right.maxPeak.load());
        }
        if (c.channels == 2)
        {
            EXPECT_FLOAT_EQ((float)meters.right.maxPeak.load(), 0.5f);
        }
    }
}

//==============================================================================
namespace
{
struct TraceFixture : testing::Test
{
    static constexpr double rate = 4 * 44100.0;
    static constexpr int cells = 600; // 5 s / 600 = 1470 samples per cell at this rate

    TraceFixture()
    {
        // Both traces are added and the rate is set before any width, so neither trace has cells
        // yet.
        traces.addTrace(0x8000010, 0, 0.0f);
        traces.addTrace(0x5000005, 1, 100.0f);
        traces.prepare(rate);
    }

    // Only the first sample of each channel is nonzero. The rest of the block is silence, which
    // only advances the sample count toward the end of a cell.
    void push(int trace, float left, float right, int numSamples)
    {
        juce::AudioBuffer<float> buffer(2, numSamples);
        buffer.clear();
        buffer.setSample(0, 0, left);
        buffer.setSample(1, 0, right);
        traces.pushBlock(trace, juce::dsp::AudioBlock<float>(buffer));
    }

    vexa::WaveformGraph::Processor traces;
};
} // namespace

TEST_F(TraceFixture, UnsizedTracesIgnoreAudio)
{
    // Without setTraceWidth the trace has no cells, so even 5000 samples leave its history empty
    // and writeIndex at 0.
    push(0, 1.0f, 1.0f, 5000);
    EXPECT_TRUE(traces.traces[0].history.isEmpty());
    EXPECT_EQ(traces.traces[0].writeIndex, 0);
}

TEST_F(TraceFixture, CellsCollectPeaksAcrossBlocks)
{
    // At 176400 samples per second, 600 cells give 1470 samples each. The fresh cells hold an
    // infinite value until they are written.
    traces.setTraceWidth(0, cells);
    EXPECT_EQ(traces.traces[0].samplesPerPixel, 1470);
    EXPECT_TRUE(std::isinf(traces.traces[0].history[0]));

    push(0, 0.0f, 1.0f, 1000); // the louder right channel counts; no cell yet
    EXPECT_EQ(traces.traces[0].writeIndex, 0);
    // 1000 + 470 = 1470 samples close the first cell, whose peak of 1.0 (0 dB) came from the first
    // block.
    push(0, 0.0f, 0.0f, 470); // completes the first cell
    EXPECT_EQ(traces.traces[0].writeIndex, 1);
    EXPECT_FLOAT_EQ(traces.traces[0].history[0], 0.0f);

    // A wholly silent cell reads -100 dB rather than minus infinity.
    push(0, 0.0f, 0.0f, 1470); // silence
    EXPECT_FLOAT_EQ(traces.traces[0].history[1], -100.0f);
}

TEST_F(TraceFixture, DecayingTraceFallsFortyDecibelsIn100ms)
{
    traces.setTraceWidth(1, cells);
    const int samplesPerCell = traces.traces[1].samplesPerPixel;
    // 0.1 × 176400 / 1470 = 12 cells in 100 ms.
    const int cellsIn100ms = (int)std::lround(0.1 * rate / samplesPerCell);

    push(1, 1.0f, 0.0f, samplesPerCell);
    for (int i = 0; i < cellsIn100ms; ++i)
        push(1, 0.0f, 0.0f, samplesPerCell);

    // Cell k must sit at -40k/12 dB. For example, k = 3 gives -10 dB and k = 12 gives -40 dB.
    const auto& history = traces.traces[1].history;
    // An exponential fall, not a drop to -100 dB: 40 dB spread evenly over the cells of 100 ms.
    for (int k = 0; k <= cellsIn100ms; ++k)
        EXPECT_NEAR(history[k], -40.0f * (float)k / (float)cellsIn100ms, 0.05f) << k;
}
