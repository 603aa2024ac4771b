/*
 * Delays each channel by a fixed number of samples using a ring buffer, with one write position
 * shared by all channels. push stores a block unchanged, and process swaps in the stored samples.
 */
#include "BypassDelay.h"

namespace vexa
{
void BypassDelay::prepare(int numChannels, int delaySamples)
{
    delay = juce::jmax(0, delaySamples);
    ring.setSize(juce::jmax(0, numChannels), delay);
    ring.clear();
    writePosition = 0;
}

void BypassDelay::run(const juce::dsp::AudioBlock<float>& block, bool replace)
{
    // A delay of 0 leaves the ring empty and the block untouched.
    if (delay == 0)
        return;

    const int numChannels = juce::jmin((int)block.getNumChannels(), ring.getNumChannels());
    const int numSamples = (int)block.getNumSamples();
    int position = writePosition;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* stored = ring.getWritePointer(ch);
        float* samples = block.getChannelPointer((size_t)ch);
        // Every channel starts at the same position, so all channels stay in step. The advanced
        // position is stored once, after the loop.
        position = writePosition;

        for (int i = 0; i < numSamples; ++i)
        {
            // The value is read before it is overwritten, so it is the input from exactly delay
            // samples earlier.
            const float delayed = stored[position];
            stored[position] = samples[i];
            if (replace)
                samples[i] = delayed;
            if (++position == delay)
                position = 0;
        }
    }

    writePosition = position;
}
} // namespace vexa
