/*
 * Checks the soft-knee and hard clippers sample by sample against a reference written in dB. It
 * also checks that block processing matches per-sample processing, and that out-of-range parameter
 * indices leave the curve alone. Further tests cover the version counter, which starts at -1,
 * wraps after 1000 and must be published only after the fields it stands for. The last tests check
 * that the level meter takes the louder of the first two channels, with instant attack and a
 * release to 1% in two seconds, whatever the block size.
 */
#include "engine/Saturator.h"

#include "VersionPublication.h"
#include "support/Decibels.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
// Independent reference of the soft-knee law, in double precision and in dB.
double referenceSoftClipDb(double inputDb, double t, double w)
{
    // Below the knee the level passes; above it the output holds at the threshold. With w = 0 one
    // of these two always holds, so the division below is never reached.
    if (inputDb <= t - w)
        return inputDb;
    if (inputDb >= t + w)
        return t;
    // Quadratic knee. With t = 0 and w = 9, an input of 0 dB gives over = 9 and output 0 - 81/36 =
    // -2.25 dB. An input of 9 dB gives over = 18 and output 9 - 324/36 = 0 dB, meeting the flat
    // part.
    const double over = inputDb - (t - w);
    return inputDb - over * over / (4.0 * w);
}

using testsupport::fromDb;
using testsupport::toDb;

void prepareAt(vexa::Saturator& s, double rate)
{
    // The spec is sample rate, maximum block size 512 and two channels.
    s.prepare({rate, 512, 2});
}
} // namespace

TEST(SoftClipper, FollowsTheSoftKneeCurve)
{
    struct Case
    {
        float threshold, softness;
        double inputDb;
    };
    // Each case is threshold dB, softness dB and input dB. The cases cover levels below, inside
    // and above the knee, and exactly on its bounds.
    const Case cases[] = {
        {-6, 0, 0},    {-6, 0, -7},  {-6, 0, -6.01},  {-6, 0, 12},   {0, 9, -9},    {0, 9, -4.5},
        {0, 9, 0},     {0, 9, 4.5},  {0, 9, 9},       {0, 9, 20},    {-18, 9, -40}, {-18, 9, -27.5},
        {-18, 9, -20}, {-18, 9, -9}, {-18, 4.5, -18}, {-12, 3, -14}, {-3, 1, -2.5}, {-6, 0, -60},
        // Shape just above 0: a knee far narrower than a float step of the level.
        {-6, 1e-6f, -6}, {-6, 1e-20f, -6}, {0, 1e-20f, 0}, {-6, 1e-40f, -6}, {-6, 1e-40f, -5.9},
    };

    for (const auto& c : cases)
    {
        vexa::SoftClipper clipper;
        clipper.setParameter(0, c.threshold);
        clipper.setParameter(1, c.softness);

        // Both polarities go through the same curve: the sign must survive and only the magnitude
        // is shaped.
        for (const double sign : {1.0, -1.0})
        {
            const float x = (float)(sign * fromDb(c.inputDb));
            const float y = clipper.processSample(x);
            SCOPED_TRACE(testing::Message()
                         << "T=" << c.threshold << " W=" << c.softness << " in=" << c.inputDb);
            EXPECT_EQ(std::signbit(y), std::signbit(x));
            EXPECT_NEAR(toDb(std::abs(y)), referenceSoftClipDb(c.inputDb, c.threshold, c.softness), 1e-3);
        }
    }
}

TEST(SoftClipper, KnownPointsOfTheLaw)
{
    vexa::SoftClipper hardKnee;
    hardKnee.setParameter(0, -6.0f);
    // At a -6 dB hard knee, 0 dB in comes out as the -6 dB ceiling of about 0.501187, while -7 dB
    // is below it and passes untouched.
    EXPECT_NEAR(hardKnee.processSample(1.0f), 0.501187f, 1e-5f);
    EXPECT_FLOAT_EQ(hardKnee.processSample((float)fromDb(-7)), (float)fromDb(-7));

    vexa::SoftClipper softKnee;
    softKnee.setParameter(0, 0.0f);
    softKnee.setParameter(1, 9.0f);
    EXPECT_NEAR(toDb(softKnee.processSample(1.0f)), -2.25, 1e-4);
    EXPECT_NEAR(toDb(softKnee.processSample((float)fromDb(9))), 0.0, 1e-4);
    EXPECT_NEAR(toDb(softKnee.processSample((float)fromDb(30))), 0.0, 1e-4);
}

