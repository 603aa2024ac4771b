/*
 * Checks the switchable oversampler on three points. Before prepare, it passes nothing up and
 * leaves audio as it was on the way down. After rebuild and prepare with index 2 selected, it
 * oversamples four times with 61 samples of latency. An impulse sent up and back down returns 61
 * samples later. rebuild takes the channel count and prepare the block size, and both are called
 * before any processing that is expected to work.
 */
#include "engine/SwitchableOversampling.h"

#include <gtest/gtest.h>

TEST(SwitchableOversampling, UnpreparedPassesNothing)
{
    vexa::SwitchableOversampling oversampling;
    // Rebuilt but never prepared: processSamplesUp returns a block with no channels and no
    // samples.
    oversampling.rebuild(2);

    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    buffer.setSample(0, 3, 0.5f);
    juce::dsp::AudioBlock<float> block(buffer);

    const auto up = oversampling.processSamplesUp(block);
    EXPECT_EQ(up.getNumChannels(), 0u);
    EXPECT_EQ(up.getNumSamples(), 0u);

    // processSamplesDown must leave the buffer unchanged, so the 0.5 is still at sample 3.
    oversampling.processSamplesDown(block);
    EXPECT_EQ(buffer.getSample(0, 3), 0.5f);
}

TEST(SwitchableOversampling, FourTimesWithSixtyOneSamplesLatency)
{
    for (const int channels : {1, 2})
    {
        vexa::SwitchableOversampling oversampling;
        // Index 2 selects four times oversampling here, so 512 samples become 2048 and 100 become
        // 400.
        oversampling.setSelectedIndex(2);
        oversampling.rebuild(channels);
        // Already before prepare(): the processor reports it from its construction on.
        EXPECT_EQ((int)oversampling.getLatencyInSamples(), 61);
        oversampling.prepare(512);

        EXPECT_EQ(oversampling.getOversamplingFactor(), 4);
        EXPECT_EQ((int)oversampling.getLatencyInSamples(), 61);

        juce::AudioBuffer<float> buffer(channels, 512);
        buffer.clear();
        juce::dsp::AudioBlock<float> block(buffer);
        const auto up = oversampling.processSamplesUp(block);
        EXPECT_EQ((int)up.getNumChannels(), channels);
        EXPECT_EQ(up.getNumSamples(), 2048u);

        // Shorter blocks than prepared are fine too.
        const auto shorter = oversampling.processSamplesUp(block.getSubBlock(0, 100));
        EXPECT_EQ(shorter.getNumSamples(), 400u);
    }
}

TEST(SwitchableOversampling, ImpulseComesBackAfterTheLatency)
{
    vexa::SwitchableOversampling oversampling;
    // No index is selected here, so the default choice must also give 61 samples of latency.
    oversampling.rebuild(1);
    oversampling.prepare(256);

    juce::AudioBuffer<float> buffer(1, 256);
    buffer.clear();
    buffer.setSample(0, 0, 1.0f);
    juce::dsp::AudioBlock<float> block(buffer);
    oversampling.processSamplesUp(block);
    // Down writes back into the same buffer, so the loudest sample is searched for there.
    oversampling.processSamplesDown(block);

    int loudest = 0;
    for (int i = 1; i < buffer.getNumSamples(); ++i)
        if (std::abs(buffer.getSample(0, i)) > std::abs(buffer.getSample(0, loudest)))
            loudest = i;
    EXPECT_EQ(loudest, 61);
}
