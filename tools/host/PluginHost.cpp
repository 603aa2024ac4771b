/*
 * Hosts a VST3 plug-in from the message thread in a fixed sequence: loadPlugin scans the bundle
 * and creates its first class, prepareStereo sets stereo buses and prepares it, and runTone then
 * feeds it a sine. After creation and after preparation, the message loop is pumped so
 * asynchronous notifications such as latency changes arrive before the caller reads them.
 * ownParameters and peakOf are helpers for reporting.
 */
#include "PluginHost.h"

#include <cmath>

namespace hosting
{
// On failure, instance stays null and error explains why: either no class was found, or creation
// failed.
LoadedPlugin loadPlugin(const juce::String& bundlePath, double sampleRate, int blockSize)
{
    LoadedPlugin result;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, bundlePath);

    if (types.isEmpty())
    {
        result.error = "No VST3 class found in " + bundlePath;
        return result;
    }

    // Only the first class in the bundle is used.
    result.description = *types.getFirst();
    result.instance =
        format.createInstanceFromDescription(result.description, sampleRate, blockSize, result.error);
    pumpMessages(50);
    return result;
}

void prepareStereo(juce::AudioPluginInstance& instance, double sampleRate, int blockSize)
{
    // Only the first input and first output bus are set to stereo; any further buses keep their
    // layout.
    auto layout = instance.getBusesLayout();
    if (layout.inputBuses.size() > 0)
        layout.inputBuses.getReference(0) = juce::AudioChannelSet::stereo();
    if (layout.outputBuses.size() > 0)
        layout.outputBuses.getReference(0) = juce::AudioChannelSet::stereo();
    instance.setBusesLayout(layout);
    instance.setRateAndBufferSizeDetails(sampleRate, blockSize);
    instance.prepareToPlay(sampleRate, blockSize);
    // The wrapper tells the host about latency asynchronously.
    pumpMessages(200);
}

void pumpMessages(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

juce::Array<juce::AudioProcessorParameter*> ownParameters(juce::AudioPluginInstance& instance)
{
    juce::Array<juce::AudioProcessorParameter*> result;
    for (auto* parameter : instance.getParameters())
    {
        // Matching is exact on the name, so a plug-in parameter of its own called "Bypass" or
        // "Program" is dropped too.
        const auto name = parameter->getName(100);
        if (name == "Bypass" || name == "Program")
            continue;
        result.add(parameter);
    }
    return result;
}

float peakOf(const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    // Takes the largest magnitude over all channels; a buffer with no channels or no samples gives
    // 0.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = std::max(peak, buffer.getMagnitude(ch, 0, buffer.getNumSamples()));
    return peak;
}

TonePeaks runTone(juce::AudioPluginInstance& instance, double sampleRate, int blockSize, float amplitude,
                  double frequency, double seconds)
{
    const int latency = instance.getLatencySamples();
    const int total = (int)(seconds * sampleRate);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    TonePeaks peaks;

    // The run is extended by the latency so the delayed end of the tone still comes out. Blocks
    // are always full, so for 1 s at 48 kHz with 512-sample blocks and no latency there are 94
    // blocks (48128 samples), and the last 128 are zeros.
    for (int start = 0; start < total + latency; start += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const int n = start + i;
            // The phase comes from the absolute index n, so the sine stays continuous across
            // blocks; from index total on, the input is silence.
            const float x = n < total ? amplitude * (float)std::sin(juce::MathConstants<double>::twoPi *
                                                                    frequency * n / sampleRate)
                                      : 0.0f;
            buffer.setSample(0, i, x);
            buffer.setSample(1, i, x);
            peaks.input = std::max(peaks.input, std::abs(x));
        }

        // processBlock overwrites the buffer in place, which is why the input is rebuilt every
        // block.
        instance.processBlock(buffer, midi);

        // The first latency samples of the run are skipped, so the output peak compares with the
        // input from the same moment.
        for (int i = 0; i < blockSize; ++i)
            if (start + i >= latency)
                for (int ch = 0; ch < 2; ++ch)
                    peaks.output = std::max(peaks.output, std::abs(buffer.getSample(ch, i)));
    }
    return peaks;
}
} // namespace hosting