TEST(SoftClipper, SilenceAndTinySignalsPassUnchanged)
{
    vexa::SoftClipper clipper;
    clipper.setParameter(0, -18.0f);
    clipper.setParameter(1, 9.0f);
    // Zero has no dB level, so it must come back as exactly zero rather than NaN. 1e-7 is about
    // -140 dB, far under the knee bottom of -27 dB, so it passes bit for bit.
    EXPECT_EQ(clipper.processSample(0.0f), 0.0f);
    EXPECT_EQ(clipper.processSample(1e-7f), 1e-7f);
    EXPECT_EQ(clipper.processSample(-1e-7f), -1e-7f);
}

TEST(SoftClipper, BlockProcessingMatchesThePerSampleLaw)
{
    for (const auto& [t, w] : {std::pair{0.0f, 0.0f},
                               {-6.0f, 0.0f},
                               {-18.0f, 9.0f},
                               {-9.0f, 2.5f},
                               {0.0f, 9.0f},
                               {-6.0f, 1e-6f},
                               {-6.0f, 1e-20f},
                               {0.0f, 1e-20f},
                               {-12.0f, 1e-40f}})
    {
        vexa::SoftClipper clipper;
        clipper.setParameter(0, t);
        clipper.setParameter(1, w);

        // A sweep, then the few floats around each knee bound, where a narrow knee is decided.
        std::vector<float> input;
        // 4000 steps of 0.02 dB sweep from -60 dB up to 19.98 dB.
        for (int i = 0; i < 4000; ++i)
            input.push_back((float)fromDb(-60.0 + 0.02 * i));
        for (const double boundDb : {(double)t - w, (double)t, (double)t + w})
        {
            // Stepping 16 floats down and then 33 floats up puts every representable level right
            // around the bound into the input.
            float x = (float)fromDb(boundDb);
            for (int step = 0; step < 16; ++step)
                x = std::nextafter(x, 0.0f);
            for (int step = 0; step <= 32; ++step, x = std::nextafter(x, 2.0f))
                input.push_back(x);
        }

        juce::AudioBuffer<float> buffer(2, (int)input.size());
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // Signs alternate per sample and channel 1 is the negation of channel 0, so both
            // polarities reach the block path.
            const float x = input[(size_t)i] * (i % 2 == 0 ? 1.0f : -1.0f);
            buffer.setSample(0, i, x);
            buffer.setSample(1, i, -x);
        }
        juce::AudioBuffer<float> original(buffer);

        juce::dsp::AudioBlock<float> block(buffer);
        clipper.processBlock(juce::dsp::ProcessContextReplacing<float>(block));

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                // The reference is the same clipper's per-sample path on the untouched copy. The
                // tolerance is relative, plus a tiny absolute floor for values near zero.
                const float expected = clipper.processSample(original.getSample(ch, i));
                ASSERT_TRUE(std::isfinite(buffer.getSample(ch, i))) << "T=" << t << " W=" << w << " i=" << i;
                ASSERT_NEAR(buffer.getSample(ch, i), expected, 1e-5f * std::abs(expected) + 1e-12f)
                    << "T=" << t << " W=" << w << " i=" << i;
            }
    }
}

TEST(SoftClipper, OutOfRangeIndexOnlyRecomputesKnee)
{
    vexa::SoftClipper clipper;
    clipper.setThresholdDb(-10.0f);
    clipper.setSoftnessDb(2.0f);
    // Index 5 names no parameter, so the threshold and softness stay as set. The knee bounds still
    // equal threshold ∓ softness, here -12 and -8 dB.
    clipper.setParameter(5, 123.0f);
    EXPECT_FLOAT_EQ(clipper.getThresholdDb(), -10.0f);
    EXPECT_FLOAT_EQ(clipper.getKneeLowDb(), -12.0f);
    EXPECT_FLOAT_EQ(clipper.getKneeHighDb(), -8.0f);
}

TEST(HardClipper, ClampsToTheCeiling)
{
    vexa::HardClipper clipper;
    clipper.setParameter(0, -6.0f);
    const float ceiling = (float)fromDb(-6);
    EXPECT_NEAR(clipper.getCeiling(), ceiling, 1e-6f);
    EXPECT_NEAR(clipper.processSample(1.0f), ceiling, 1e-6f);
    EXPECT_NEAR(clipper.processSample(-1.0f), -ceiling, 1e-6f);
    EXPECT_EQ(clipper.processSample(0.25f), 0.25f);

    // At -100 dB the ceiling is expected to be exactly zero, so every sample is silenced.
    clipper.setParameter(0, -100.0f);
    EXPECT_EQ(clipper.getCeiling(), 0.0f);
    EXPECT_EQ(clipper.processSample(0.5f), 0.0f);

    clipper.setParameter(3, 0.0f); // not a parameter of the clamp
    EXPECT_EQ(clipper.getCeiling(), 0.0f);
}

