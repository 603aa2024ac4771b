#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace hosting
{
/** Loads a VST3 bundle the way a DAW does: scan the file for its classes, create the first one,
    then let the message loop run so that asynchronous notifications (latency) arrive.

    Thread contract: call from the message thread. */
struct LoadedPlugin
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
};

LoadedPlugin loadPlugin(const juce::String& bundlePath, double sampleRate, int blockSize);

/** Prepares the instance for stereo in/out and lets pending messages through. */
void prepareStereo(juce::AudioPluginInstance& instance, double sampleRate, int blockSize);

/** Runs the message loop for the given time. */
void pumpMessages(int milliseconds);

/** Parameters of the plug-in itself (without the wrapper's bypass and program parameters). */
juce::Array<juce::AudioProcessorParameter*> ownParameters(juce::AudioPluginInstance& instance);

/** Peak magnitude over all channels. */
float peakOf(const juce::AudioBuffer<float>& buffer);

/** Runs `seconds` of a sine of the given amplitude and frequency through the instance, in blocks of
    `blockSize`, and returns the input and output peaks (the output after the reported latency). */
struct TonePeaks
{
    float input = 0.0f;
    float output = 0.0f;
};
TonePeaks runTone(juce::AudioPluginInstance& instance, double sampleRate, int blockSize, float amplitude,
                  double frequency, double seconds);
} // namespace hosting