TEST(Saturator, VersionCounterWrapsAfterOneThousand)
{
    vexa::SoftClipper clipper;
    // A fresh clipper reports -1. Each bump counts 0 through 1000, and the bump after 1000 wraps
    // back to 0.
    EXPECT_EQ(clipper.getVersion(), -1);
    for (int expected = 0; expected <= 1000; ++expected)
    {
        clipper.bumpVersion();
        ASSERT_EQ(clipper.getVersion(), expected);
    }
    clipper.bumpVersion();
    EXPECT_EQ(clipper.getVersion(), 0);
}

TEST(Saturator, VersionIsPublishedAfterTheCurveItStandsFor)
{
    for (int round = 0; round < 10; ++round)
    {
        vexa::SoftClipper soft;
        // The helper from VersionPublication.h gets a setter, a version reader and a field reader.
        // For the soft clipper, the field reader takes the lowest of the threshold and both knee
        // bounds.
        expectVersionPublishedAfterFields(
            900, -60.0f, 0.05f, [&](float t) { soft.setParameter(0, t); }, [&] { return soft.getVersion(); },
            [&] {
                return std::min({soft.getThresholdDb(), soft.getKneeLowDb(), soft.getKneeHighDb()});
            });

        vexa::HardClipper hard;
        expectVersionPublishedAfterFields(
            900, -60.0f, 0.05f, [&](float dB) { hard.setParameter(0, dB); },
            [&] { return hard.getVersion(); }, [&] { return (float)toDb(hard.getCeiling()); });
    }
}

TEST(Saturator, LevelFollowsTheLouderOfTheFirstTwoChannels)
{
    vexa::SoftClipper clipper;
    prepareAt(clipper, 48000.0);

    juce::AudioBuffer<float> buffer(3, 16);
    buffer.clear();
    // Only the last sample is non-zero, so the level is max(|0.2|, |-0.6|) = 0.6. Channel 2's 0.9
    // would win if it were read.
    buffer.setSample(0, 15, 0.2f);
    buffer.setSample(1, 15, -0.6f);
    buffer.setSample(2, 15, 0.9f); // a third channel never feeds the level
    juce::dsp::AudioBlock<float> block(buffer);
    clipper.process(juce::dsp::ProcessContextReplacing<float>(block));
    EXPECT_FLOAT_EQ(clipper.getLevel(), 0.6f);
}

TEST(Saturator, LevelReleasesToOnePercentInTwoSeconds)
{
    const double rate = 4 * 44100.0;
    vexa::SoftClipper clipper;
    prepareAt(clipper, rate);

    // The block holds an impulse at sample 0 followed by two seconds of silence at 176400 Hz. This
    // measures the release alone.
    juce::AudioBuffer<float> buffer(1, (int)(2 * rate) + 1);
    buffer.clear();
    buffer.setSample(0, 0, 1.0f);
    juce::dsp::AudioBlock<float> block(buffer);
    clipper.process(juce::dsp::ProcessContextReplacing<float>(block));
    EXPECT_NEAR(clipper.getLevel(), 0.01f, 0.0005f);
}

TEST(Saturator, LevelMatchesASampleBySampleFollowerForAnyBlockSize)
{
    const double rate = 4 * 48000.0;
    vexa::SoftClipper clipper;
    prepareAt(clipper, rate);
    // Per-sample release factor: raised to the power of two seconds' worth of samples (2000 ms ×
    // rate × 0.001 = 384000 here), it gives 0.01.
    const double c = std::pow(0.01, 1.0 / (2000.0 * rate * 0.001));

    std::mt19937 rng(5);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    // A fixed seed makes the random block sizes, from 1 to 3000 samples, the same on every run.
    std::uniform_int_distribution<int> blockSizes(1, 3000);
    double reference = 0.0;

    for (int block = 0; block < 60; ++block)
    {
        // Bursts and silences, so both attacks and long releases happen.
        const float scale = block % 3 == 0 ? 1.0f : 0.01f;
        juce::AudioBuffer<float> buffer(2, blockSizes(rng));
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            buffer.setSample(0, i, scale * sample(rng));
            buffer.setSample(1, i, scale * sample(rng));
            const double m = std::max(std::abs(buffer.getSample(0, i)), std::abs(buffer.getSample(1, i)));
            // Reference follower: it jumps straight up to a louder peak and otherwise decays
            // toward the current peak by the factor c.
            reference = m >= reference ? m : m + (reference - m) * c;
        }

        juce::dsp::AudioBlock<float> audio(buffer);
        clipper.process(juce::dsp::ProcessContextReplacing<float>(audio));
        // The level must match after every block, whatever its length, to a relative 1e-4.
        ASSERT_NEAR(clipper.getLevel(), reference, 1e-4 * reference) << block;
    }
}
